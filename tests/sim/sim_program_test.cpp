// The brimsel-sim program: its command line, and the program run as a child process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string_view>
#include <utility>

#include "sim_test_support.h"
#include "sim/sim_cli.h"

// Handed to posix_spawn so that the child runs with this process's environment; POSIX leaves it to
// the program to declare the variable.
extern char** environ;

namespace {

using namespace simtest;
using brimsel::sim::CommandLine;
using brimsel::DeviceProfile;
using brimsel::sim::ParseCommandLine;
using brimsel::sim::SimOptions;

// Puts a program name in front as argv[0], so the cases list only what a user would type. The
// array has no closing null pointer, unlike the one main receives, so the parser has to go by the
// count.
CommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "brimsel-sim");
    return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(SimCommandLine, Defaults) {
    const CommandLine c = Parse({});
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.options.device, DeviceProfile::Console);
    EXPECT_EQ(c.options.capacity, 65535u);
    EXPECT_EQ(c.options.readyInterval, std::chrono::milliseconds(100));
    EXPECT_EQ(c.options.dropEvery, 0u);
    EXPECT_FALSE(c.options.silenceAfter);
    EXPECT_FALSE(c.options.hangupAfter);
    EXPECT_EQ(c.options.seed, 1u);
    EXPECT_FALSE(c.options.pace || c.options.chunks || c.options.samples || c.options.trace);
    EXPECT_EQ(c.options.latency.count(), 0);
}

// One row of the table: the arguments and a predicate on the options they give, so fields of
// different types can share one loop.
struct GoodCase {
    std::vector<const char*> args;
    std::function<bool(const SimOptions&)> holds;
};

TEST(SimCommandLine, EveryOptionReachesItsField) {
    // Values that differ from the defaults show that an option was stored and not just accepted:
    // capacity 1000 against 65535, ready interval 250 against 100, seed 99 against 1. The rows
    // also fix that numbers may be hexadecimal (0x3 gives 3) and that a repeated --verify-error
    // adds to the list in the order given.
    const std::vector<GoodCase> cases = {
        {{"--device", "timer9600"}, [](const SimOptions& o) { return o.device == DeviceProfile::Timer9600; }},
        {{"--device", "timer19200"}, [](const SimOptions& o) { return o.device == DeviceProfile::Timer19200; }},
        {{"--link", "/tmp/x"}, [](const SimOptions& o) { return o.linkPath == "/tmp/x"; }},
        {{"--store", "d"}, [](const SimOptions& o) { return o.storeDir == "d"; }},
        {{"--samples", "--chunks", "--pace", "--trace", "--stats", "--eeprom-reports"},
         [](const SimOptions& o) { return o.samples && o.chunks && o.pace && o.trace && o.stats && o.eepromReports; }},
        {{"--capacity", "1000"}, [](const SimOptions& o) { return o.capacity == 1000; }},
        {{"--execute-repeats", "--fill-deleted-place"},
         [](const SimOptions& o) { return o.executeRepeats && o.fillDeletedPlace; }},
        {{"--ready-interval", "250"}, [](const SimOptions& o) { return o.readyInterval.count() == 250; }},
        {{"--latency", "16"}, [](const SimOptions& o) { return o.latency.count() == 16; }},
        {{"--noise", "0.25", "--corrupt", "1"}, [](const SimOptions& o) { return o.noiseRate == 0.25 && o.corruptRate == 1.0; }},
        {{"--drop-every", "5"}, [](const SimOptions& o) { return o.dropEvery == 5; }},
        {{"--repeat-every", "0x3"}, [](const SimOptions& o) { return o.repeatEvery == 3; }},
        {{"--silence-after", "0"}, [](const SimOptions& o) { return o.silenceAfter == 0u; }},
        {{"--hangup-after", "12"}, [](const SimOptions& o) { return o.hangupAfter == 12u; }},
        {{"--verify-error", "0x1F00", "--verify-error", "64"},
         [](const SimOptions& o) { return o.verifyErrorAddresses == std::vector<std::uint16_t>{0x1F00, 64}; }},
        {{"--seed", "99"}, [](const SimOptions& o) { return o.seed == 99; }},
        {{"--silent-after-pull", "3", "--lose-answer", "4", "--answer-twice", "5"},
         [](const SimOptions& o) { return o.silentAfterPull == 3u && o.loseAnswer == 4u && o.answerTwice == 5u; }},
        {{"--noise-before-answer", "6", "--damaged-before-answer", "7"},
         [](const SimOptions& o) { return o.noiseBeforeAnswer == 6u && o.damagedBeforeAnswer == 7u; }},
        {{"--signal-after", "8", "--signal", "TERM", "--signal-pid-file", "p", "--command-log", "l"},
         [](const SimOptions& o) {
             // The signal is named without its SIG prefix, so TERM gives SIGTERM; the next row
             // leaves --signal out and gets SIGINT.
             return o.signalAfter == 8u && o.signal == SIGTERM && o.signalPidFile == "p" && o.commandLog == "l";
         }},
        {{"--signal-after", "1", "--signal-pid-file", "p"}, [](const SimOptions& o) { return o.signal == SIGINT; }},
    };
    // EXPECT lets the loop go on after a bad row; a failure is labelled with the row's first
    // argument only.
    for (const GoodCase& c : cases) {
        const CommandLine parsed = Parse(c.args);
        EXPECT_EQ(parsed.error, "") << c.args[0];
        EXPECT_TRUE(c.holds(parsed.options)) << c.args[0];
    }
}

