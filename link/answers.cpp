/*
 * Turns received frame bodies into typed answers and writes a directory entry back as payload
 * bytes. In a body, byte 0 counts the code byte plus the payload, byte 1 is the code and the
 * payload starts at byte 2; two-byte values come low byte first. The simple decoders share one
 * length check and give nullopt on a short payload, while the entry decoder also tells a frame
 * still arriving from one that can never hold its fields.
 */
#include "link/answers.h"

#include <algorithm>
#include <cstring>

namespace brimsel {

namespace {

constexpr std::size_t kEntryFields = 7;  // index, spare, type, size, name length

// The payload, if the body holds at least `fields` bytes of it.
std::optional<Bytes> Payload(Bytes body, std::size_t fields) noexcept {
    if (body.size() < 2 || body[0] == 0) return std::nullopt;  // no code byte of its own
    // The declared length is cut to the bytes at hand: with body[0] = 4 and six bytes in all, the
    // payload is bytes 2 to 4 and byte 5 stays out.
    const Bytes payload = body.subspan(2, std::min<std::size_t>(body[0] - 1u, body.size() - 2));
    if (payload.size() < fields) return std::nullopt;
    return payload;
}

std::uint16_t Word(Bytes payload, std::size_t offset) noexcept {
    return static_cast<std::uint16_t>(payload[offset] | (payload[offset + 1] << 8));
}

}  // namespace

std::optional<DirectoryCount> DecodeDirectoryCount(Bytes body) noexcept {
    const auto payload = Payload(body, 1);
    if (!payload) return std::nullopt;
    return DirectoryCount{(*payload)[0]};
}

Decoded<DirectoryEntryAnswer> DecodeDirectoryEntry(Bytes body) noexcept {
    using Result = Decoded<DirectoryEntryAnswer>;
    if (body.empty()) return Result::NeedMore();
    if (body[0] == 0) return Result::Bad();  // no code byte of its own
    const std::size_t payloadLength = body[0] - 1u;
    const std::size_t at = std::min<std::size_t>(2, body.size());
    const Bytes payload = body.subspan(at, std::min(payloadLength, body.size() - at));
    // Fields beyond the frame's own length can never come; fields beyond the bytes at hand still may.
    const auto missing = [&](std::size_t fields) {
        return fields > payloadLength ? DecodeStatus::Bad : fields > payload.size() ? DecodeStatus::NeedMore : DecodeStatus::Ok;
    };
    // With body[0] = 10 the payload is 9 bytes, so 4 at hand give NeedMore; body[0] = 5 promises
    // only 4 and is Bad at once. Only after this check may payload[6] be read.
    if (const DecodeStatus status = missing(kEntryFields); status != DecodeStatus::Ok) return {status};
    const std::size_t nameLength = payload[6];
    if (const DecodeStatus status = missing(kEntryFields + nameLength); status != DecodeStatus::Ok) return {status};
    return Result::Of({payload[0], Word(payload, 2), Word(payload, 4), payload.subspan(kEntryFields, nameLength)},
                      2 + kEntryFields + nameLength);
}

std::size_t EncodeDirectoryEntry(const DirectoryEntryAnswer& entry, std::span<std::uint8_t> out) noexcept {
    const std::size_t m = entry.name.size();
    // The name length must fit one byte. A success returns at least 7, so 0 can only mean refusal.
    if (m > 0xFF || out.size() < kEntryFields + m) return 0;
    out[0] = entry.index;
    out[1] = 0;
    out[2] = static_cast<std::uint8_t>(entry.type & 0xFF);
    out[3] = static_cast<std::uint8_t>(entry.type >> 8);
    out[4] = static_cast<std::uint8_t>(entry.size & 0xFF);
    out[5] = static_cast<std::uint8_t>(entry.size >> 8);
    out[6] = static_cast<std::uint8_t>(m);
    if (m != 0) std::memcpy(out.data() + kEntryFields, entry.name.data(), m);
    return kEntryFields + m;
}

std::optional<FreeSpaceAnswer> DecodeFreeSpace(Bytes body) noexcept {
    const auto payload = Payload(body, 2);
    if (!payload) return std::nullopt;
    return FreeSpaceAnswer{Word(*payload, 0)};
}

std::optional<ChunkReport> DecodeChunkReport(Bytes body, bool withError) noexcept {
    const auto payload = Payload(body, withError ? 3 : 2);
    if (!payload) return std::nullopt;
    return ChunkReport{Word(*payload, 0), withError ? (*payload)[2] : std::uint8_t{0}};
}

}  // namespace brimsel
