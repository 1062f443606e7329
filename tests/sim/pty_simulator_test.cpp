// The device over a real pseudo-terminal, talked to through the slave as the program does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <termios.h>
#include <ctime>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "sim_test_support.h"
#include "sim/line_pacing.h"
#include "sim/pty_simulator.h"

namespace {

using namespace simtest;
using brimsel::sim::PtySimulator;
using brimsel::sim::SimDevice;
using brimsel::sim::SimOptions;
using brimsel::sim::SimStats;

SimOptions Samples(std::chrono::milliseconds readyInterval = 100ms) {
    SimOptions options;
    options.samples = true;
    options.readyInterval = readyInterval;
    return options;
}

// Waits for a ready frame, then sends `request` and returns the frame that answers it.
std::optional<Parsed> Ask(PortEnd& port, const Bytes& request) {
    if (!port.WaitFrame(0)) return std::nullopt;
    port.Send(request);
    return port.WaitFrame(request[5]);
}

bool IsLink(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TEST(PtySimulator, AnswersThroughTheSlave) {
    PtySimulator sim(Samples());
    sim.Start();
    PortEnd port(sim.SlavePath());
    const auto answer = Ask(port, Frame(16));
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (Parsed{16, {5}, true}));
    EXPECT_EQ(port.NextFrame(), (Parsed{0, {}, true}));  // the next ready follows the answer
    EXPECT_TRUE(sim.WaitForCommands(1, kTimeout));
}

// A program that reads the line's settings back sees the device's rate, for every device
// the program knows.
TEST(PtySimulator, EveryDeviceSetsItsRateOnTheLine) {
    struct Case {
        brimsel::DeviceProfile device;
        speed_t speed;
    };
    const Case cases[] = {
        {brimsel::DeviceProfile::Console, B1000000},
        {brimsel::DeviceProfile::Timer19200, B19200},
        {brimsel::DeviceProfile::Timer9600, B9600},
    };
    ASSERT_EQ(std::size(cases), std::size(brimsel::kDevices)) << "a device without a case";
    for (const Case& c : cases) {
        SimOptions options;
        options.device = c.device;
        PtySimulator sim(options);
        const int fd = ::open(sim.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        termios mode{};
        EXPECT_EQ(::tcgetattr(fd, &mode), 0);
        EXPECT_EQ(::cfgetospeed(&mode), c.speed) << brimsel::DeviceOf(c.device).word;
        ::close(fd);
    }
}

TEST(PtySimulator, ReadyRepeatsWhileNoCommandComes) {
    PtySimulator sim(Samples(5ms));
    sim.Start();
    PortEnd port(sim.SlavePath());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(port.WaitFrame(0)) << i;
    EXPECT_EQ(sim.CommandsReceived(), 0u);
}

TEST(PtySimulator, LinkReplacesAnOldOneAndGoesOnStop) {
    TempDir dir;
    const std::string link = dir.path() + "/port";
    ASSERT_EQ(::symlink("/nonexistent/old", link.c_str()), 0);
    SimOptions options = Samples();
    options.linkPath = link;
    PtySimulator sim(options);
    EXPECT_EQ(sim.SlavePath(), link);
    char target[256] = {};
    ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), sim.PtsName());
    sim.Start();
    {
        PortEnd port(link);
        EXPECT_TRUE(Ask(port, Frame(18)));
    }
    sim.Stop();
    EXPECT_FALSE(IsLink(link));
    sim.Stop();  // twice is harmless
}

TEST(PtySimulator, LinkPathHoldingAFileIsLeftAlone) {
    TempDir dir;
    const std::string path = dir.path() + "/port";
    std::ofstream(path) << "mine";
    SimOptions options = Samples();
    options.linkPath = path;
    EXPECT_THROW(PtySimulator{options}, std::runtime_error);
    std::ifstream in(path);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "mine");
}