// Two switches wired to one field, or one to its neighbour's, would show only as a drill
// that silently plays another fault.
TEST(SimCommandLine, EachSwitchSetsItsOwnFieldAndNoOther) {
    // Pointers to members let the loop below read a field by its row. A new on/off switch needs a
    // row here, or neither its own field nor its effect on the others is checked.
    const std::vector<std::pair<std::string_view, bool SimOptions::*>> switches = {
        {"--samples", &SimOptions::samples},
        {"--chunks", &SimOptions::chunks},
        {"--double-ready", &SimOptions::doubleReady},
        {"--wrong-rate", &SimOptions::wrongRate},
        {"--execute-repeats", &SimOptions::executeRepeats},
        {"--fill-deleted-place", &SimOptions::fillDeletedPlace},
        {"--eeprom-reports", &SimOptions::eepromReports},
        {"--wrong-index-entries", &SimOptions::wrongIndexEntries},
        {"--reverse-entries", &SimOptions::reverseEntries},
        {"--repeat-entries", &SimOptions::repeatEntries},
        {"--short-answers", &SimOptions::shortAnswers},
        {"--unrelated-answers", &SimOptions::unrelatedAnswers},
        {"--create-stores-nothing", &SimOptions::createStoresNothing},
        {"--full-directory", &SimOptions::fullDirectory},
        {"--pace", &SimOptions::pace},
        {"--trace", &SimOptions::trace},
        {"--stats", &SimOptions::stats},
    };
    for (const auto& [name, field] : switches) {
        // data() can stand in for a C string only because these views are made from literals and
        // so end in a null character.
        const CommandLine c = Parse({name.data()});
        ASSERT_EQ(c.error, "") << name;
        // A field must be true exactly when its row is the switch given: after --samples, samples
        // is true, while chunks and the rest stay false.
        for (const auto& [other, otherField] : switches)
            EXPECT_EQ(c.options.*otherField, other == name) << name << " and " << other;
    }
}

// Help stops the reading, so a bad option after it still gives the help; one before it
// is the error.
TEST(SimCommandLine, HelpAndVersion) {
    EXPECT_TRUE(Parse({"--help"}).help);
    EXPECT_TRUE(Parse({"-h"}).help);
    EXPECT_TRUE(Parse({"--version"}).version);
    const CommandLine helpFirst = Parse({"--help", "--bogus"});
    EXPECT_TRUE(helpFirst.help);
    EXPECT_EQ(helpFirst.error, "");
    // The whole text is compared, which shows that the first option was the one reported and that
    // --help after it did not clear the error.
    EXPECT_EQ(Parse({"--bogus", "--help"}).error, "unknown option --bogus");
}

TEST(SimCommandLine, BadArgumentsAreRefused) {
    // Several rows sit just outside a limit: 0x10000 is one more than a 16-bit address can hold,
    // and a rate of 1.5 is over the 1 accepted above. --signal-after and --signal-pid-file are
    // each refused without the other, so the KILL row gives both, leaving the signal name as the
    // only cause. The last row shows that a switch takes no value after an equals sign.
    const std::vector<std::vector<const char*>> cases = {
        {"--device", "modem"},   {"--device"},           {"--noise", "1.5"},      {"--corrupt", "-0.1"},
        {"--noise", "abc"},      {"--drop-every", "0"},  {"--drop-every", "x"},   {"--verify-error", "0x10000"},
        {"--verify-error", "1a"}, {"--ready-interval", "0"}, {"--capacity", "-1"}, {"--link", ""},
        {"--bogus"},             {"--seed", ""},
        {"--lose-answer", "0"},  {"--answer-twice", "x"}, {"--signal", "KILL", "--signal-after", "1", "--signal-pid-file", "p"},
        {"--signal-after", "2"}, {"--signal-pid-file", "p"}, {"--command-log", ""},
        {"--latency", "256"},    {"--latency", "x"},     {"--latency", "-1"},
        {"--repeat-every", "0"}, {"--silence-after", "x"}, {"--samples=1"},
    };
    // Only the presence of an error is checked, so messages can be reworded freely.
    for (const auto& args : cases) EXPECT_NE(Parse(args).error, "") << args[0];
}

