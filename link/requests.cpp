/*
 * Turns create-file requests and data chunks into command payloads and back. Words travel low byte
 * first, and each variable part follows a one-byte count. The encoders return the bytes written,
 * or 0 without touching the output when the item does not fit. The decoders take an item from the
 * front of a payload, tell an incomplete one from a bad one, and hand back views into the caller's
 * bytes, which must outlive the result.
 */
#include "link/requests.h"

#include <cstring>

#include "link/wire_frame.h"

namespace brimsel {

namespace {

// 0x1234 is stored as 34 12; bits above the sixteenth are dropped.
void PutWord(std::uint8_t* out, unsigned value) noexcept {
    out[0] = static_cast<std::uint8_t>(value & 0xFF);
    out[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

std::uint16_t Word(const std::uint8_t* p) noexcept { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

std::size_t EncodeCreateFile(const CreateFileRequest& request, std::span<std::uint8_t> out) noexcept {
    const std::size_t m = request.name.size();
    const std::size_t size = CreateFileSize(m);
    // The name's length must fit the single byte at offset 4.
    if (m > 0xFF || out.size() < size) return 0;
    std::uint8_t* p = out.data();
    PutWord(p, request.type);
    PutWord(p + 2, request.blockLength);
    p[4] = static_cast<std::uint8_t>(m);
    if (m != 0) std::memcpy(p + 5, request.name.data(), m);
    PutWord(p + 5 + m, request.dataLength);
    return size;
}

Decoded<CreateFileRequest> DecodeCreateFile(std::span<const std::uint8_t> payload) noexcept {
    // Five bytes reach through the name length, without which the full size is unknown. A 3-byte
    // name then occupies offsets 5 to 7 and the data length starts at 8.
    if (payload.size() < 5) return Decoded<CreateFileRequest>::NeedMore();
    const std::size_t m = payload[4];
    const std::size_t size = CreateFileSize(m);
    if (payload.size() < size) return Decoded<CreateFileRequest>::NeedMore();
    const CreateFileRequest request{Word(payload.data()), Word(payload.data() + 2), payload.subspan(5, m),
                                    Word(payload.data() + 5 + m)};
    return Decoded<CreateFileRequest>::Of(request, size);
}

std::size_t EncodeDataChunk(const DataChunk& chunk, std::span<std::uint8_t> out) noexcept {
    const std::size_t k = chunk.data.size();
    if (k == 0 || k > kChunkSize || out.size() < kDataChunkHeader + k) return 0;
    PutWord(out.data(), chunk.address);
    out[2] = static_cast<std::uint8_t>(k);
    std::memcpy(out.data() + kDataChunkHeader, chunk.data.data(), k);
    return kDataChunkHeader + k;
}

Decoded<DataChunk> DecodeDataChunk(std::span<const std::uint8_t> payload) noexcept {
    if (payload.size() < kDataChunkHeader) return Decoded<DataChunk>::NeedMore();
    const std::size_t k = payload[2];
    // Judged before asking for more bytes, since no further input can mend a count of 0 or above
    // 32.
    if (k == 0 || k > kChunkSize) return Decoded<DataChunk>::Bad();
    if (payload.size() < kDataChunkHeader + k) return Decoded<DataChunk>::NeedMore();
    return Decoded<DataChunk>::Of({Word(payload.data()), payload.subspan(kDataChunkHeader, k)}, kDataChunkHeader + k);
}

}  // namespace brimsel
