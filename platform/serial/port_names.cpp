#include "platform/serial/port_names.h"

#include <cstdint>

namespace brimsel {
namespace {

bool EqualsIgnoringCase(char a, char b) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
}

// n of "COMn", or 0 when the name is anything else. Leading zeros are refused because
// Windows refuses "COM01" too, and the digit limit keeps the arithmetic from overflowing.
std::uint32_t ComPortNumber(std::string_view name) {
    constexpr std::string_view kPrefix = "COM";
    constexpr std::size_t kMaxDigits = 6;
    if (name.size() <= kPrefix.size() || name.size() > kPrefix.size() + kMaxDigits) return 0;
    for (std::size_t i = 0; i < kPrefix.size(); ++i) {
        if (!EqualsIgnoringCase(name[i], kPrefix[i])) return 0;
    }
    const std::string_view digits = name.substr(kPrefix.size());
    if (digits.front() == '0') return 0;
    std::uint32_t number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + std::uint32_t(c - '0');
    }
    return number;
}

bool IsPath(std::string_view name) {
    return name.starts_with('/') || name.starts_with("./") || name.starts_with("../");
}

// Spaces and tabs around a name: a typed "COM3 " names COM3.
std::string_view Trimmed(std::string_view name) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const auto first = name.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return name.substr(first, name.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::string SystemPortName(std::string_view typedName, PortNaming naming) {
    const std::string_view typed = Trimmed(typedName);
    if (naming == PortNaming::Windows || typed.empty()) return std::string(typed);
    if (const std::uint32_t number = ComPortNumber(typed); number != 0) {
        return "/dev/ttyS" + std::to_string(number - 1);
    }
    if (IsPath(typed)) return std::string(typed);
    return "/dev/" + std::string(typed);
}

}  // namespace brimsel