TEST(PtySimulator, PortClosedAndReopenedFindsNoPileOfOldFrames) {
    PtySimulator sim(Samples(5ms));
    sim.Start();
    {
        PortEnd port(sim.SlavePath());
        ASSERT_TRUE(port.WaitFrame(0));
    }
    // With nobody reading, the frames sent meanwhile must be lost as on a real line.
    ASSERT_TRUE(sim.WaitFor([](const SimDevice&, const SimStats& s) { return s.staleBytesDropped >= 7 * 5; },
                            kTimeout));
    PortEnd port(sim.SlavePath());
    int waiting = 0;
    ASSERT_EQ(::ioctl(port.fd(), FIONREAD, &waiting), 0);
    EXPECT_LE(waiting, 2 * 7);  // the last ready, and perhaps one being written right now
    const auto answer = Ask(port, Frame(16));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->payload, Bytes{5});
}

TEST(PtySimulator, HangupAfterACommandEndsTheLine) {
    SimOptions options = Samples();
    options.hangupAfter = 1;
    PtySimulator sim(options);
    sim.Start();
    PortEnd port(sim.SlavePath());
    const auto answer = Ask(port, Frame(16));  // the last answer is still delivered
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->payload, Bytes{5});
    EXPECT_TRUE(port.WaitHangup());
    EXPECT_TRUE(sim.WaitFor([](const SimDevice&, const SimStats& s) { return s.hungUp; }, kTimeout));
    Bytes buffer(16);
    const ssize_t n = ::read(port.fd(), buffer.data(), buffer.size());
    EXPECT_TRUE(n == 0 || (n < 0 && errno == EIO));
    sim.Stop();
}

TEST(PtySimulator, AfterALostAnswerTheNextReadyComesAndTheRepeatIsAnswered) {
    SimOptions options = Samples(20ms);
    options.dropEvery = 2;
    PtySimulator sim(options);
    sim.Start();
    PortEnd port(sim.SlavePath());
    ASSERT_TRUE(Ask(port, Frame(16)));
    ASSERT_TRUE(port.WaitFrame(0));
    port.Send(Frame(18));  // its answer is lost
    const auto next = port.NextFrame();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->code, 0);
    port.Send(Frame(18));
    const auto answer = port.WaitFrame(18);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (Parsed{18, Le16(64272), true}));
    EXPECT_EQ(sim.Stats().device.droppedAnswers, 1u);
}

TEST(PtySimulator, SilenceAfterACommand) {
    SimOptions options = Samples(5ms);
    options.silenceAfter = 1;
    PtySimulator sim(options);
    sim.Start();
    PortEnd port(sim.SlavePath());
    ASSERT_TRUE(Ask(port, Frame(16)));
    // The simulator thread goes on running but sends nothing: no ready within many intervals.
    EXPECT_FALSE(port.NextFrame(100ms));
}

// A driver's hooks: each command's code and the directory it left, and the answer held
// back until the driver lets it go.
TEST(PtySimulator, ADriverSeesEveryCommandAndHoldsItsAnswer) {
    SimOptions options = Samples(20ms);
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<std::uint8_t, std::size_t>> done;  // code, files left
    std::uint64_t heldAt = 0;
    bool released = false;
    options.commandDone = [&](std::uint64_t, std::uint8_t code, const SimDevice& device) {
        std::lock_guard guard(lock);
        done.emplace_back(code, device.Files().size());
    };
    options.beforeAnswers = [&](std::uint64_t commands) {
        std::unique_lock guard(lock);
        heldAt = commands;
        changed.notify_all();
        changed.wait(guard, [&] { return released || commands > 1; });
    };
    PtySimulator sim(options);
    sim.Start();
    PortEnd port(sim.SlavePath());
    ASSERT_TRUE(port.WaitFrame(0));
    port.Send(Frame(20, {0}));
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, kTimeout, [&] { return heldAt == 1; }));
        EXPECT_EQ(done, (std::vector<std::pair<std::uint8_t, std::size_t>>{{20, 4}}));
    }
    EXPECT_FALSE(port.NextFrame(50ms)) << "the answer went out while held";
    {
        std::lock_guard guard(lock);
        released = true;
    }
    changed.notify_all();
    EXPECT_TRUE(port.WaitFrame(20));
    const auto answer = Ask(port, Frame(16));
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (Parsed{16, {4}, true}));
    std::lock_guard guard(lock);
    EXPECT_EQ(done, (std::vector<std::pair<std::uint8_t, std::size_t>>{{20, 4}, {16, 4}}));
}

