// Planning an upload: the file type by extension, the stored name, the create-file header
// (type, block length, name length, name, data length) and the data it announces.
#include "store/upload_plan.h"

#include <algorithm>

#include "link/cp1251.h"
#include "link/requests.h"
#include "store/listed_files.h"

namespace brimsel {

namespace {

constexpr std::size_t kRingStart = 1024;
constexpr std::size_t kRingCountOffset = 1029;
constexpr std::size_t kMinRingFile = 1031;
constexpr std::size_t kWholePathLimit = 200;
// A header of 7 + m bytes travels in one frame of L = h + 1 <= 250, and m is odd.
static_assert(7 + kMaxStoredName + 1 <= 250 && kMaxStoredName % 2 == 1);

bool IsSeparator(char32_t c) { return c == '\\' || c == ':' || c == '/'; }

std::uint16_t TypeFor(const std::string& path, bool& ring) {
    ring = false;
    const auto dot = path.rfind('.');
    if (dot == std::string::npos) return 0;
    if (std::any_of(path.begin() + static_cast<std::ptrdiff_t>(dot), path.end(), IsSeparator))
        return 0;
    std::string extension = path.substr(dot);
    for (char& c : extension)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (extension == ".VMD") return TypeCode(FileType::Program);
    if (extension == ".X0" || extension == ".X1") {
        ring = true;
        return TypeCode(FileType::Intersection);
    }
    if (extension == ".YPL") return TypeCode(FileType::YearPlan);
    return 0;
}

// The ring block's length, at bytes 1029-1030 of a file of at least kMinRingFile bytes.
std::size_t RingCount(const std::vector<std::uint8_t>& file) {
    return file[kRingCountOffset] | (file[kRingCountOffset + 1] << 8);
}

}  // namespace

StoredName MakeStoredName(const std::string& utf8Path) {
    StoredName stored;
    // Code page 1251 has one byte a character, so the limits count characters.
    std::u32string characters = Utf8ToUnicode(utf8Path);
    if (characters.size() > kWholePathLimit) {
        const auto cut = std::find_if(characters.rbegin(), characters.rend(), IsSeparator);
        characters = std::u32string(cut.base(), characters.end());
        if (characters.size() > kMaxStoredName) {
            characters.resize(kMaxStoredName);
            stored.cut = true;
        }
    }
    for (const char32_t c : characters) {
        const auto byte = UnicodeToCp1251(c);
        if (!byte && std::find(stored.outsideCp1251.begin(), stored.outsideCp1251.end(), c) == stored.outsideCp1251.end())
            stored.outsideCp1251.push_back(c);
        stored.name.push_back(static_cast<char>(byte.value_or('?')));
    }
    if (stored.name.size() % 2 == 0) stored.name.push_back(' ');
    return stored;
}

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
