#include "store/stored_name.h"

#include <algorithm>

#include "link/cp1251.h"

namespace brimsel {

namespace {

// What separates a path's folders, on either system, and a drive from the rest.
bool IsSeparator(char32_t c) { return c == '\\' || c == ':' || c == '/'; }

// The padding the device adds to a name of even length.
std::string WithoutPadding(std::string name) {
    if (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

}  // namespace

StoredName MakeStoredName(const std::string& utf8Path) {
    StoredName stored;
    // Code page 1251 has one byte a character, so the limits count characters.
    std::u32string characters = Utf8ToUnicode(utf8Path);
    if (characters.size() > kWholePathLimit) {
        const auto cut = std::find_if(characters.rbegin(), characters.rend(), IsSeparator);
        characters = std::u32string(cut.base(), characters.end());
        if (characters.size() > kMaxStoredName) {
            characters.resize(kMaxStoredName);
            stored.cut = true;
        }
    }
    for (const char32_t c : characters) {
        const auto byte = UnicodeToCp1251(c);
        if (!byte && std::find(stored.outsideCp1251.begin(), stored.outsideCp1251.end(), c) == stored.outsideCp1251.end())
            stored.outsideCp1251.push_back(c);
        stored.name.push_back(static_cast<char>(byte.value_or('?')));
    }
    if (stored.name.size() % 2 == 0) stored.name.push_back(' ');
    return stored;
}

StoredNamePlace PlaceOfStoredName(const std::string& utf8Path, const StoredName& stored) {
    StoredNamePlace place;
    const std::u32string characters = Utf8ToUnicode(utf8Path);
    // The stored name is the whole path padded to an odd length, or shorter than the path.
    place.lastPartOnly = !stored.cut && stored.name.size() < characters.size();
    const auto fileStart = std::find_if(characters.rbegin(), characters.rend(), IsSeparator).base();
    const auto outside = [&](char32_t c) {
        return std::find(stored.outsideCp1251.begin(), stored.outsideCp1251.end(), c) != stored.outsideCp1251.end();
    };
    place.outsideInFile = std::any_of(fileStart, characters.end(), outside);
    place.outsideInFolder = !place.lastPartOnly && !stored.cut && std::any_of(characters.begin(), fileStart, outside);
    const std::size_t kept = stored.cut           ? kMaxStoredName
                             : place.lastPartOnly ? static_cast<std::size_t>(characters.end() - fileStart)
                                                  : characters.size();
    // Counted in characters of the path, the kept part leaves the padding out.
    place.shown = ListedName(stored.name.substr(0, std::min(kept, stored.name.size())));
    return place;
}

std::string ListedName(const std::string& cp1251) {
    return Cp1251ToUtf8(reinterpret_cast<const std::uint8_t*>(cp1251.data()), cp1251.size());
}

std::string ShownName(const std::string& cp1251) { return WithoutPadding(ListedName(cp1251)); }

}  // namespace brimsel
