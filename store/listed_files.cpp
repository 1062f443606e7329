#include "store/listed_files.h"

#include "link/cp1251.h"

namespace brimsel {

std::size_t ListingRows(const DirectoryListing& listing) noexcept { return listing.entries.size() + 1; }

const DirectoryEntry* ListedFile(const DirectoryListing& listing, std::size_t row) noexcept {
    if (row >= listing.entries.size() || !listing.entries[row].received) return nullptr;
    return &listing.entries[row];
}

std::string ListedName(const std::string& cp1251) {
    return Cp1251ToUtf8(reinterpret_cast<const std::uint8_t*>(cp1251.data()), cp1251.size());
}

std::string ShownName(const std::string& cp1251) {
    std::string name = ListedName(cp1251);
    if (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

}  // namespace brimsel