TEST(PtySimulator, CommandLogAndSignalMarkTheMomentOfACommand) {
    // A child that waits to be signalled stands in for the program under test.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    TempDir dir;
    const std::string pidFile = dir.path() + "/pid";
    std::ofstream(pidFile) << child << "\n";
    SimOptions options = Samples();
    options.commandLog = dir.path() + "/log";
    options.loseAnswer = 2;
    options.signalAfter = 3;
    options.signal = SIGTERM;
    options.signalPidFile = pidFile;
    PtySimulator sim(options);
    sim.Start();
    PortEnd port(sim.SlavePath());
    ASSERT_TRUE(Ask(port, Frame(16)));
    ASSERT_TRUE(port.WaitFrame(0));
    port.Send(Frame(17, {4}));  // answer lost
    ASSERT_TRUE(port.WaitFrame(0));
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0);  // not yet: two commands so far
    port.Send(Frame(17, {4}));
    ASSERT_TRUE(port.WaitFrame(17));
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    sim.Stop();
    std::ifstream log(options.commandLog);
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("1 16 0 ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "2 17 4 -");
    EXPECT_EQ(lines[2].rfind("3 17 4 ", 0), 0u) << lines[2];
    const double answeredAt = std::stod(lines[2].substr(7));
    EXPECT_NEAR(answeredAt, static_cast<double>(::time(nullptr)), 30.0);
}

TEST(PtySimulator, CountsAndTimesEveryExchange) {
    PtySimulator sim(Samples());
    sim.Start();
    PortEnd port(sim.SlavePath());
    for (std::uint8_t i = 0; i < 5; ++i) ASSERT_TRUE(Ask(port, Frame(17, {i}))) << int(i);
    ASSERT_TRUE(sim.WaitForCommands(5, kTimeout));
    const SimStats stats = sim.Stats();
    EXPECT_EQ(stats.turnarounds.size(), 5u);
    EXPECT_GT(stats.TurnaroundMedian().count(), 0);
    EXPECT_GE(stats.TurnaroundPercentile(99), stats.TurnaroundMedian());
    EXPECT_GT(stats.processingTime.count(), 0);
    EXPECT_EQ(stats.bytesReceived, 5u * 8);
    EXPECT_GE(stats.bytesSent, 5u * (7 + 8) + 6 * 7);  // answers and at least the readies before and after
}

TEST(PtySimulator, ChunkedOutputArrivesIntact) {
    SimOptions options = Samples();
    options.chunks = true;
    PtySimulator sim(options);
    sim.Start();
    PortEnd port(sim.SlavePath());
    const auto entry = Ask(port, Frame(17, {4}));
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->valid);
    EXPECT_EQ(entry->payload.size(), 7u + 14);
    const SimStats stats = sim.Stats();
    EXPECT_GT(stats.writeCalls, stats.device.framesSent);
}

TEST(PtySimulator, PacingTakesLineTime) {
    // At 9600 baud a byte lasts 11/9600 s: the request (7 bytes) coming in, the answer (8)
    // and the ready (7) going out take at least 22 byte times.
    SimOptions options = Samples();
    options.device = brimsel::DeviceProfile::Timer9600;
    options.pace = true;
    PtySimulator sim(options);
    sim.Start();
    PortEnd port(sim.SlavePath());
    ASSERT_TRUE(port.WaitFrame(0));
    const auto start = std::chrono::steady_clock::now();
    port.Send(Frame(16));
    ASSERT_TRUE(port.WaitFrame(16));
    ASSERT_TRUE(port.WaitFrame(0));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, brimsel::sim::ByteTime(9600) * 22);
}

