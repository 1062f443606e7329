/*
 * Table rows map straight onto entry indexes.
 */
#include "store/listed_files.h"

namespace brimsel {

std::size_t ListingRows(const DirectoryListing& listing) noexcept { return listing.entries.size() + 1; }

const DirectoryEntry* ListedFile(const DirectoryListing& listing, std::size_t row) noexcept {
    // The bounds test must come first: the free-memory row's number equals the entry count and
    // indexes nothing.
    if (row >= listing.entries.size() || !listing.entries[row].received) return nullptr;
    return &listing.entries[row];
}

}  // namespace brimsel
