// The rate over the readings of the last window.
#include "link/rate_meter.h"

namespace brimsel {

// A count below the newest starts the ring afresh, which keeps `done` from falling between oldest
// and newest. Otherwise a reading that is not later than the newest is ignored.
void RateMeter::Add(Clock::time_point at, std::uint64_t done) noexcept {
    if (count_ > 0) {
        const Reading& newest = Newest();
        if (done < newest.done) count_ = 0;
        else if (at <= newest.at) return;
    }
    if (count_ == 0) first_ = 0;
    if (count_ == kReadings) {
        first_ = (first_ + 1) % kReadings;
        --count_;
    }
    ring_[(first_ + count_) % kReadings] = {at, done};
    ++count_;
    // Readings older than the window, but one to measure from, are of no more use.
    while (count_ > 2 && Newest().at - ring_[(first_ + 1) % kReadings].at >= kWindow) {
        // The oldest goes only once its successor is a whole window old too, so the span does not
        // shrink below kWindow here.
        first_ = (first_ + 1) % kReadings;
        --count_;
    }
}

std::optional<double> RateMeter::PerSecond() const noexcept {
    if (count_ < 2) return std::nullopt;
    const Reading& oldest = ring_[first_];
    const Reading& newest = Newest();
    const double seconds = std::chrono::duration<double>(newest.at - oldest.at).count();
    if (seconds <= 0) return std::nullopt;
    // 100 at 0 s and 300 at 2 s give 100 per second.
    return static_cast<double>(newest.done - oldest.done) / seconds;
}

std::optional<double> RateMeter::SecondsLeft(std::uint64_t total) const noexcept {
    const std::optional<double> rate = PerSecond();
    if (!rate || *rate <= 0 || count_ == 0) return std::nullopt;
    const std::uint64_t done = Newest().done;
    // Testing first keeps the unsigned difference from wrapping. At 100 per second, 300 done of
    // 500 leaves 2 seconds.
    return done >= total ? 0.0 : static_cast<double>(total - done) / *rate;
}

}  // namespace brimsel
