#pragma once
// Bytes per second and time left of a transfer, from readings of how much was done by when.
// The times are the link's own: when the answer that moved the count on came in, never
// when someone asked, so a reader polling at any pace gets the device's true rate. A fixed
// ring of readings, nothing allocated; the rate is taken over the last few seconds, so it
// follows a device that slows down without jumping at every chunk.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace brimsel {

class RateMeter {
public:
    using Clock = std::chrono::steady_clock;
    // How far back the rate looks.
    static constexpr Clock::duration kWindow = std::chrono::seconds(3);

    // `done` units were done by `at`. A count that goes back (another transfer began)
    // starts afresh; a reading no later than the last one adds nothing.
    void Add(Clock::time_point at, std::uint64_t done) noexcept;
    void Reset() noexcept { count_ = 0; }

    // Units a second over the window; none before two readings a moment apart.
    std::optional<double> PerSecond() const noexcept;
    // Seconds until `total` at that rate; none without a rate.
    std::optional<double> SecondsLeft(std::uint64_t total) const noexcept;

private:
    struct Reading {
        Clock::time_point at;
        std::uint64_t done = 0;
    };
    static constexpr std::size_t kReadings = 64;
    const Reading& Newest() const noexcept { return ring_[(first_ + count_ - 1) % kReadings]; }

    std::array<Reading, kReadings> ring_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

}  // namespace brimsel
