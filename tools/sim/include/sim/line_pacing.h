#pragma once
// Real line time for a pty, which itself has no rate. Each byte is held back until the moment
// it would have finished arriving over the wire: byte i of a run that starts on the line at
// `start` is written at start + (i + 1) * byteTime. Deadlines are absolute, so a late wake-up
// never adds up over a frame: whatever is due is written at once. Waits sleep to the
// absolute deadline with the thread's timer slack set to a nanosecond, so a wake-up comes
// within a few microseconds of it (the default slack of 50 µs would stretch bytes that last
// 11 µs at 1 Mbaud) and several simulated devices leave the cores to the program under
// test instead of spinning through the last microseconds of every byte.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace brimsel::sim {

using LineClock = std::chrono::steady_clock;

// A start bit, eight data bits, parity and a stop bit.
inline constexpr unsigned kBitsPerByte = 11;

constexpr std::chrono::nanoseconds ByteTime(std::uint32_t baud) {
    return std::chrono::nanoseconds(1'000'000'000ull * kBitsPerByte / baud);
}

// Writes bytes as they come due; `write` returns false to give up (the line is gone).
// Returns the moment the last byte finished on the line (start + n * byteTime), or the
// moment of giving up.
LineClock::time_point WritePaced(const std::uint8_t* data, std::size_t n, LineClock::time_point start,
                                 std::chrono::nanoseconds byteTime,
                                 const std::function<bool(const std::uint8_t*, std::size_t)>& write);

// Sleeps until `deadline` with the precision of the pacing above; the first call on a
// thread lowers its timer slack.
void WaitUntil(LineClock::time_point deadline);

}  // namespace brimsel::sim
