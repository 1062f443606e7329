#pragma once
// Code page 1251, the single-byte code of every text the device stores. The program
// carries its own table so the conversion is the same on every platform, whatever the
// window library was built with.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimsel {

// Unicode code point of a code page 1251 byte.
char32_t Cp1251ToUnicode(std::uint8_t byte) noexcept;

// Device text to UTF-8.
std::string Cp1251ToUtf8(const std::uint8_t* data, std::size_t length);

// The code page 1251 byte of a code point, or nothing when the code page has none.
std::optional<std::uint8_t> UnicodeToCp1251(char32_t c) noexcept;

// The code points of a UTF-8 text; a malformed sequence gives U+FFFD.
std::u32string Utf8ToUnicode(std::string_view utf8);

// UTF-8 to device text; a character the code page cannot hold becomes '?', and so does a
// malformed UTF-8 sequence.
std::string Utf8ToCp1251(std::string_view utf8);

// The characters of a UTF-8 text that code page 1251 cannot hold, each once, in the order
// they first appear (U+FFFD for a malformed sequence).
std::vector<char32_t> CharactersOutsideCp1251(std::string_view utf8);

// Such characters named for a message: "中 (U+4E2D), 😀 (U+1F600)". A control character
// or U+FFFD is named by its code alone, so the message cannot drive a terminal.
std::string NameCharacters(const std::vector<char32_t>& characters);

}  // namespace brimsel
