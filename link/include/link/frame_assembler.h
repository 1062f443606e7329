#pragma once
// Turns the bytes of the line into frame bodies. Bytes come in chunks of any size, cut at
// any place, with noise between frames; they collect in one fixed buffer, and each
// complete frame with a valid checksum comes out as a view into that buffer, in order of
// arrival. Nothing is allocated and nothing is known of what the frames mean.
//
// The steps are ScanFrame's (frame_scan.h): "need more bytes" and "bad bytes" are kept
// apart, and a frame that fails its checksum costs one byte, so a real frame that begins
// inside a damaged one is still found. The link takes only the frames (Next); the wire
// trace takes every step (Step), to show the noise and the damaged frames too.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/frame_scan.h"

namespace brimsel {

class FrameAssembler {
public:
    static constexpr std::size_t kCapacity = 4096;

    // Takes as many of the bytes as there is room for; returns how many it took. After
    // Next() has given nothing, at most one incomplete frame (260 bytes) is held, so a
    // chunk of up to 3836 bytes is always taken whole.
    std::size_t Append(const std::uint8_t* data, std::size_t n) noexcept;

    // The body (length byte, code, payload) of the next complete, valid frame, or an empty
    // view when more bytes are needed. The view stays valid until the next call of any
    // member.
    std::span<const std::uint8_t> Next() noexcept;

    // The next step over the bytes held, consumed as it says; its view stays valid until
    // the next call of any member.
    ScanStep Step() noexcept;

    // Drops every byte held: bytes of an earlier connection mean nothing to the next.
    void Clear() noexcept;

    // Bytes held and not yet consumed: the start of a frame, or fewer than seven bytes.
    std::span<const std::uint8_t> Held() const noexcept;

private:
    void Compact() noexcept;

    std::array<std::uint8_t, kCapacity> buffer_{};
    std::size_t scan_ = 0;  // next byte to examine
    std::size_t fill_ = 0;  // bytes in the buffer
};

}  // namespace brimsel
