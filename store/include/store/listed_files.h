#pragma once
// The listing's rows as the window and the command line read them: a row per announced
// file (blank until its entry has come) and, last, the free-memory row; and a stored name
// as messages show it. What each row says is theirs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "store/directory_listing.h"

namespace brimsel {

// The file types the device knows. Directory entries and create headers carry a type as its
// 16-bit code (TypeCode); a device may report a code that is none of these.
enum class FileType : std::uint16_t {
    YearPlan = 0x0001,
    Intersection = 0x5A17,
    Program = 0x8000,
};
constexpr std::uint16_t TypeCode(FileType type) noexcept { return static_cast<std::uint16_t>(type); }

// Rows below the headings: the entries, then the free-memory row.
std::size_t ListingRows(const DirectoryListing& listing) noexcept;
// The row that lists a file: the file's entry, or null for the free-memory row, a file
// whose entry has not come yet, or a row beyond the table.
const DirectoryEntry* ListedFile(const DirectoryListing& listing, std::size_t row) noexcept;
// Whether the row is the free-memory row.
constexpr bool IsFreeMemoryRow(const DirectoryListing& listing, std::size_t row) noexcept {
    return row == listing.entries.size();
}
// A stored name as messages show it: in UTF-8, without the space the device pads a name of
// even length with.
std::string ShownName(const std::string& cp1251);
// A stored name as the listing shows it: in UTF-8, as the device holds it.
std::string ListedName(const std::string& cp1251);

}  // namespace brimsel
