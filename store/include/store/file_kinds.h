#pragma once
// The kinds of file the device stores, one row a kind: the extension that names it, the type
// code its create header and directory entry carry, and whether what goes to the device is
// the file's ring block rather than the whole file. Everything that knows a kind reads it
// from here: planning an upload, the add dialog's filters, the command line's help; what the
// window calls each kind is the window's, one row a kind beside these.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brimsel {

// The file types the device knows. Directory entries and create headers carry a type as its
// 16-bit code (TypeCode); a device may report a code that is none of these, and a file of
// no kind below is stored with code 0.
enum class FileType : std::uint16_t {
    YearPlan = 0x0001,
    Intersection = 0x5A17,
    Program = 0x8000,
};
constexpr std::uint16_t TypeCode(FileType type) noexcept { return static_cast<std::uint16_t>(type); }

enum class FileKind { Module, Intersection, IntersectionSlave, YearPlan };

struct FileKindRow {
    FileKind kind;
    std::string_view extension;  // lower case, with the dot; matched in any case
    FileType type;
    bool ringBlock;  // intersection organisation files: the ring block from byte 1024 goes
};

// In the order of the add dialog's filters.
inline constexpr FileKindRow kFileKinds[] = {
    {FileKind::Module, ".vmd", FileType::Program, false},
    {FileKind::Intersection, ".x0", FileType::Intersection, true},
    {FileKind::IntersectionSlave, ".x1", FileType::Intersection, true},
    {FileKind::YearPlan, ".ypl", FileType::YearPlan, false},
};
inline constexpr std::size_t kFileKindCount = std::size(kFileKinds);

constexpr bool FileKindsInOrder() noexcept {
    for (std::size_t i = 0; i < kFileKindCount; ++i)
        if (static_cast<std::size_t>(kFileKinds[i].kind) != i) return false;
    return true;
}
static_assert(FileKindsInOrder(), "kFileKinds lists the kinds in their enum order");

constexpr const FileKindRow& RowOf(FileKind kind) noexcept { return kFileKinds[static_cast<std::size_t>(kind)]; }

// The kind a path's extension names (in any case); none for any other file.
std::optional<FileKind> KindOfPath(std::string_view utf8Path) noexcept;

}  // namespace brimsel
