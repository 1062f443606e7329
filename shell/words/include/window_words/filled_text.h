#pragma once
// Filling a text's places (%1, %2, %3) with names, numbers and reasons. The window's texts
// with a place are written with these, so a language may put them in its own order.
#include <cstddef>
#include <string>

namespace brimsel {

// The text with %1, %2 and %3 replaced in one pass, so a path holding "%2" stays as it is.
inline std::string Filled(const std::string& text, const std::string& one, const std::string& two = {},
                          const std::string& three = {}) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '3') {
            const char which = text[++i];
            out += which == '1' ? one : which == '2' ? two : three;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace brimsel
