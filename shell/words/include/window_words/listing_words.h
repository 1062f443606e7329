#pragma once
// The listing as the window shows it: a table of four columns with a row per announced
// file (blank until its entry has come) and, last, the free-memory row (UTF-8).
#include <cstddef>
#include <cstdint>
#include <string>

#include "store/directory_listing.h"
#include "window_words/language.h"

namespace brimsel {

enum ListingColumn { kNumberColumn, kNameColumn, kTypeColumn, kSizeColumn, kListingColumns };

// "№№", "Название файла", "Тип файла", "Размер".
const char* ListingHeading(int column, Language language = Language::Russian) noexcept;

// The text for a file type code.
std::string FileTypeText(std::uint16_t code, Language language = Language::Russian);

// The text of one cell below the headings; empty outside the table.
std::string ListingCell(const DirectoryListing& listing, std::size_t row, int column,
                        Language language = Language::Russian);

}  // namespace brimsel
