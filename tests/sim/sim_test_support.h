#pragma once
// Helpers for the simulator's tests: frames built and taken apart independently of the
// link library (so a shared mistake cannot cancel out), and the program's end of the pty.
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simtest {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Generous: only a broken simulator ever waits this long.
inline constexpr std::chrono::milliseconds kTimeout = 10s;

Bytes Frame(std::uint8_t code, const Bytes& payload = {});
Bytes Cat(std::initializer_list<Bytes> parts);
Bytes Text(std::string_view text);
Bytes Le16(unsigned value);
inline const Bytes kReady = {0x5C, 0x59, 0x53, 0x57, 0x01, 0x00, 0x9F};

struct Parsed {
    std::uint8_t code = 0;
    Bytes payload;
    bool valid = false;  // checksum matches
    bool operator==(const Parsed&) const = default;
};

// Frames in a stream, found the way a receiver finds them; bytes between frames are
// skipped. A frame with a bad checksum is reported (valid = false) and skipped whole,
// which suits output where only the checksum byte is ever damaged. Incomplete trailing
// bytes stay out of the result and are counted in `leftover`.
std::vector<Parsed> Scan(const Bytes& stream, std::size_t* leftover = nullptr);

// The program's end: the slave opened raw by path, as the program opens its port.
class PortEnd {
public:
    explicit PortEnd(const std::string& path);
    ~PortEnd();
    PortEnd(const PortEnd&) = delete;
    PortEnd& operator=(const PortEnd&) = delete;

    int fd() const { return fd_; }
    void Send(const Bytes& bytes);
    // The next complete frame (skipping noise), or nothing within the timeout.
    std::optional<Parsed> NextFrame(std::chrono::milliseconds timeout = kTimeout);
    // Frames until one with `code` (inclusive); nothing when it does not come in time.
    std::optional<Parsed> WaitFrame(std::uint8_t code, std::chrono::milliseconds timeout = kTimeout);
    // True once a read reports end of file or EIO (the line hung up).
    bool WaitHangup(std::chrono::milliseconds timeout = kTimeout);
    void Close();

private:
    // Reads what is there, waiting up to `timeout` for the first byte; false on hang-up.
    bool ReadMore(std::chrono::milliseconds timeout);

    int fd_ = -1;
    Bytes pending_;
    bool hungUp_ = false;
};

// A fresh directory under the test temp dir, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace simtest
