// printf-style formatting into a std::string, for the link's texts; private to the link.
#pragma once

#include <cstdio>
#include <string>

namespace brimsel::detail {

// The texts formatted here are short; one that would not fit is cut, never overrun.
template <std::size_t Capacity = 512>
std::string Formatted(const char* format, auto... args) {
    char text[Capacity];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

}  // namespace brimsel::detail
