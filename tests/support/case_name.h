#pragma once
// A table case's description as a test name ("entry matches: head stays" becomes
// "entry_matches_head_stays"), so each case of a parameterised table reports under its
// own words.
#include <cctype>
#include <string>

namespace brimsel::testing {

inline std::string TestName(const std::string& description) {
    std::string name;
    bool gap = false;
    for (const unsigned char c : description) {
        if (std::isalnum(c)) {
            if (gap && !name.empty()) name += '_';
            name += static_cast<char>(c);
            gap = false;
        } else {
            gap = true;
        }
    }
    return name.empty() ? "unnamed" : name;
}

}  // namespace brimsel::testing
