// Planning an upload: the file type by extension, the create-file header
// (type, block length, name length, name, data length) and the data it announces.
#include "store/upload_plan.h"

#include <algorithm>

#include "link/cp1251.h"
#include "link/requests.h"
#include "store/file_kinds.h"

namespace brimsel {

namespace {

constexpr std::size_t kRingStart = 1024;
constexpr std::size_t kRingCountOffset = 1029;
constexpr std::size_t kMinRingFile = 1031;
// A header of 7 + m bytes travels in one frame of L = h + 1 <= 250, and m is odd.
static_assert(7 + kMaxStoredName + 1 <= 250 && kMaxStoredName % 2 == 1);

// The type code and whether the ring block goes, by the path's extension.
std::uint16_t TypeFor(const std::string& path, bool& ring) {
    const std::optional<FileKind> kind = KindOfPath(path);
    ring = kind && RowOf(*kind).ringBlock;
    return kind ? TypeCode(RowOf(*kind).type) : 0;
}

// The ring block's length, at bytes 1029-1030 of a file of at least kMinRingFile bytes.
std::size_t RingCount(const std::vector<std::uint8_t>& file) {
    return file[kRingCountOffset] | (file[kRingCountOffset + 1] << 8);
}

}  // namespace

std::vector<std::uint8_t> ExtractRingData(const std::vector<std::uint8_t>& file) {
    const std::size_t count = RingCount(file);
    std::vector<std::uint8_t> block;
    block.reserve(count);
    std::size_t position = kRingStart;
    for (std::size_t i = 0; i < count; ++i) {
        block.push_back(file[position]);
        position = position + 1 == file.size() ? 0 : position + 1;
    }
    return block;
}

bool NothingToStore(const std::string& path, const std::vector<std::uint8_t>& content) {
    if (content.empty()) return true;
    bool ring = false;
    TypeFor(path, ring);
    // A ring file too short to describe its block is refused as malformed, not as empty.
    return ring && content.size() >= kMinRingFile && RingCount(content) == 0;
}

bool PlanUpload(const std::string& path, std::vector<std::uint8_t> content, UploadPlan& plan) {
    bool ring = false;
    plan.type = TypeFor(path, ring);
    if (ring) {
        if (content.size() < kMinRingFile) return false;
        plan.data = ExtractRingData(content);
    } else {
        plan.data = std::move(content);
    }
    const std::string name = MakeStoredName(path).name;
    // A file over 65535 bytes goes no further than the free-memory check; until then its
    // header carries the data length as its word holds it.
    const auto request = CreateFileRequest::For(
        plan.type, {reinterpret_cast<const std::uint8_t*>(name.data()), name.size()},
        static_cast<std::uint16_t>(plan.data.size() & 0xFFFF));
    plan.header.assign(CreateFileSize(name.size()), 0);
    EncodeCreateFile(request, plan.header);
    return true;
}

}  // namespace brimsel
