/*
 * Builds and checks the line's frames. Both builders lay down sync word and body first and the
 * checksum last, because FrameChecksum reads the finished bytes from the output. FrameIsValid
 * repeats that sum on a received frame.
 */
#include "link/wire_frame.h"

#include <cstring>

namespace brimsel {

std::uint8_t FrameChecksum(const std::uint8_t* frame) noexcept {
    const std::size_t covered = static_cast<std::size_t>(frame[4]) + 5;
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < covered; ++i) sum = static_cast<std::uint8_t>(sum + frame[i]);
    // Flipping all bits equals 0xFF minus the sum. For a body of 01 00 the sum is 0x60 and the
    // checksum 0x9F.
    return static_cast<std::uint8_t>(sum ^ 0xFF);
}

bool FrameIsValid(const std::uint8_t* frame) noexcept {
    return frame[static_cast<std::size_t>(frame[4]) + 5] == FrameChecksum(frame);
}

std::size_t BuildFrame(const std::uint8_t* body, std::uint8_t* out) noexcept {
    const std::size_t bodyLength = static_cast<std::size_t>(body[0]) + 1;
    std::memcpy(out, SyncWord, sizeof SyncWord);
    std::memcpy(out + 4, body, bodyLength);
    out[4 + bodyLength] = FrameChecksum(out);
    // A body of 01 00 is 2 bytes long and makes a 7-byte frame.
    return bodyLength + kFrameOverhead - 1;
}

std::size_t BuildFrame(std::uint8_t code, const std::uint8_t* payload, std::size_t payloadLength,
                       std::uint8_t* out) noexcept {
    std::memcpy(out, SyncWord, sizeof SyncWord);
    // 254 payload bytes give 255; one more would wrap to 0.
    out[4] = static_cast<std::uint8_t>(payloadLength + 1);
    out[5] = code;
    if (payloadLength != 0) std::memcpy(out + 6, payload, payloadLength);
    out[6 + payloadLength] = FrameChecksum(out);
    return payloadLength + 7;
}

}  // namespace brimsel
