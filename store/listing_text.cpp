/*
 * Turns a directory listing into table text, one cell at a time. ListingCell first settles whether
 * the row is the free-memory row, then finds the entry through ListedFile and formats the field
 * its column asks for. Stored names pass from code page 1251 to UTF-8 on the way. A row or column
 * with nothing to show gives empty text.
 */
#include "store/listing_text.h"

#include <cstdio>

#include "link/cp1251.h"

namespace brimsel {

namespace {

// The format must take exactly one long; text past 63 bytes would be cut.
std::string Decimal(long value, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

const char* ListingHeading(int column) noexcept {
    switch (column) {
        case kNumberColumn: return "№№";
        case kNameColumn: return "Название файла";
        case kTypeColumn: return "Тип файла";
        case kSizeColumn: return "Размер";
        default: return "";
    }
}

std::string FileTypeName(std::uint16_t code) {
    switch (static_cast<FileType>(code)) {
        case FileType::YearPlan: return "Годовой план орбиса-5 \"ВЕЛНОРА\"";
        case FileType::Intersection: return "Организация перекрестка ВИРТ-6";
        case FileType::Program: return "Программа";
        default: break;
    }
    // A 16-bit code needs at most four hex digits, so the text fits; 0x1F ends it as 1Fh.
    char text[48];
    std::snprintf(text, sizeof text, "Неизвестный тип %Xh", static_cast<unsigned>(code));
    return text;
}

std::size_t ListingRows(const DirectoryListing& listing) noexcept { return listing.entries.size() + 1; }

const DirectoryEntry* ListedFile(const DirectoryListing& listing, std::size_t row) noexcept {
    if (row >= listing.entries.size() || !listing.entries[row].received) return nullptr;
    return &listing.entries[row];
}

std::string ShownName(const std::string& cp1251) {
    std::string name = Cp1251ToUtf8(reinterpret_cast<const std::uint8_t*>(cp1251.data()), cp1251.size());
    // One space goes at most, so any further trailing spaces stay as part of the name.
    if (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

std::string ListingCell(const DirectoryListing& listing, std::size_t row, int column) {
    // This row has to be caught before the lookup, which answers null for it just as for an entry
    // still to come.
    if (row == listing.entries.size()) {
        // The free memory stands in the name column of the last row.
        if (column != kNameColumn || !listing.freeMemory) return {};
        return Decimal(*listing.freeMemory, "Свободно - %ld байт");
    }
    const DirectoryEntry* entry = ListedFile(listing, row);
    if (entry == nullptr) return {};
    switch (column) {
        // Entries count from 0, the shown numbers from 1.
        case kNumberColumn: return Decimal(entry->index + 1, "%ld");
        case kNameColumn: return Cp1251ToUtf8(reinterpret_cast<const std::uint8_t*>(entry->name.data()), entry->name.size());
        case kTypeColumn: return FileTypeName(entry->type);
        case kSizeColumn: return Decimal(entry->size, "%ld б.");
        default: return {};
    }
}

}  // namespace brimsel
