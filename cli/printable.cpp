/*
 * Makes names and paths fit for a terminal line by walking them byte by byte and writing control
 * characters as \xNN. Names arrive in code page 1251 and are converted to UTF-8 on the way, while
 * paths are UTF-8 already and are otherwise copied.
 */
#include "printable.h"

#include <cstdint>

#include "format.h"
#include "link/cp1251.h"

namespace brimsel::cli {

std::string PrintableName(const std::string& cp1251) {
    std::string out;
    for (const char c : cp1251) {
        const auto byte = static_cast<std::uint8_t>(c);
        const char32_t u = Cp1251ToUnicode(byte);
        // Judged by the Unicode value, since code page 1251 has printable letters among the bytes
        // 0x80 to 0x9F.
        if (u < 0x20 || (u >= 0x7F && u < 0xA0)) out += Format("\\x%02x", static_cast<unsigned>(byte));
        else out += Cp1251ToUtf8(&byte, 1);
    }
    return out;
}

std::string PrintableText(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // C1 controls are U+0080 to U+009F: C2 80 to C2 9F.
        const bool c1 = byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0 &&
                        static_cast<unsigned char>(utf8[i + 1]) >= 0x80;
        if (byte < 0x20 || byte == 0x7F) {
            out += Format("\\x%02x", static_cast<unsigned>(byte));
        } else if (c1) {
            // Steps over the second byte of the pair, so C2 85 yields one \x85.
            out += Format("\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(utf8[++i])));
        } else {
            out += utf8[i];
        }
    }
    return out;
}

}  // namespace brimsel::cli
