#pragma once
// How the program finds frames in the bytes it received: one step at a time over the bytes
// held, each step a value that says what the next bytes are. The receive path
// (FrameAssembler), the wire trace and every reader of frames take their steps from here,
// so what the trace shows is what the program made of the line.
//
// The rule, the same for any chunking of the bytes:
//   - Nothing is examined before seven bytes are held (a sync word, L, and a code or a
//     checksum); fewer is "need more", whatever they are.
//   - Bytes that cannot start a sync word are skipped, in one step up to the next 5C but
//     never into the last six bytes held, which stay for the next chunk.
//   - A sync word is a frame once its L + 6 bytes are held and its checksum holds; a frame
//     is consumed whole, so sync bytes in its payload are never taken for a frame. L = 0 is
//     a frame of six bytes whose checksum stands where the code would: its body carries no
//     code, and readers ignore it.
//   - A sync word whose checksum fails costs one byte only, so a real frame that begins
//     inside the bad one is still found.
// Nothing is allocated; every view points into the bytes given.
#include <cstddef>
#include <cstdint>
#include <span>

namespace brimsel {

struct ScanStep {
    enum class Kind : std::uint8_t {
        NeedMore,     // nothing to consume until more bytes arrive
        Frame,        // `bytes` is a whole valid frame, sync word to checksum
        Skipped,      // `bytes` cannot start a frame
        BadChecksum,  // `bytes` is a whole frame that fails its checksum; one byte is consumed
    };
    Kind kind = Kind::NeedMore;
    std::span<const std::uint8_t> bytes;
    std::size_t consumed = 0;  // bytes to drop before the next step

    // The frame body (length byte, code, payload) of a Frame or a BadChecksum.
    std::span<const std::uint8_t> Body() const noexcept { return bytes.subspan(4, bytes.size() - 5); }
};

// The next step over `held`, the bytes not yet consumed in order of arrival.
ScanStep ScanFrame(std::span<const std::uint8_t> held) noexcept;

// True when `bytes` are exactly one whole valid frame, as the program sends them.
bool IsWholeFrame(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace brimsel
