/*
 * Turns a directory listing into the text of the window's table, one cell at a time, in the
 * language asked for. ListingCell first tells the free-memory row from the file rows, then picks
 * the text by column and hands the type column to FileTypeText. Headings and type names come from
 * constant tables, so the functions keep no state between calls and need no order.
 */
#include "window_words/listing_words.h"

#include "printed.h"
#include "store/listed_files.h"

namespace brimsel {

namespace {

constexpr SaidOf<ListingColumn> kHeadings[] = {
    {kNumberColumn, {"№№", "No."}},
    {kNameColumn, {"Название файла", "File name"}},
    {kTypeColumn, {"Тип файла", "File type"}},
    {kSizeColumn, {"Размер", "Size"}},
};
static_assert(std::size(kHeadings) == kListingColumns && SaidInOrder(kHeadings));

struct TypeWords {
    FileType type;
    Said said;
};
constexpr TypeWords kTypeWords[] = {
    {FileType::YearPlan, {"Годовой план орбиса-5 \"ВЕЛНОРА\"", "Orbis-5 year plan \"VELNORA\""}},
    {FileType::Intersection, {"Организация перекрестка ВИРТ-6", "VIRT-6 intersection organisation"}},
    {FileType::Program, {"Программа", "Program"}},
};
constexpr Said kUnknownType{"Неизвестный тип %Xh", "Unknown type %Xh"};
constexpr Said kFreeMemory{"Свободно - %ld байт", "Free - %ld bytes"};
constexpr Said kSize{"%ld б.", "%ld B"};

}  // namespace

const char* ListingHeading(int column, Language language) noexcept {
    // Checked before the cast, since SaidFor indexes the table with no bounds check of its own.
    if (column < 0 || column >= kListingColumns) return "";
    return SaidFor(kHeadings, static_cast<ListingColumn>(column), language);
}

std::string FileTypeText(std::uint16_t code, Language language) {
    // Scanned, not indexed: a row is matched by its TypeCode, so the order of the rows does not
    // matter.
    for (const TypeWords& row : kTypeWords)
        if (TypeCode(row.type) == code) return row.said.In(language);
    // A code that no row matches is shown in hex, so 0x2F without a row reads "Unknown type 2Fh".
    return words::Printed(kUnknownType.In(language), static_cast<unsigned>(code));
}

std::string ListingCell(const DirectoryListing& listing, std::size_t row, int column, Language language) {
    if (IsFreeMemoryRow(listing, row)) {
        // The free memory stands in the name column of the last row.
        if (column != kNameColumn || !listing.freeMemory) return {};
        return words::Printed(kFreeMemory.In(language), static_cast<long>(*listing.freeMemory));
    }
    const DirectoryEntry* entry = ListedFile(listing, row);
    if (entry == nullptr) return {};
    switch (column) {
        // The index counts from 0 and the table from 1, so index 0 shows as "1".
        case kNumberColumn: return std::to_string(entry->index + 1);
        case kNameColumn: return ListedName(entry->name);
        case kTypeColumn: return FileTypeText(entry->type, language);
        case kSizeColumn: return words::Printed(kSize.In(language), static_cast<long>(entry->size));
        default: return {};
    }
}

}  // namespace brimsel
