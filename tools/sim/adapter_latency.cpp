#include "sim/adapter_latency.h"

#include <cstddef>

namespace brimsel::sim {

AdapterLatency::AdapterLatency(std::chrono::milliseconds timer, LineClock::time_point start)
    : timer_(std::chrono::duration_cast<LineClock::duration>(timer)), lastHandOver_(start) {}

void AdapterLatency::Receive(const std::uint8_t* data, std::size_t n, LineClock::time_point at,
                             std::vector<std::uint8_t>& handOn) {
    const bool waiting = !held_.empty();
    held_.insert(held_.end(), data, data + n);
    const std::size_t full = held_.size() - held_.size() % kPacketBytes;
    if (full > 0) {
        handOn.insert(handOn.end(), held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(full));
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(full));
        lastHandOver_ = at;
    }
    // Bytes already waiting keep their moment; a packet gone restarts the timer.
    if (held_.empty() || (waiting && full == 0)) return;
    // The timer running from the last hand-over; after a quiet spell longer than it, from
    // the first byte.
    const auto expiry = lastHandOver_ + timer_;
    due_ = at < expiry ? expiry : at + timer_;
}

std::optional<LineClock::time_point> AdapterLatency::Due() const {
    if (held_.empty()) return std::nullopt;
    return due_;
}

LineClock::time_point AdapterLatency::HandOnDue(LineClock::time_point now, std::vector<std::uint8_t>& handOn) {
    if (held_.empty() || now < due_) return now;
    handOn.insert(handOn.end(), held_.begin(), held_.end());
    held_.clear();
    // The timer keeps its own beat, however late this thread woke to it.
    lastHandOver_ = due_;
    return due_;
}

}  // namespace brimsel::sim
