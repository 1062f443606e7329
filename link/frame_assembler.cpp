#include "link/frame_assembler.h"

#include <algorithm>
#include <cstring>

#include "link/wire_frame.h"

namespace brimsel {

std::size_t FrameAssembler::Append(const std::uint8_t* data, std::size_t n) noexcept {
    Compact();
    const std::size_t taken = std::min(n, kCapacity - fill_);
    std::memcpy(buffer_.data() + fill_, data, taken);
    fill_ += taken;
    return taken;
}

std::span<const std::uint8_t> FrameAssembler::Next() noexcept {
    // The frame handed out last is consumed now, not while its view was in use.
    Compact();
    std::uint8_t* const data = buffer_.data();
    while (fill_ - scan_ >= kMinFrameScan) {
        const std::uint8_t* frame = data + scan_;
        if (frame[0] != SyncWord[0]) {
            // Skip noise in one step, stopping where the byte-wise scan would stop too:
            // the last six bytes stay for the next chunk.
            const std::size_t stop = fill_ - kMinFrameScan + 1;
            const void* next = std::memchr(frame + 1, SyncWord[0], stop - scan_ - 1);
            scan_ = next != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(next) - data) : stop;
            continue;
        }
        if (std::memcmp(frame + 1, SyncWord + 1, sizeof SyncWord - 1) != 0) {
            ++scan_;
            continue;
        }
        const std::size_t frameLength = static_cast<std::size_t>(frame[4]) + kFrameOverhead;
        if (fill_ - scan_ < frameLength) break;
        if (!FrameIsValid(frame)) {
            ++scan_;
            continue;
        }
        // Consumed whole, so sync bytes inside its payload are never taken for a frame.
        scan_ += frameLength;
        return {frame + 4, frameLength - 5};
    }
    Compact();
    return {};
}

void FrameAssembler::Clear() noexcept {
    scan_ = 0;
    fill_ = 0;
}

std::span<const std::uint8_t> FrameAssembler::Held() const noexcept {
    return {buffer_.data() + scan_, fill_ - scan_};
}

void FrameAssembler::Compact() noexcept {
    if (scan_ == 0) return;
    std::memmove(buffer_.data(), buffer_.data() + scan_, fill_ - scan_);
    fill_ -= scan_;
    scan_ = 0;
}

}  // namespace brimsel
