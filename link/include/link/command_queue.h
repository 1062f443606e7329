#pragma once
// The queue of commands the device pulls one at a time. Storage is a ring of records
// that grows by doubling, so removing the head costs the same however long the queue is,
// and appending is amortised constant.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "link/wire_frame.h"

namespace brimsel {

#pragma pack(push, 1)
struct QueuedCommand {
    std::uint8_t length = 0;  // L: 1 + payload bytes
    CommandCode code = CommandCode::Ready;
    std::uint8_t payload[251] = {};  // first L-1 bytes sent, the rest stay zero
};
#pragma pack(pop)
static_assert(sizeof(QueuedCommand) == 253);

class CommandQueue {
public:
    CommandQueue() = default;
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    std::size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }

    // Element 0 is the head.
    const QueuedCommand& operator[](std::size_t i) const noexcept {
        return ring_[(head_ + i) & (capacity_ - 1)];
    }
    const QueuedCommand& head() const noexcept { return ring_[head_]; }
    // A record still waiting, for a feature that plans it again before it goes out.
    QueuedCommand& at(std::size_t i) noexcept { return ring_[(head_ + i) & (capacity_ - 1)]; }

    // Appends a zeroed record and returns it for filling.
    QueuedCommand& push_back();
    void pop_front() noexcept;
    void clear() noexcept;
    // Makes room for `n` records without moving any later.
    void reserve(std::size_t n);

private:
    void grow(std::size_t minimum);

    std::unique_ptr<QueuedCommand[]> ring_;
    std::size_t capacity_ = 0;  // power of two
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

}  // namespace brimsel
