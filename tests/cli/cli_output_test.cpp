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

// A trace written into the port would go down the line as text; one over an input file
// would destroy it. Both are usage errors, found before anything is opened or read.
TEST_F(CliOutput, ATraceOntoThePortOrAnInputIsRefused) {
    const std::string port = StartDevice();
    const auto link = Scratch() / "console-link";
    std::filesystem::create_symlink(port, link);
    const auto plan = Pattern(50);
    const std::string file = WriteFile("plan.ypl", plan);
    const std::string image = WriteFile("main.fwb", Pattern(300));
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {{"ls", "--trace", port}, "--trace " + port + ": that is the port " + port},
        {{"ls", "--trace", link.string()}, "--trace " + link.string() + ": that is the port " + port},
        {{"put", file, "--trace", file}, "--trace " + file + ": that is the input file " + file},
        {{"flash", image, "--trace", image}, "--trace " + image + ": that is the input file " + image},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const std::size_t before = Requests(0).size();
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--port", port, "--device", "console", "--settings-dir", Scratch().string()});
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.exit, 2) << run.err;
        EXPECT_NE(run.err.find("brimsel-cli: " + c.says), std::string::npos) << run.err;
        EXPECT_EQ(Requests(0).size(), before);
    }
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), plan);
    EXPECT_EQ(std::filesystem::file_size(image), 300u);
}

}  // namespace
}  // namespace brimsel::testing