TEST(PtySimulator, LatencyHoldsEveryExchangeForTheAdapterTimer) {
    // In lock step each command comes after the hand-over that carried the one before it,
    // so it waits for the timer running since then: hand-overs are a whole timer apart,
    // however late this end takes the answers in.
    SimOptions options = Samples();
    options.latency = 16ms;
    PtySimulator sim(options);
    sim.Start();
    PortEnd port(sim.SlavePath());
    ASSERT_TRUE(port.WaitFrame(0));
    const auto start = std::chrono::steady_clock::now();
    for (std::uint8_t i = 0; i < 4; ++i) {
        port.Send(Frame(17, {i}));
        const auto entry = port.WaitFrame(17);
        ASSERT_TRUE(entry) << int(i);
        EXPECT_EQ(entry->payload.at(0), i);
        ASSERT_TRUE(port.WaitFrame(0)) << int(i);
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, 3 * 16ms);
    // A command longer than a packet arrives whole, its tail held with the rest.
    const Bytes name = Text("a file name long enough that its create needs more than one packet.x0");
    ASSERT_GT(name.size(), 62u);
    const auto size = static_cast<unsigned>(7 + name.size() + 10);
    port.Send(Frame(21, Cat({Le16(0x5A17), Le16(size), {static_cast<std::uint8_t>(name.size())}, name, Le16(10)})));
    ASSERT_TRUE(port.WaitFrame(21));
    EXPECT_TRUE(sim.WaitForCommands(5, kTimeout));
    const auto files = sim.Files();
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.back().name, name);
}

TEST(LinePacing, DeadlinesDoNotDrift) {
    // 2000 bytes at 1 Mbaud: 22 ms on the line. Sleeping per byte would overshoot each
    // byte by tens of microseconds and take several times that.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::fcntl(fds[0], F_SETPIPE_SZ, 1 << 16);
    Bytes data(2000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    const auto byteTime = brimsel::sim::ByteTime(1'000'000);
    EXPECT_EQ(byteTime, std::chrono::nanoseconds(11'000));
    int writes = 0;
    const auto start = brimsel::sim::LineClock::now();
    const auto end = brimsel::sim::WritePaced(data.data(), data.size(), start, byteTime,
                                              [&](const std::uint8_t* p, std::size_t n) {
                                                  ++writes;
                                                  return ::write(fds[1], p, n) == static_cast<ssize_t>(n);
                                              });
    const auto elapsed = brimsel::sim::LineClock::now() - start;
    EXPECT_EQ(end, start + byteTime * 2000);
    EXPECT_GE(elapsed, byteTime * 2000);
    EXPECT_LT(elapsed, 80ms);
    EXPECT_GT(writes, 1);
    Bytes got(data.size());
    std::size_t have = 0;
    while (have < got.size()) {
        const ssize_t n = ::read(fds[0], got.data() + have, got.size() - have);
        ASSERT_GT(n, 0);
        have += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(got, data);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(PtySimulator, EepromReportByCallGoesOutAtOnce) {
    PtySimulator sim(Samples(1h));  // no repeat ready to carry it: it must go by itself
    sim.Start();
    PortEnd port(sim.SlavePath());
    ASSERT_TRUE(port.WaitFrame(0));
    sim.SendEepromVerifyReport(0x1234, 2);
    const auto report = port.NextFrame();
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, (Parsed{4, {0x34, 0x12, 2}, true}));
}

TEST(PtySimulator, WaitForGivesUpAtItsTimeout) {
    PtySimulator sim(Samples());
    sim.Start();
    EXPECT_FALSE(sim.WaitFor([](const SimDevice&, const SimStats&) { return false; }, 20ms));
}

}  // namespace
