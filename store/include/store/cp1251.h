#pragma once
// Code page 1251, the single-byte code of every text the device stores. The program
// carries its own table so the conversion is the same on every platform, whatever the
// window library was built with.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brimsel {

// Unicode code point of a code page 1251 byte.
char32_t Cp1251ToUnicode(std::uint8_t byte) noexcept;

// Device text to UTF-8.
std::string Cp1251ToUtf8(const std::uint8_t* data, std::size_t length);

// UTF-8 to device text; a character the code page cannot hold becomes '?', and so does a
// malformed UTF-8 sequence.
std::string Utf8ToCp1251(std::string_view utf8);

}  // namespace brimsel
