/*
 * Turns a device's listing into aligned text rows with a closing total, or into one JSON record.
 * Both forms share TypeWords and FreeBytes, so they agree on types and free memory. Names differ:
 * the text passes them through PrintableName, while JSON gets them converted from code page 1251
 * to UTF-8.
 */
#include "listing_output.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "columns.h"
#include "format.h"
#include "printable.h"
#include "link/cp1251.h"
#include "store/listed_files.h"

namespace brimsel::cli {
namespace {

std::string Utf8Name(const std::string& cp1251) {
    return Cp1251ToUtf8(reinterpret_cast<const std::uint8_t*>(cp1251.data()), cp1251.size());
}

// A listing without a free memory figure reads as 0, in text and JSON alike.
unsigned FreeBytes(const DirectoryListing& listing) { return static_cast<unsigned>(listing.freeMemory.value_or(0)); }

// A file type code as `ls` names it.
std::string TypeWords(std::uint16_t code) {
    switch (static_cast<FileType>(code)) {
        case FileType::YearPlan: return "Orbis-5 year plan";
        case FileType::Intersection: return "VIRT-6 intersection";
        case FileType::Program: return "program";
    }
    // Reached when the code matches no enumerator: an unmatched 26 reads "unknown type 1Ah".
    return Format("unknown type %Xh", static_cast<unsigned>(code));
}

}  // namespace

std::string FreeText(const DirectoryListing& listing) { return Format("%u bytes free", FreeBytes(listing)); }

std::string FilesAndFree(const DirectoryListing& listing) {
    return Format("%zu files, ", listing.entries.size()) + FreeText(listing);
}

std::string ListingText(const DirectoryListing& listing) {
    std::string out;
    std::size_t typeWidth = 0;
    // The widest type text must be known before the first row is written, so that names line up;
    // with no entries only the total line is printed.
    for (const DirectoryEntry& e : listing.entries) typeWidth = std::max(typeWidth, Columns(TypeWords(e.type)));
    for (const DirectoryEntry& e : listing.entries) {
        // Entries count from 0 and are shown from 1, here and in the JSON.
        out += Format("%3d  %6u  ", e.index + 1, static_cast<unsigned>(e.size)) + Pad(TypeWords(e.type), typeWidth) +
               "  " + PrintableName(e.name) + "\n";
    }
    return out + FilesAndFree(listing) + "\n";
}

JsonRecord ListingJson(const std::string& port, const DirectoryListing& listing) {
    std::vector<JsonRecord> files;
    for (const DirectoryEntry& e : listing.entries) {
        files.push_back(JsonRecord()
                            .Number("index", e.index + 1)
                            .String("name", Utf8Name(e.name))
                            .Number("type", static_cast<unsigned>(e.type))
                            .String("type_text", TypeWords(e.type))
                            .Number("size", e.size));
    }
    return JsonRecord().String("port", port).Array("files", files).Number("free", FreeBytes(listing));
}

}  // namespace brimsel::cli
