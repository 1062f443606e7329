/*
 * Drives a terminal line through one non-blocking descriptor, with fd_ at -1 for a closed port.
 * OpenPort must succeed before bytes can move; then SendBytes writes and Pump reads, handing bytes
 * to a callback that may itself use the port.
 */
#include "bare_port.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace brimsel::bench {

void BarePort::OpenPort() {
    if (fd_ >= 0) throw PortError(PortFailure::AlreadyOpen);
    const int fd = ::open(name_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw PortError(PortFailure::CannotOpen);
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        // The descriptor is not in fd_ yet, so ClosePort could not release it.
        throw PortError(PortFailure::NotSerial);
    }
    ::cfmakeraw(&tio);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &tio);
    ::tcflush(fd, TCIOFLUSH);
    // Stored last, so a failed open leaves the port closed and free to be tried again.
    fd_ = fd;
}

void BarePort::ClosePort() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

bool BarePort::SendBytes(const std::uint8_t* data, std::uint16_t count) {
    if (fd_ < 0) return false;
    std::size_t left = count;
    while (left > 0) {
        // May take only part: 6 of 10 bytes moves data on by 6 and leaves 4.
        const ssize_t n = ::write(fd_, data, left);
        if (n > 0) {
            data += n;
            left -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd out{fd_, POLLOUT, 0};
            ::poll(&out, 1, 100);
        } else if (n < 0 && errno != EINTR) {
            // An interrupted write (EINTR) is tried again instead.
            return false;
        }
    }
    return true;
}

bool BarePort::Pump(const std::function<void(const std::uint8_t*, std::uint16_t)>& receive,
                    const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::uint8_t buffer[4096];
    while (!done()) {
        // Tested after done(), so a port closed by a finished operation still gives true; one
        // closed earlier ends the wait at once.
        if (fd_ < 0 || std::chrono::steady_clock::now() >= deadline) return false;
        pollfd in{fd_, POLLIN, 0};
        // The 100 ms limit lets done() and the deadline be checked on a silent line.
        if (::poll(&in, 1, 100) <= 0) continue;
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) receive(buffer, static_cast<std::uint16_t>(n));
    }
    return true;
}

}  // namespace brimsel::bench
