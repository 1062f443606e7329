/*
 * Compares Cp1251ToUnicode with Qt's windows-1251 decoder, byte by byte, and skips the test where
 * Qt offers no such decoder.
 */
#include <gtest/gtest.h>

#include <QStringDecoder>

#include "link/cp1251.h"

namespace brimsel {
namespace {

TEST(Cp1251, TableAgreesWithIcuForEveryByte) {
    QStringDecoder icu("windows-1251");
    if (!icu.isValid()) GTEST_SKIP() << "this Qt has no ICU code page converter";
    // Bytes below 0x80 are plain ASCII in windows-1251, so the upper half suffices.
    for (int b = 0x80; b < 0x100; ++b) {
        const char byte = static_cast<char>(b);
        const QString text = icu.decode(QByteArrayView(&byte, 1));
        ASSERT_EQ(text.size(), 1) << std::hex << b;
        EXPECT_EQ(static_cast<char32_t>(text.at(0).unicode()),
                  Cp1251ToUnicode(static_cast<std::uint8_t>(b)))
            << std::hex << b;
    }
}

}  // namespace
}  // namespace brimsel
