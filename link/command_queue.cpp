/*
 * Keeps queued commands in a ring whose capacity is a power of two, so masking with capacity - 1
 * wraps an index.
 */
#include "link/command_queue.h"

#include <algorithm>

namespace brimsel {

void CommandQueue::grow(std::size_t minimum) {
    std::size_t capacity = capacity_ == 0 ? 16 : capacity_;
    while (capacity < minimum) capacity *= 2;
    if (capacity == capacity_) return;
    auto ring = std::make_unique<QueuedCommand[]>(capacity);
    // Copied in queue order, the oldest to index 0, which is why head_ restarts at 0.
    for (std::size_t i = 0; i < count_; ++i) ring[i] = (*this)[i];
    ring_ = std::move(ring);
    capacity_ = capacity;
    head_ = 0;
}

void CommandQueue::reserve(std::size_t n) {
    if (n > capacity_) grow(n);
}

QueuedCommand& CommandQueue::push_back() {
    // Growing replaces the ring, so references handed out earlier do not survive it.
    if (count_ == capacity_) grow(count_ + 1);
    QueuedCommand& slot = ring_[(head_ + count_) & (capacity_ - 1)];
    // A popped slot keeps its old contents until here.
    slot = QueuedCommand{};
    ++count_;
    return slot;
}

void CommandQueue::pop_front() noexcept {
    if (count_ == 0) return;
    head_ = (head_ + 1) & (capacity_ - 1);
    --count_;
    if (count_ == 0) head_ = 0;
}

void CommandQueue::clear() noexcept {
    count_ = 0;
    head_ = 0;
}

}  // namespace brimsel
