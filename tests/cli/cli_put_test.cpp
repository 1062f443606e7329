// A `put` that stops part-way: what it says of every file matches what the device holds,
// the count of bytes it gives is the device's, and the advice it prints, typed as printed,
// reaches that device and removes exactly the incomplete file.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <csignal>
#include <regex>
#include <sstream>

#include "cli_fixture.h"
#include "sim/sim_store.h"
#include "link/cp1251.h"

namespace brimsel::testing {
namespace {

using CliPut = CliTest;

// The last JSON event of a run for `port`.
QJsonObject LastEvent(const std::string& out, const std::string& port) {
    QJsonObject last;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const QJsonObject event = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (event["port"].toString().toStdString() == port) last = event;
    }
    return last;
}

// The commands between backquotes in a message, split into words.
std::vector<std::vector<std::string>> Advised(const std::string& message) {
    std::vector<std::vector<std::string>> commands;
    const std::regex quoted("`([^`]*)`");
    for (auto it = std::sregex_iterator(message.begin(), message.end(), quoted); it != std::sregex_iterator(); ++it) {
        std::istringstream words((*it)[1].str());
        std::vector<std::string> command;
        for (std::string w; words >> w;) command.push_back(w);
        commands.push_back(command);
    }
    return commands;
}

// Two consoles take the same upload; the second is cut by Ctrl+C. What it says of the cut
// file counts the bytes the device holds, once, and its advice, run as printed, deletes the
// incomplete file on that console and nothing on the other, which holds the file whole.
TEST_F(CliPut, ACutUploadsAdviceReachesOnlyItsOwnDevice) {
    // Timers at 9600 baud: the paced one takes a minute over the upload, so the interrupt
    // falls in the middle; the other has no line time and is through at once.
    auto quick = Options();
    quick.device = DeviceProfile::Timer9600;
    auto paced = quick;
    paced.pace = true;
    const std::string a = StartDevice(quick);
    const std::string b = StartDevice(paced);
    const auto sent = Pattern(60000, 5);
    const std::string file = WriteFile("big.vmd", sent);
    QProcess process;
    Launch(process, {"put", file, "--ports", a + "," + b, "--device", "timer9600", "--events", "--settings-dir",
                     Scratch().string()});
    // The listing (2), the create and 1875 chunks, the listing after (3).
    ASSERT_TRUE(devices[0]->WaitForCommands(2 + 1876 + 3, std::chrono::seconds(60)));
    ASSERT_TRUE(devices[1]->WaitForCommands(30, std::chrono::seconds(60)));
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    const CliRun run = Wait(process);
    EXPECT_EQ(run.exit, 130) << run.err;

    // The incomplete file: the bytes that went, then erased memory.
    ASSERT_EQ(devices[1]->Files().size(), 1u);
    const auto held = devices[1]->Files()[0].data;
    ASSERT_EQ(held.size(), sent.size());
    const auto written = static_cast<std::size_t>(
        std::find_if(held.rbegin(), held.rend(), [](std::uint8_t b) { return b != sim::kFreshDataByte; }).base() -
        held.begin());
    ASSERT_GT(written, 0u);
    ASSERT_LT(written, sent.size());
    const std::size_t went = (written + 31) / 32 * 32;  // a chunk may end in erased-looking bytes
    ASSERT_TRUE(std::equal(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(went), held.begin()));

    const std::string line = run.err.substr(run.err.find(b + ": interrupted"));
    const std::string said = line.substr(0, line.find('\n'));
    EXPECT_EQ(said.find("interrupted after"), std::string::npos) << said;
    EXPECT_NE(said.find("incomplete (" + std::to_string(went) + " of 60000 bytes went)"), std::string::npos) << said;
    const QJsonObject failed = LastEvent(run.out, b);
    EXPECT_EQ(failed["event"].toString(), "failed");
    EXPECT_EQ(failed["bytes"].toInteger(), static_cast<qint64>(went));
    EXPECT_EQ(failed["reason"].toString().toStdString(), said.substr(b.size() + 2));

    // Every command advised names this console's port and kind.
    const auto commands = Advised(said);
    ASSERT_FALSE(commands.empty()) << said;
    const std::vector<std::string> prefix = {"brimsel-cli", "--port", b, "--device", "timer9600"};
    for (const auto& command : commands)
        EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), command.begin())) << said;
    std::vector<std::string> rm = commands.back();
    ASSERT_EQ(rm[5], "rm");
    if (rm[6] == "NUMBER") {
        // No number known: the listing the advice points to tells it.
        std::vector<std::string> ls(commands.front().begin() + 1, commands.front().end());
        ASSERT_EQ(ls.back(), "ls");
        ls.insert(ls.end(), {"--json", "--settings-dir", Scratch().string()});
        const CliRun listed = RunCli(ls);
        ASSERT_EQ(listed.exit, 0) << listed.err;
        const QJsonArray files = QJsonDocument::fromJson(QByteArray::fromStdString(listed.out))["files"].toArray();
        ASSERT_EQ(files.size(), 1);
        rm[6] = std::to_string(files[0].toObject()["index"].toInt());
    }
    std::vector<std::string> words(rm.begin() + 1, rm.end());
    words.insert(words.end(), {"--settings-dir", Scratch().string()});
    const CliRun removed = RunCli(words);
    EXPECT_EQ(removed.exit, 0) << removed.err;
    EXPECT_TRUE(devices[1]->Files().empty());
    ASSERT_EQ(devices[0]->Files().size(), 1u);
    EXPECT_EQ(devices[0]->Files()[0].data, sent);
}

