#pragma once
// Where the name a file is stored under comes from in its path, for what the technician is
// told: a path longer than the device keeps whole is stored under its last part alone, and
// a character the device cannot store may stand in the file's own name or in a folder on
// the way to it (the whole path is the stored name while it is short enough).
#include <algorithm>
#include <string>

#include "link/cp1251.h"
#include "store/upload_plan.h"

namespace brimsel {

struct StoredNamePlace {
    bool lastPartOnly = false;  // the path was too long to keep: its folders are dropped
    bool outsideInFile = false;  // characters code page 1251 lacks stand in the file's name
    bool outsideInFolder = false;  // ... or in a folder the stored name keeps
    std::string shown;  // the stored name in UTF-8 without the space that pads it to an odd length
};

inline StoredNamePlace PlaceOfStoredName(const std::string& utf8Path, const StoredName& stored) {
    StoredNamePlace place;
    const std::u32string characters = Utf8ToUnicode(utf8Path);
    // The stored name is the whole path padded to an odd length, or shorter than the path.
    place.lastPartOnly = !stored.cut && stored.name.size() < characters.size();
    const auto separator = std::find_if(characters.rbegin(), characters.rend(),
                                        [](char32_t c) { return c == '\\' || c == ':' || c == '/'; });
    const auto fileStart = separator.base();
    const auto outside = [&](char32_t c) {
        return std::find(stored.outsideCp1251.begin(), stored.outsideCp1251.end(), c) != stored.outsideCp1251.end();
    };
    place.outsideInFile = std::any_of(fileStart, characters.end(), outside);
    place.outsideInFolder = !place.lastPartOnly && !stored.cut && std::any_of(characters.begin(), fileStart, outside);
    const std::size_t kept = stored.cut           ? kMaxStoredName
                             : place.lastPartOnly ? static_cast<std::size_t>(characters.end() - fileStart)
                                                  : characters.size();
    const std::size_t shownBytes = std::min(kept, stored.name.size());
    place.shown = Cp1251ToUtf8(reinterpret_cast<const std::uint8_t*>(stored.name.data()), shownBytes);
    return place;
}

}  // namespace brimsel
