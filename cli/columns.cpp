/*
 * Measures UTF-8 text by counting the bytes that start a character, and pads by that count.
 */
#include "columns.h"

#include <algorithm>

namespace brimsel::cli {

// Continuation bytes (10xxxxxx) start no character.
std::size_t Columns(const std::string& utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string Pad(const std::string& utf8, std::size_t width) {
    const std::size_t n = Columns(utf8);
    // The test comes first because width - n is unsigned and would wrap.
    return n >= width ? utf8 : utf8 + std::string(width - n, ' ');
}

}  // namespace brimsel::cli
