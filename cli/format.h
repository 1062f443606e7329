#pragma once
// printf-style formatting into a std::string, for the fixed-width figures brimsel-cli
// prints (a percentage, a rate, a column of sizes).
#include <cstdio>
#include <string>

namespace brimsel::cli {

std::string Format(const char* format, auto... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

}  // namespace brimsel::cli
