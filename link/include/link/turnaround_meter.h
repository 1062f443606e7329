#pragma once
// How long the line takes to turn an exchange round, beyond the bytes' own line time: from
// a command handed to the port to the next ready frame received. A USB serial adapter
// holds received bytes back for its latency timer (16 ms by default for the common FTDI
// driver), and the device pulls one command per ready frame, so that delay is paid on
// every exchange: a 64 KiB image then takes over a minute instead of three seconds. The
// program cannot see the adapter's setting; it can see the turnaround.
//
// Which figures: whether the line is slow is judged by the lower quartile of the first
// kSamples turnarounds of an operation. The adapter's delay is a floor under every
// exchange (in lock step each ready waits for the timer that last handed bytes on), while a
// loaded machine, a late event loop, a device busy writing its memory or a ready repeated
// after a lost command only add to some; so a fast line looks slow only when three in four
// exchanges were held up, which a busy machine does not do to it, as it would to a median.
// Not the fastest alone: a program that took a ready in late sends the next command late,
// and the adapter's timer, running since it handed that ready on, has less of its time
// left, so one late moment would hide the adapter. How slow is told by the median, the
// timer's own. Sixteen exchanges are a listing's or a write's first moments, and the
// judgement wants at least kSamplesToJudge of them, so one exchange of a tiny operation
// never decides alone.
//
// The measured time is when the program took the chunk in (the link's chunk time), not
// when the bytes reached the machine: a late reader makes a turnaround only longer. A
// command whose ready crossed it on the line is not measured against that ready.
//
// Nothing here allocates or blocks: a few integer operations when a command goes out and
// when a ready comes in.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace brimsel {

class TurnaroundMeter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kSamples = 16;
    static constexpr int kSamplesToJudge = 4;
    // How much longer than its bytes an exchange may take before the line counts as slow:
    // what the line itself needs for the exchange's bytes, but never less than kFloor nor
    // more than kSlow. On a slow line (19200 baud and below) that is kSlow: far above what
    // any of the devices needs beyond its bytes, an adapter set to 1 ms and the device's
    // own work included, and half the 16 ms of an adapter left at its default. Halfway,
    // because a loaded machine errs both ways: on a fast line it delays every exchange's
    // ready (all of them would have to be late to trip this), on a slow one it makes the
    // program take a ready in late, which shortens the turnaround measured from the command
    // that follows. On a fast line (1000000 baud, well under a millisecond an exchange) a
    // delay of a few milliseconds already makes a write several times slower: a device
    // server's character delay (about 4 ms an exchange) is such a delay. kFloor stays
    // above what a line to the device, a loopback network hop or a busy machine's event
    // loop adds to an exchange (a few tenths of a millisecond).
    static constexpr std::chrono::milliseconds kSlow{8};
    static constexpr std::chrono::milliseconds kFloor{2};
    // The port's own floor (ISerialPort::SlowLineFloor), from the next exchange on.
    void SetFloor(std::chrono::milliseconds floor) noexcept { floor_ = floor; }

    // A command of `bytes` went out at `at`; `received` counts every byte received so far.
    void Sent(Clock::time_point at, std::uint64_t bytes, std::uint64_t received) noexcept {
        if (samples_ >= kSamples) return;
        open_ = true;
        sentAt_ = at;
        sentBytes_ = bytes;
        receivedAtSend_ = received;
    }
    // A ready frame came in a chunk taken at `at`, `received` counting that chunk's bytes;
    // `baud` is the line's rate and `bitsPerByte` a byte's bits on it.
    void Ready(Clock::time_point at, std::uint64_t received, std::int64_t baud, int bitsPerByte) noexcept {
        if (!open_) return;
        open_ = false;
        const std::uint64_t bytes = sentBytes_ + (received - receivedAtSend_);
        const auto lineTime = std::chrono::nanoseconds(static_cast<std::int64_t>(bytes) * bitsPerByte *
                                                       1'000'000'000 / (baud > 0 ? baud : 1));
        const Clock::duration extra = (at - sentAt_) - lineTime;
        const Clock::duration allowed = std::clamp<Clock::duration>(lineTime, floor_, std::max<Clock::duration>(floor_, kSlow));
        turnarounds_[static_cast<std::size_t>(samples_)] = extra;
        overAllowed_[static_cast<std::size_t>(samples_)] = extra - allowed;
        ++samples_;
    }
    // The delay each exchange cost, in whole milliseconds, when three in four were far above
    // what the line needs; none otherwise, or with too few exchanges to tell. Sorts copies
    // of sixteen numbers: nothing allocated.
    std::optional<std::chrono::milliseconds> SlowLine() const noexcept {
        if (samples_ < kSamplesToJudge) return std::nullopt;
        const auto quarter = static_cast<std::size_t>(samples_ / 4);
        std::array<Clock::duration, kSamples> over = overAllowed_;
        std::sort(over.begin(), over.begin() + samples_);
        if (over[quarter] < Clock::duration::zero()) return std::nullopt;
        std::array<Clock::duration, kSamples> sorted = turnarounds_;
        std::sort(sorted.begin(), sorted.begin() + samples_);
        return std::chrono::round<std::chrono::milliseconds>(sorted[static_cast<std::size_t>(samples_ / 2)]);
    }
    // The operation ended, or a new one begins.
    void Reset() noexcept {
        open_ = false;
        samples_ = 0;
    }

private:
    std::chrono::milliseconds floor_ = kFloor;
    bool open_ = false;
    int samples_ = 0;
    Clock::time_point sentAt_{};
    std::uint64_t sentBytes_ = 0;
    std::uint64_t receivedAtSend_ = 0;
    std::array<Clock::duration, kSamples> turnarounds_{};
    // Each turnaround less what its exchange was allowed: three in four at or above zero is
    // a slow line.
    std::array<Clock::duration, kSamples> overAllowed_{};
};

}  // namespace brimsel