// --- the program as a child process --------------------------------------------------------

struct Child {
    // Stays -1 while there is no process to end: before Spawn, and again after Wait.
    pid_t pid = -1;
    int out = -1;  // its standard output
    int err = -1;  // its standard error

    // Ends a child that the test did not wait for, as when an ASSERT returns early, and reaps it
    // so that no zombie is left for the rest of the run.
    ~Child() {
        // The check matters beyond tidiness: kill with a pid of -1 would signal every process this
        // user may signal.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0) ::close(out);
        if (err >= 0) ::close(err);
    }

    // Reads from `fd` until `done` holds for what came, EOF, or the timeout.
    static std::string ReadUntil(int fd, const std::function<bool(const std::string&)>& done,
                                 std::chrono::milliseconds timeout = kTimeout) {
        std::string text;
        // The deadline is fixed once, so output that trickles in cannot stretch the wait beyond
        // the timeout.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done(text)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            // A timeout and a poll error both end the loop, and the caller gets the text so far.
            // The result does not tell these from end of file, so tests have to check the text
            // itself.
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[512];
            // One read can bring more than `done` asked for, since the predicate is tried only
            // between reads; the surplus is returned too.
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

    // Waits for the exit (its pipes close when it ends) and returns the wait status.
    int Wait() {
        // The predicate never holds, so this reads to end of file. It also keeps emptying the
        // pipe, where a child with much to print could otherwise block and never exit. The text is
        // dropped; standard error stays in its own pipe for the test to read.
        ReadUntil(out, [](const std::string&) { return false; });
        int status = -1;
        ::waitpid(pid, &status, 0);
        // The id is free for reuse once reaped, so the destructor must not signal it any more.
        pid = -1;
        return status;
    }
};

// Returns nothing and fills in the caller's object, because the ASSERT macros work only in
// functions returning void.
void Spawn(Child& child, std::vector<std::string> args) {
    args.insert(args.begin(), BRIMSEL_SIM_PATH);
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, so the program path has to be inserted first
    // and the vector left alone until the spawn is done.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2], err[2];
    // Close-on-exec keeps the original pipe ends out of the child; the copies that dup2 makes on 1
    // and 2 do not carry the flag and stay open there.
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // posix_spawn returns an error number instead of setting errno, hence the comparison with 0.
    // It takes argv[0] as a path and does not search PATH.
    ASSERT_EQ(posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    // The parent's write ends must be closed after the spawn: while one is open, reading never
    // meets end of file, and Wait would sit out its whole timeout.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // From here the Child owns the read ends and closes them.
    child.out = out[0];
    child.err = err[0];
}

TEST(SimProgram, ServesThePortUntilTerminated) {
    TempDir dir;
    const std::string link = dir.path() + "/port";
    Child child;
    Spawn(child, {"--link", link, "--samples", "--ready-interval", "20", "--stats"});
    // The printed path is the sign that the link can be opened, so the test waits for the whole
    // line before it goes near the port.
    const std::string line = Child::ReadUntil(child.out, [](const std::string& t) { return t.find('\n') != std::string::npos; });
    ASSERT_EQ(line, link + "\n");
    {
        // The block closes the port before the program is told to stop.
        PortEnd port(link);
        // Code 0 is the ready frame, which comes unasked; waiting for it shows that the device is
        // running before a request is sent.
        ASSERT_TRUE(port.WaitFrame(0));
        port.Send(Frame(16));
        // Further ready frames may arrive ahead of the answer; WaitFrame passes over them.
        const auto answer = port.WaitFrame(16);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->payload, Bytes{5});
    }
    ASSERT_EQ(::kill(child.pid, SIGTERM), 0);
    const int status = child.Wait();
    // A child killed by the signal would not count as exited, so this shows that the program
    // handled SIGTERM and ended by itself.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    struct stat st{};
    // lstat looks at the link itself; stat would also fail on a link left behind with its target
    // gone, and so prove nothing.
    EXPECT_NE(::lstat(link.c_str(), &st), 0);  // the link went with it
    const std::string err = Child::ReadUntil(child.err, [](const std::string&) { return false; });
    // One request was sent above, hence one sample.
    EXPECT_NE(err.find("turnaround: 1 samples"), std::string::npos) << err;
}

TEST(SimProgram, RefusesBadArgumentsWithExitCode2) {
    Child child;
    Spawn(child, {"--device", "modem"});
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    // Looks only for the option's name, so the rest of the message may change.
    EXPECT_NE(Child::ReadUntil(child.err, [](const std::string&) { return false; }).find("--device"),
              std::string::npos);
}

}  // namespace
