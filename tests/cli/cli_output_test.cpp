// What brimsel-cli writes for the user to keep is checked: output that cannot be written
// (a full disk, /dev/full, a path that cannot be made) is said on standard error and ends
// with exit 6, never with 0 and the output lost.
#include "cli_fixture.h"

namespace brimsel::testing {
namespace {

using CliOutput = CliTest;

TEST_F(CliOutput, OutputThatCannotBeWrittenEndsWithExit6) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* standardOutput;  // a file standard output goes to; null: the test reads it
        const char* says;
        bool deviceListed;           // the device's operation went through all the same
    };
    const Case cases[] = {
        {"ls --json into a full disk", {"ls", "--json"}, "/dev/full", "cannot write standard output: No space left on device", true},
        {"ls as text into a full disk", {"ls"}, "/dev/full", "cannot write standard output: No space left on device", true},
        {"events into a full disk", {"ls", "--events"}, "/dev/full", "cannot write standard output: No space left on device", true},
        {"help into a full disk", {"--help"}, "/dev/full", "cannot write standard output: No space left on device", false},
        {"trace into a full disk", {"ls", "--trace", "/dev/full"}, nullptr, "cannot write the trace /dev/full: No space left on device; the trace is incomplete", true},
        {"trace where no file can be made", {"ls", "--trace", "/nonexistent/dir/wire.txt"}, nullptr, "/nonexistent/dir/wire.txt: cannot write the trace: No such file or directory", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& d : devices) d->Stop();
        devices.clear();
        traces.clear();
        traceLocks.clear();
        auto o = Options();
        o.samples = true;
        const std::string port = StartDevice(o);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--port", port, "--device", "console", "--settings-dir", Scratch().string()});
        QProcess process;
        if (c.standardOutput) process.setStandardOutputFile(QString::fromLatin1(c.standardOutput));
        Launch(process, args);
        const CliRun run = Wait(process);
        EXPECT_EQ(run.exit, 6) << run.err;
        EXPECT_NE(run.err.find("brimsel-cli: " + std::string(c.says)), std::string::npos) << run.err;
        EXPECT_EQ(Requests(0).empty(), !c.deviceListed);
    }
    // Output that is written ends as before.
    const CliRun fine = RunCli({"ls", "--json", "--trace", (Scratch() / "wire.txt").string(), "--port", devices[0]->SlavePath(),
                                "--device", "console", "--settings-dir", Scratch().string()});
    EXPECT_EQ(fine.exit, 0) << fine.err;
    EXPECT_GT(std::filesystem::file_size(Scratch() / "wire.txt"), 0u);
}

}  // namespace
}  // namespace brimsel::testing
