#pragma once
// The program's requests that carry fields, each encoded and decoded here and nowhere
// else: the features queue what the encoder writes, and the wire trace reads what they
// sent through the decoder. Both work on the payload, the frame body from byte 2 on, as
// the command queue holds it. Requests of one index byte (entry request, delete) or none
// need no pair.
//
// Field layout, counted from the payload; words are little-endian:
//   create file (21)       0-1: type, 2-3: block length h + d (h = 7 + m, the header's
//                          own length), 4: name length m, 5..5+m-1: name in code page
//                          1251, 5+m..6+m: data length d
//   data chunk (1, 2, 22)  0-1: address, 2: count k (1 to 32), 3..3+k-1: the data
//     A program or verify chunk's address is its place in the image, and it always
//     carries 32 bytes; a file data chunk's is its place in the file's block, counted
//     from the header's first byte.
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/decoded.h"

namespace brimsel {

// The payload size of a create-file request with a name of `nameLength` bytes: its h.
constexpr std::size_t CreateFileSize(std::size_t nameLength) noexcept { return 7 + nameLength; }

struct CreateFileRequest {
    std::uint16_t type = 0;
    std::uint16_t blockLength = 0;       // h + d, as sent or read
    std::span<const std::uint8_t> name;  // code page 1251
    std::uint16_t dataLength = 0;

    // The request for a block of `dataLength` bytes: its block length h + d, modulo 65536
    // as its word holds it.
    static CreateFileRequest For(std::uint16_t type, std::span<const std::uint8_t> name,
                                 std::uint16_t dataLength) noexcept {
        return {type, static_cast<std::uint16_t>((CreateFileSize(name.size()) + dataLength) & 0xFFFF), name,
                dataLength};
    }
};

struct DataChunk {
    std::uint16_t address = 0;
    std::span<const std::uint8_t> data;  // 1 to kChunkSize bytes
};

inline constexpr std::size_t kDataChunkHeader = 3;

// Each encoder writes the payload to `out` and returns its size, or writes nothing and
// returns 0 when the fields have no encoding (a name over 255 bytes, a chunk of no data or
// of more than 32 bytes) or `out` is too small.
std::size_t EncodeCreateFile(const CreateFileRequest& request, std::span<std::uint8_t> out) noexcept;
std::size_t EncodeDataChunk(const DataChunk& chunk, std::span<std::uint8_t> out) noexcept;

// Views point into `payload`. A chunk whose count is 0 or over 32 is bad. A create request
// is read as it stands, its block length too: whether that is h + d is the device's to
// judge, and the trace shows both.
Decoded<CreateFileRequest> DecodeCreateFile(std::span<const std::uint8_t> payload) noexcept;
Decoded<DataChunk> DecodeDataChunk(std::span<const std::uint8_t> payload) noexcept;

}  // namespace brimsel
