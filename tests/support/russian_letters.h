#pragma once
// Whether a text holds a Russian letter, for the checks that the English window says
// nothing in Russian.
#include <string>

namespace brimsel::testing {

// Cyrillic letters in UTF-8: U+0400 to U+04FF.
inline bool HasRussianLetter(const std::string& utf8) {
    for (std::size_t i = 0; i + 1 < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const auto next = static_cast<unsigned char>(utf8[i + 1]);
        if (lead >= 0xD0 && lead <= 0xD3 && next >= 0x80 && next <= 0xBF) return true;
    }
    return false;
}

}  // namespace brimsel::testing
