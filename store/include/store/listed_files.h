#pragma once
// The listing's rows as the window and the command line read them: a row per announced
// file (blank until its entry has come) and, last, the free-memory row. What each row says
// is theirs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "store/directory_listing.h"
#include "store/file_kinds.h"
#include "store/stored_name.h"

namespace brimsel {

// Rows below the headings: the entries, then the free-memory row.
std::size_t ListingRows(const DirectoryListing& listing) noexcept;
// The row that lists a file: the file's entry, or null for the free-memory row, a file
// whose entry has not come yet, or a row beyond the table.
const DirectoryEntry* ListedFile(const DirectoryListing& listing, std::size_t row) noexcept;
// Whether the row is the free-memory row.
constexpr bool IsFreeMemoryRow(const DirectoryListing& listing, std::size_t row) noexcept {
    return row == listing.entries.size();
}

}  // namespace brimsel
