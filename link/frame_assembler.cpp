#include "link/frame_assembler.h"

#include <algorithm>
#include <cstring>

namespace brimsel {

std::size_t FrameAssembler::Append(const std::uint8_t* data, std::size_t n) noexcept {
    Compact();
    const std::size_t taken = std::min(n, kCapacity - fill_);
    std::memcpy(buffer_.data() + fill_, data, taken);
    fill_ += taken;
    return taken;
}

std::span<const std::uint8_t> FrameAssembler::Next() noexcept {
    for (;;) {
        const ScanStep step = Step();
        if (step.kind == ScanStep::Kind::Frame) return step.Body();
        if (step.kind == ScanStep::Kind::NeedMore) return {};
    }
}

ScanStep FrameAssembler::Step() noexcept {
    const ScanStep step = ScanFrame(Held());
    // Consumed at once, moved only once nothing more can be read: a step's view stays in
    // place until the next call, and noise costs no move per byte.
    scan_ += step.consumed;
    if (step.kind == ScanStep::Kind::NeedMore) Compact();
    return step;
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
