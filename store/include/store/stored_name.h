#pragma once
// The name a file is stored under on the device, in one place: made from the file's path,
// where in the path it comes from (for what the technician is told), and how messages and
// the listing show a stored name. The device keeps names of an odd length, padding an even
// one with a space; only ShownName takes that space off again.
#include <cstddef>
#include <string>
#include <vector>

namespace brimsel {

// The whole path when it has at most kWholePathLimit characters, else its file name part,
// cut to what one header can carry; always an odd number of bytes.
struct StoredName {
    std::string name;                     // code page 1251, as the header carries it
    std::vector<char32_t> outsideCp1251;  // characters of the kept name the code page lacks ('?' in `name`)
    bool cut = false;                     // the file name part was longer than a header carries
};
inline constexpr std::size_t kMaxStoredName = 241;
inline constexpr std::size_t kWholePathLimit = 200;
StoredName MakeStoredName(const std::string& utf8Path);

// Where the stored name comes from in its path: a path longer than the device keeps whole
// is stored under its last part alone, and a character the device cannot store may stand
// in the file's own name or in a folder on the way to it.
struct StoredNamePlace {
    bool lastPartOnly = false;     // the path was too long to keep: its folders are dropped
    bool outsideInFile = false;    // characters code page 1251 lacks stand in the file's name
    bool outsideInFolder = false;  // ... or in a folder the stored name keeps
    std::string shown;             // the stored name in UTF-8 without the padding space
};
StoredNamePlace PlaceOfStoredName(const std::string& utf8Path, const StoredName& stored);

// A stored name as messages show it: in UTF-8, without the padding space.
std::string ShownName(const std::string& cp1251);
// A stored name as the listing shows it: in UTF-8, as the device holds it.
std::string ListedName(const std::string& cp1251);

}  // namespace brimsel
