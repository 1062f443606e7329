#pragma once
// The device's answers as the program reads them, each decoded from its frame body here
// and nowhere else. A body too short for the fields its kind carries decodes to nothing:
// the dispatcher then treats it as no answer at all, so no reader ever looks past a frame.
// The directory entry, the one answer with fields of variable length, has an encoder
// beside its decoder, and its decoder tells a frame cut short from one whose own length
// leaves no room for the fields.
//
// Field layout, counted from the payload (the frame body from byte 2 on):
//   directory count   0: number of files
//   directory entry   0: index, 1: spare, 2-3: type, 4-5: size, 6: name length m,
//                     7..7+m-1: name in code page 1251
//   free space        0-1: free bytes
//   chunk reports     0-1: address; verify reports add 2: error (0 = the chunk checked out)
// Words are little-endian.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "link/decoded.h"

namespace brimsel {

using Bytes = std::span<const std::uint8_t>;

struct DirectoryCount {
    std::uint8_t files = 0;
};

struct DirectoryEntryAnswer {
    std::uint8_t index = 0;
    std::uint16_t type = 0;
    std::uint16_t size = 0;
    Bytes name;  // code page 1251; a view into the frame, valid during the handler's call
};

struct FreeSpaceAnswer {
    std::uint16_t bytes = 0;
};

// The console's report on a programmed or verified chunk, asked for or not (EEPROM).
struct ChunkReport {
    std::uint16_t address = 0;
    std::uint8_t verifyError = 0;  // verify reports only; nonzero: the chunk differs

    // Chunk answers carry the low byte of their address, which is all that tells the
    // answer to one chunk from the answer to the chunk 256 bytes before it.
    std::uint8_t Tag() const noexcept { return static_cast<std::uint8_t>(address & 0xFF); }
};

// Each takes the whole frame body (length byte, code, payload).
std::optional<DirectoryCount> DecodeDirectoryCount(Bytes body) noexcept;
Decoded<DirectoryEntryAnswer> DecodeDirectoryEntry(Bytes body) noexcept;
std::optional<FreeSpaceAnswer> DecodeFreeSpace(Bytes body) noexcept;
// Program reports need the address; verify reports (`withError`) the error byte too.
std::optional<ChunkReport> DecodeChunkReport(Bytes body, bool withError) noexcept;

// Writes an entry's payload (7 + name bytes) to `out` and returns its size; nothing and 0
// when the name is over 255 bytes or `out` too small.
std::size_t EncodeDirectoryEntry(const DirectoryEntryAnswer& entry, std::span<std::uint8_t> out) noexcept;

}  // namespace brimsel
