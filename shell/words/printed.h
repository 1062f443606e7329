#pragma once
// printf-style formatting of the window's texts; private to them.
#include <cstdio>
#include <string>

namespace brimsel::words {

// The texts formatted here are short; one that would not fit is cut, never overrun.
template <class... Args>
std::string Printed(const char* format, Args... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// The text with its one "%s" replaced by `value`: a name is never read as a format.
inline std::string Filled(const std::string& text, const std::string& value) {
    const std::size_t at = text.find("%s");
    if (at == std::string::npos) return text;
    return text.substr(0, at) + value + text.substr(at + 2);
}

inline std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace brimsel::words
