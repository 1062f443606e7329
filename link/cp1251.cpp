/*
 * Converts text between Windows-1251 bytes, Unicode code points and UTF-8, and lists the
 * characters the code page cannot hold. One table of the upper 128 bytes serves both directions:
 * indexed by byte on the way to Unicode, searched by value on the way back. UTF-8 input is first
 * decoded to code points, with U+FFFD for malformed sequences; as the table has no U+FFFD, these
 * count as outside the code page.
 */
#include "link/cp1251.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace brimsel {

namespace {

// 0x80 to 0xFF. 0x98 has no character in the code page; it maps to the C1 control of the
// same value, as ICU does, so that every byte survives a round trip.
constexpr char16_t kHigh[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // U+0410 gives 0xC0 | 0x10 = 0xD0, then 0x80 | 0x10 = 0x90.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // U+2116 takes this branch and becomes E2 84 96.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at `i`; returns U+FFFD for a malformed one and advances `i`.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    // The caller must pass i < s.size(). The lead byte is consumed whatever it is, so a loop over
    // the text moves on even through malformed input.
    const auto lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0x80) return lead;
    int extra = 0;
    char32_t c = 0;
    if ((lead & 0xE0) == 0xC0) { extra = 1; c = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; c = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; c = lead & 0x07; }
    else return 0xFFFD;
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks a sequence is not consumed, so it is decoded next as a lead of its
        // own: E2 41 gives U+FFFD and then 'A', and no good character is lost after a cut one.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return c;
}

}  // namespace

char32_t Cp1251ToUnicode(std::uint8_t byte) noexcept {
    return byte < 0x80 ? byte : kHigh[byte - 0x80];
}

std::string Cp1251ToUtf8(const std::uint8_t* data, std::size_t length) {
    std::string out;
    // Two bytes per character is an estimate; those at U+0800 and above, such as U+20AC, need
    // three, and the string then grows.
    out.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) AppendUtf8(out, Cp1251ToUnicode(data[i]));
    return out;
}

std::optional<std::uint8_t> UnicodeToCp1251(char32_t c) noexcept {
    if (c < 0x80) return static_cast<std::uint8_t>(c);
    // 128 entries: a linear search per character is cheap for file names.
    for (int b = 0; b < 128; ++b)
        if (kHigh[b] == c) return static_cast<std::uint8_t>(0x80 + b);
    return std::nullopt;
}

std::u32string Utf8ToUnicode(std::string_view utf8) {
    std::u32string out;
    // Each code point uses up at least one byte, so this is an upper bound.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) out.push_back(NextCodePoint(utf8, i));
    return out;
}

std::string Utf8ToCp1251(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    // Gives one byte per code point. A '?' in the result may be a real one, a character outside
    // the code page or a malformed sequence.
    for (const char32_t c : Utf8ToUnicode(utf8)) out.push_back(static_cast<char>(UnicodeToCp1251(c).value_or('?')));
    return out;
}

// Each character is listed once, in order of first appearance; an empty result means the text
// converts without substitution.
std::vector<char32_t> CharactersOutsideCp1251(std::string_view utf8) {
    std::vector<char32_t> outside;
    for (const char32_t c : Utf8ToUnicode(utf8))
        if (!UnicodeToCp1251(c) && std::find(outside.begin(), outside.end(), c) == outside.end()) outside.push_back(c);
    return outside;
}

std::string NameCharacters(const std::vector<char32_t>& characters) {
    std::string out;
    for (const char32_t c : characters) {
        if (!out.empty()) out += ", ";
        char code[16];
        // Pads to four digits but does not cut longer values: U+00E9 and U+1F600. Even eight hex
        // digits fit the buffer.
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        // Control characters and U+FFFD would show as nothing useful, so they appear by code
        // alone; others read like "é (U+00E9)".
        const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xFFFD;
        if (!control) {
            AppendUtf8(out, c);
            out += std::string(" (") + code + ")";
        } else {
            out += code;
        }
    }
    return out;
}

}  // namespace brimsel
