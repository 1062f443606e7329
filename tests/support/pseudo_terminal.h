#pragma once
// The device's end of a serial line, played by a test on a pseudo-terminal. The component
// under test opens the slave by its path like any serial port. The test keeps the slave
// open too, so bytes sent before the component opens wait in the slave's queue as they
// would in a UART, the line keeps its settings between openings, and the test can read
// them back.
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace brimsel::testing {

class PseudoTerminal {
public:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr int kWaitMs = 10000;

    PseudoTerminal() {
        termios raw{};
        ::cfmakeraw(&raw);
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
            ADD_FAILURE() << "openpty: " << std::strerror(errno);
            return;
        }
        path_ = name;
        // Everything runs on one thread with the component: a blocking write into a full
        // queue would never be drained.
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal() { Vanish(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& Path() const { return path_; }
    int Slave() const { return slave_; }
    int Master() const { return master_; }

    // The far end hangs up; the slave stays, as it does when a device is switched off.
    void CloseMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }
    // The device goes away altogether: its path no longer opens.
    void Vanish() {
        CloseMaster();
        if (slave_ >= 0) ::close(slave_);
        slave_ = -1;
    }

    // Queues bytes for the component; they go out as the slave's queue takes them.
    void Send(const Bytes& bytes) {
        toSend_.insert(toSend_.end(), bytes.begin(), bytes.end());
        Pump();
    }
    bool AllSent() const { return sent_ == toSend_.size(); }

    // Moves bytes both ways as far as the queues allow without blocking.
    void Pump() {
        while (sent_ < toSend_.size()) {
            const ssize_t n = ::write(master_, toSend_.data() + sent_, toSend_.size() - sent_);
            if (n <= 0) break;
            sent_ += std::size_t(n);
        }
        std::uint8_t buffer[4096];
        for (;;) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            received_.insert(received_.end(), buffer, buffer + n);
        }
    }

    // Everything the component has sent so far.
    const Bytes& Received() {
        Pump();
        return received_;
    }
    // Bytes the component sent, after waiting until there are at least `count`.
    const Bytes& Received(std::size_t count) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                Pump();
                return received_.size() >= count;
            },
            kWaitMs))
            << "the master got " << received_.size() << " of " << count << " bytes";
        return received_;
    }

    termios Settings() const {
        termios settings{};
        EXPECT_EQ(::tcgetattr(slave_, &settings), 0) << std::strerror(errno);
        return settings;
    }
    speed_t LineSpeed() const {
        const termios settings = Settings();
        return ::cfgetospeed(&settings);
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    Bytes toSend_;
    std::size_t sent_ = 0;
    Bytes received_;
};

}  // namespace brimsel::testing
