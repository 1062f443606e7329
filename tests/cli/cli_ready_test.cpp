// A device that sends one ready frame and then waits, without repeating it: brimsel-cli's
// steps (the listing, then each upload) follow one another on it with no ready lost
// between them. The device answers the last command of a step and sends its next ready
// in one write, so both come to the program in one read; the next step's first command
// must answer that ready, for no other comes.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "cli_fixture.h"
#include "sim/sim_device.h"

namespace brimsel::testing {
namespace {

// The simulated device's state machine on a pseudo-terminal of the test's own. Until the
// program's first command it repeats its ready (the program may not have opened the port
// yet, and an opening discards what came before it); after that it sends nothing but the
// answers, each followed by one fresh ready.
class ReadyOnceDevice {
public:
    ReadyOnceDevice() : device_(sim::SimOptions{}) {
        termios raw{};
        ::cfmakeraw(&raw);
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
            ADD_FAILURE() << "openpty failed";
            return;
        }
        path_ = name;
        thread_ = std::thread([this] { Run(); });
    }
    ~ReadyOnceDevice() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }

    const std::string& Path() const { return path_; }
    sim::DeviceCounters Counters() {
        std::lock_guard lock(mutex_);
        return device_.Counters();
    }
    std::vector<sim::SimFile> Files() {
        std::lock_guard lock(mutex_);
        return device_.Files();
    }
    // Ready frames sent once the first command had come.
    std::uint64_t ReadiesAfterFirstCommand() {
        std::lock_guard lock(mutex_);
        return device_.Counters().readyFrames - readiesBeforeCommands_;
    }

private:
    void Run() {
        std::vector<std::uint8_t> out;
        std::uint8_t buffer[4096];
        while (!stop_) {
            pollfd fd{master_, POLLIN, 0};
            const int polled = ::poll(&fd, 1, 20);
            std::lock_guard lock(mutex_);
            if (polled > 0 && (fd.revents & POLLIN) != 0) {
                const ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n <= 0) continue;
                const std::uint64_t readies = device_.Counters().readyFrames;
                device_.Receive(buffer, static_cast<std::size_t>(n), out);
                if (!commanded_ && device_.Counters().commands > 0) {
                    commanded_ = true;
                    readiesBeforeCommands_ = readies;
                }
            } else if (!commanded_) {
                device_.ReadyFrame(out);
            }
            for (std::size_t done = 0; done < out.size();) {
                const ssize_t n = ::write(master_, out.data() + done, out.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            out.clear();
        }
    }

    std::mutex mutex_;
    sim::SimDevice device_;
    int master_ = -1;
    int slave_ = -1;  // held open, so the line stays while the program opens and closes it
    std::string path_;
    bool commanded_ = false;
    std::uint64_t readiesBeforeCommands_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

using CliSteps = CliTest;

TEST_F(CliSteps, FollowOneAnotherOnADeviceThatNeverRepeatsItsReady) {
    struct Case {
        const char* name;
        std::vector<std::size_t> sizes;  // a file of each size, `put` in one run
    };
    const Case cases[] = {
        {"the listing, then one upload", {300}},
        {"the listing, then two uploads", {300, 200}},
    };
    for (const Case& c : cases) {
        ReadyOnceDevice device;
        std::vector<std::string> words = {"--port", device.Path(), "--device", "console", "--settings-dir",
                                          Scratch().string(), "put"};
        for (std::size_t i = 0; i < c.sizes.size(); ++i)
            words.push_back(WriteFile("file" + std::to_string(i) + ".bin", Pattern(c.sizes[i], i + 1)));
        const CliRun run = RunCli(words);
        // The watchdog would end a run left waiting for a ready: exit 4.
        EXPECT_EQ(run.exit, 0) << c.name << "\n" << run.err;
        const std::vector<sim::SimFile> files = device.Files();
        ASSERT_EQ(files.size(), c.sizes.size()) << c.name;
        for (std::size_t i = 0; i < c.sizes.size(); ++i)
            EXPECT_EQ(files[i].data, Pattern(c.sizes[i], i + 1)) << c.name << ", file " << i;
        // Every command carried by the one ready that followed the answer before it.
        const sim::DeviceCounters counters = device.Counters();
        EXPECT_EQ(device.ReadiesAfterFirstCommand(), counters.commands) << c.name;
        EXPECT_EQ(counters.repeatsIgnored, 0u) << c.name;
    }
}

}  // namespace
}  // namespace brimsel::testing
