/*
 * Sorts the front of the held bytes into one step per call: more bytes needed, noise, a failed
 * check or a frame. No state is kept here, so the caller drops the consumed bytes and calls again.
 */
#include "link/frame_scan.h"

#include <cstring>

#include "link/wire_frame.h"

namespace brimsel {

ScanStep ScanFrame(std::span<const std::uint8_t> held) noexcept {
    const std::size_t n = held.size();
    if (n < kMinFrameScan) return {};
    const std::uint8_t* const data = held.data();
    if (data[0] != SyncWord[0]) {
        // Noise goes in one step, stopping where a byte-wise scan would stop too.
        const std::size_t stop = n - kMinFrameScan + 1;
        // With n equal to kMinFrameScan, stop is 1, the search covers no bytes and one byte goes.
        const void* next = std::memchr(data + 1, SyncWord[0], stop - 1);
        const std::size_t skipped =
            next != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(next) - data) : stop;
        return {ScanStep::Kind::Skipped, held.first(skipped), skipped};
    }
    if (std::memcmp(data + 1, SyncWord + 1, sizeof SyncWord - 1) != 0)
        return {ScanStep::Kind::Skipped, held.first(1), 1};
    const std::size_t frameLength = static_cast<std::size_t>(data[4]) + kFrameOverhead;
    if (n < frameLength) return {};
    // Only one byte is consumed although the view spans the frame, because a real frame may start
    // inside it.
    if (!FrameIsValid(data)) return {ScanStep::Kind::BadChecksum, held.first(frameLength), 1};
    return {ScanStep::Kind::Frame, held.first(frameLength), frameLength};
}

// Noise in front or bytes left over both give false.
bool IsWholeFrame(std::span<const std::uint8_t> bytes) noexcept {
    const ScanStep step = ScanFrame(bytes);
    return step.kind == ScanStep::Kind::Frame && step.consumed == bytes.size();
}

}  // namespace brimsel