// However a `put` of several files stops, each file is named by what became of it, on
// standard error and in the failed event.
TEST_F(CliPut, AStoppedPutNamesEveryFile) {
    struct Case {
        const char* what;
        std::vector<std::size_t> sizes;  // the files put, in order
        std::size_t held;                // files the device holds before
        std::optional<std::uint64_t> hangupAfter;
        int exit;
        std::vector<std::string> states;  // each file's, as the event gives it
        std::vector<std::string> lines;   // on standard error, after "PORT: "; FILE<i> the i-th file;
                                          // a line ending in * is matched up to it
    };
    const Case cases[] = {
        // The listing (2 commands), the first file (create, 4 chunks, its listing of 3), then
        // the second file's create and 20 chunks.
        {"the line hangs up in the second of three", {100, 3000, 100}, 0, 31, 4,
         {"stored", "cut", "not started"},
         {"stored whole: FILE0", "cut: FILE1 (the device holds it incomplete, *", "never started: FILE2"}},
        // Room for two more names: the third is acknowledged and not kept, the rest never start.
        {"more files than the directory has room for", {10, 10, 10, 10, 10}, 253, std::nullopt, 1,
         {"stored", "stored", "not stored", "not started", "not started"},
         {"stored whole: FILE0, FILE1", "not stored: FILE2", "never started: FILE3, FILE4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& d : devices) d->Stop();
        devices.clear();
        auto o = Options();
        o.hangupAfter = c.hangupAfter;
        const std::string port = StartDevice(o);
        devices.back()->WithDevice([&](sim::SimDevice& d) {
            for (std::size_t i = 0; i < c.held; ++i) {
                sim::SimFile held;
                const std::string name = "HELD" + std::to_string(i);
                held.name.assign(name.begin(), name.end());
                held.data.assign(1, 0);
                ASSERT_TRUE(d.AddFile(held));
            }
        });
        std::vector<std::string> files;
        for (std::size_t i = 0; i < c.sizes.size(); ++i)
            files.push_back(WriteFile(std::to_string(c.sizes.size()) + "-" + std::to_string(i) + ".ypl",
                                      Pattern(c.sizes[i], static_cast<unsigned>(i))));
        std::vector<std::string> args = {"put"};
        args.insert(args.end(), files.begin(), files.end());
        args.insert(args.end(), {"--port", port, "--device", "console", "--events", "--settings-dir", Scratch().string()});
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.exit, c.exit) << run.err;
        for (std::string line : c.lines) {
            for (std::size_t i = files.size(); i-- > 0;) {
                const std::string key = "FILE" + std::to_string(i);
                for (std::size_t at; (at = line.find(key)) != std::string::npos;) line.replace(at, key.size(), files[i]);
            }
            const bool prefix = line.back() == '*';
            if (prefix) line.pop_back();
            EXPECT_NE(run.err.find("\n" + port + ": " + line + (prefix ? "" : "\n")), std::string::npos)
                << line << "\n" << run.err;
        }
        const QJsonArray states = LastEvent(run.out, port)["files"].toArray();
        ASSERT_EQ(states.size(), static_cast<qsizetype>(files.size())) << run.out;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const QJsonObject state = states[static_cast<qsizetype>(i)].toObject();
            EXPECT_EQ(state["file"].toString().toStdString(), files[i]);
            EXPECT_EQ(state["state"].toString().toStdString(), c.states[i]);
        }
        if (!c.hangupAfter) {
            EXPECT_EQ(devices[0]->Files().size(), 255u);
        }
    }
}

}  // namespace
}  // namespace brimsel::testing
