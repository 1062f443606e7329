#include <gtest/gtest.h>

#include "link/cp1251.h"

namespace brimsel {
namespace {

TEST(Cp1251, EveryByteSurvivesARoundTrip) {
    for (int b = 0; b < 256; ++b) {
        const std::uint8_t byte = static_cast<std::uint8_t>(b);
        const std::string utf8 = Cp1251ToUtf8(&byte, 1);
        EXPECT_EQ(Utf8ToCp1251(utf8), std::string(1, static_cast<char>(byte))) << b;
    }
}

TEST(Cp1251, KnownLettersBothWays) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Перекресток", "\xCF\xE5\xF0\xE5\xEA\xF0\xE5\xF1\xF2\xEE\xEA"},
        {"Ёё№", "\xA8\xB8\xB9"},
        {"C:\\P\\a.ypl", "C:\\P\\a.ypl"},
        {"€", "\x88"},
    };
    for (const auto& [utf8, cp] : cases) {
        EXPECT_EQ(Utf8ToCp1251(utf8), cp);
        EXPECT_EQ(Cp1251ToUtf8(reinterpret_cast<const std::uint8_t*>(cp.data()), cp.size()), utf8);
    }
}

TEST(Cp1251, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToCp1251("a中b"), "a?b");      // three-byte sequence
    EXPECT_EQ(Utf8ToCp1251("😀x"), "?x");        // four-byte sequence
    EXPECT_EQ(Utf8ToCp1251("ß"), "?");           // Latin-1, not in 1251
    EXPECT_EQ(Utf8ToCp1251("\xFFz\xC3"), "?z?");  // malformed
}

TEST(Cp1251, CharactersOutsideTheCodePageAreNamedOnceEach) {
    EXPECT_EQ(CharactersOutsideCp1251("План.ypl"), std::vector<char32_t>{});
    EXPECT_EQ(CharactersOutsideCp1251("a中b中😀"), (std::vector<char32_t>{U'中', U'😀'}));
    EXPECT_EQ(NameCharacters({U'中', U'😀'}), "中 (U+4E2D), 😀 (U+1F600)");
    // Controls and the stand-in for a malformed sequence by their code alone: a message
    // naming them cannot drive a terminal.
    EXPECT_EQ(NameCharacters({U'\u009B', U'\uFFFD'}), "U+009B, U+FFFD");
}

}  // namespace
}  // namespace brimsel
