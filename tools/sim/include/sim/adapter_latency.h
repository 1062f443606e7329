#pragma once
// A USB serial adapter's latency timer, played on the bytes the simulated device receives.
// The common FTDI chip hands received bytes on to the computer when its latency timer
// (16 ms by default), running from the previous hand-over, expires, or at once when a
// packet's 62 bytes have gathered. The device pulls one command per ready frame, so in
// lock step every exchange waits for the timer: the delay the program must notice. Where
// the real adapter holds the device's bytes on their way to the program, the simulator
// holds the program's on their way to the device; either way each turnaround grows by
// the same wait.
//
// The chip's timer runs on through a quiet line, so a byte after a quiet spell would wait
// for an expiry at some phase. Here, after a quiet spell longer than the timer, the timer
// starts with the first byte: on the real adapter the ready frame that pulls a command is
// itself handed on at an expiry, so every exchange, the first included, waits a whole
// timer for its answer, and so it does here.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/line_pacing.h"

namespace brimsel::sim {

class AdapterLatency {
public:
    // The bytes of one USB packet, which go as soon as they are there.
    static constexpr std::size_t kPacketBytes = 62;

    AdapterLatency(std::chrono::milliseconds timer, LineClock::time_point start);

    // `n` bytes came in at `at`; whole packets are appended to `handOn` at once, the rest held.
    void Receive(const std::uint8_t* data, std::size_t n, LineClock::time_point at, std::vector<std::uint8_t>& handOn);
    // When the bytes held go; none while nothing is held.
    std::optional<LineClock::time_point> Due() const;
    // At `now`, appends to `handOn` what is due, and returns the moment it was due.
    LineClock::time_point HandOnDue(LineClock::time_point now, std::vector<std::uint8_t>& handOn);

private:
    LineClock::duration timer_;
    LineClock::time_point lastHandOver_;
    LineClock::time_point due_{};
    std::vector<std::uint8_t> held_;
};

}  // namespace brimsel::sim
