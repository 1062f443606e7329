#include "link/answers.h"

namespace brimsel {

namespace {

// The payload, if the body holds at least `fields` bytes of it.
std::optional<Bytes> Payload(Bytes body, std::size_t fields) noexcept {
    if (body.size() < 2 || body[0] == 0) return std::nullopt;  // no code byte of its own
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

std::optional<DirectoryEntryAnswer> DecodeDirectoryEntry(Bytes body) noexcept {
    const auto payload = Payload(body, 7);
    if (!payload) return std::nullopt;
    const std::size_t nameLength = (*payload)[6];
    if (payload->size() < 7 + nameLength) return std::nullopt;
    return DirectoryEntryAnswer{(*payload)[0], Word(*payload, 2), Word(*payload, 4), payload->subspan(7, nameLength)};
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
