/*
 * Builds frames, finds them again in a byte stream, and talks to a terminal device through a
 * non-blocking descriptor. PortEnd collects what it reads in pending_; NextFrame runs Scan over
 * that buffer, hands out the first frame and keeps the bytes after it, reading more only when no
 * complete frame is held. WaitFrame and WaitHangup repeat these steps under a single deadline. A
 * hang-up, once seen, stays recorded in hungUp_.
 */
#include "sim_test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <gtest/gtest.h>

namespace simtest {

Bytes Frame(std::uint8_t code, const Bytes& payload) {
    // The length byte counts the code and the payload, so a payload can have at most 254 bytes.
    Bytes frame = {0x5C, 0x59, 0x53, 0x57, static_cast<std::uint8_t>(payload.size() + 1), code};
    frame.insert(frame.end(), payload.begin(), payload.end());
    unsigned sum = 0;
    for (std::uint8_t b : frame) sum += b;
    // The sum covers everything before the checksum, sync bytes included. For code 0 with no
    // payload it is 0x160, and 0xFF - 0x60 gives 0x9F, the last byte of kReady.
    frame.push_back(static_cast<std::uint8_t>(0xFF - (sum & 0xFF)));
    return frame;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes Le16(unsigned value) { return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)}; }

std::vector<Parsed> Scan(const Bytes& stream, std::size_t* leftover) {
    std::vector<Parsed> frames;
    std::size_t pos = 0;
    while (pos < stream.size()) {
        const std::size_t left = stream.size() - pos;
        const bool sync = left >= 4 && stream[pos] == 0x5C && stream[pos + 1] == 0x59 &&
                          stream[pos + 2] == 0x53 && stream[pos + 3] == 0x57;
        if (!sync) {
            // Fewer than four bytes may be the start of a sync sequence, so they are left for a
            // later call.
            if (left < 4) break;
            ++pos;
            continue;
        }
        // A frame takes length + 6 bytes: four sync, the length, the counted bytes and the
        // checksum. The first test must come first, as it makes sure the length byte is there to
        // read.
        if (left < 5 || left < stream[pos + 4] + 6u) break;
        const std::size_t l = stream[pos + 4];
        unsigned sum = 0;
        for (std::size_t i = 0; i < l + 5; ++i) sum += stream[pos + i];
        Parsed frame;
        frame.code = stream[pos + 5];
        frame.payload.assign(stream.begin() + static_cast<long>(pos + 6), stream.begin() + static_cast<long>(pos + 5 + l));
        frame.valid = stream[pos + 5 + l] == static_cast<std::uint8_t>(0xFF - (sum & 0xFF));
        frames.push_back(std::move(frame));
        pos += l + 6;
    }
    if (leftover != nullptr) *leftover = stream.size() - pos;
    return frames;
}

PortEnd::PortEnd(const std::string& path) {
    // O_NOCTTY keeps the port from becoming the test's controlling terminal; with O_NONBLOCK, all
    // waiting is done in poll, under a timeout.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "open " + path);
    termios mode{};
    tcgetattr(fd_, &mode);
    // Raw mode turns off echo, line buffering and character translation, which would alter binary
    // frames or send them back.
    cfmakeraw(&mode);
    tcsetattr(fd_, TCSANOW, &mode);
}

PortEnd::~PortEnd() { Close(); }

void PortEnd::Close() {
    if (fd_ >= 0) ::close(fd_);
    // Makes a second call harmless; the destructor calls Close even after a test has done so.
    fd_ = -1;
}

void PortEnd::Send(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            // The line's buffer is full: wait for room, then let the loop write the rest. An
            // interrupted write is simply tried again.
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, static_cast<int>(kTimeout.count()));
        } else if (n < 0 && errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "write to the port");
        }
    }
}

bool PortEnd::ReadMore(std::chrono::milliseconds timeout) {
    pollfd p{fd_, POLLIN, 0};
    // True means only that the line is still up, not that bytes came, so callers check their
    // buffer and deadline again.
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return true;
    std::uint8_t buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) pending_.insert(pending_.end(), buffer, buffer + n);
    else if (n == 0 || errno == EIO) hungUp_ = true;
    return !hungUp_;
}

std::optional<Parsed> PortEnd::NextFrame(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Take exactly one frame off the front, leaving the rest for later calls.
        std::size_t leftover = 0;
        const std::vector<Parsed> frames = Scan(pending_, &leftover);
        if (!frames.empty()) {
            std::size_t pos = 0;
            // Scan does not say where its first frame began, so its sync is looked up again. The
            // loop needs no bound because a frame is known to be there.
            while (!(pending_[pos] == 0x5C && pending_[pos + 1] == 0x59 && pending_[pos + 2] == 0x53 &&
                     pending_[pos + 3] == 0x57))
                ++pos;
            // Drops the noise together with the frame: 2 stray bytes before a 7-byte ready frame
            // make 2 + 1 + 6 = 9.
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(pos + pending_[pos + 4] + 6));
            return frames.front();
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ReadMore(left)) return std::nullopt;
    }
}

std::optional<Parsed> PortEnd::WaitFrame(std::uint8_t code, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        std::optional<Parsed> frame = NextFrame(left);
        // Frames with other codes are discarded for good. The checksum is not checked here;
        // callers who care look at `valid`.
        if (!frame || frame->code == code) return frame;
    }
}

bool PortEnd::WaitHangup(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!hungUp_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Bytes that arrive meanwhile stay in pending_, where NextFrame can still find them.
        ReadMore(left);
    }
    return true;
}

TempDir::TempDir() {
    // mkdtemp writes the final name over the X's, so it needs a buffer it can change.
    std::string pattern = testing::TempDir() + "brimsel-sim-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code, a failed removal is ignored instead of thrown out of a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace simtest
