// The rules by which a stored value becomes a port name or a device number, for the
// registry (values of a kind) and for an INI file (text), as QSettings hands them over.
#include "platform/settings/value_kinds.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace brimsel {
namespace {

// The two messages split the failures: this one is for a value of the wrong kind, such as registry
// text, a list, nothing at all, or INI text that is not a decimal number. The quoted name must
// match the key that ReadInteger passes.
constexpr const char* kInvalid = "Invalid data type for 'Device'";
// Here the value is a whole number but is refused for its width: a 64-bit registry value even when
// it is 1, or INI text such as 2147483648, one past the largest signed 32-bit number.
constexpr const char* kFailed = "Failed to get data for 'Device'";

// What StoredInteger gives: the number, or the text of the error it raised.
struct IntegerOutcome {
    // Empty when StoredInteger threw, so a stored 0 stays distinct from a failure.
    std::optional<std::int32_t> number;
    std::string error;
    bool operator==(const IntegerOutcome&) const = default;
};

// Turns the exception into a value, so that one table can hold successes and failures alike. Only
// SettingsError is caught; any other exception escapes and fails the test.
IntegerOutcome ReadInteger(const QVariant& value, StoreKeeps store) {
    try {
        return {StoredInteger(value, store, QStringLiteral("Device")), {}};
    } catch (const SettingsError& error) {
        return {std::nullopt, error.what()};
    }
}

TEST(StoredInteger, RegistryAndIniRules) {
    const auto K = StoreKeeps::Kinds;
    const auto T = StoreKeeps::TextOnly;
    // The store decides as much as the value does: the text "1" is refused under K but gives 1
    // under T. An unsigned 0xFFFFFFFF keeps its 32 bits and comes out as -1.
    const struct {
        const char* name;
        QVariant value;
        StoreKeeps store;
        IntegerOutcome expected;
    } cases[] = {
        {"REG_DWORD", QVariant(int(1)), K, {1, {}}},
        {"REG_DWORD, negative", QVariant(int(-1)), K, {-1, {}}},
        {"REG_DWORD read as unsigned", QVariant(uint(0xFFFFFFFFu)), K, {-1, {}}},
        {"REG_QWORD, small as it may be", QVariant(qint64(1)), K, {std::nullopt, kFailed}},
        {"REG_QWORD, unsigned", QVariant(quint64(5)), K, {std::nullopt, kFailed}},
        {"REG_SZ holding digits", QVariant(QStringLiteral("1")), K, {std::nullopt, kInvalid}},
        {"REG_BINARY (handed over as text)", QVariant(QString::fromUtf16(u"\x0001")), K, {std::nullopt, kInvalid}},
        {"REG_MULTI_SZ", QVariant(QStringList{"0", "1"}), K, {std::nullopt, kInvalid}},
        {"an unknown kind", QVariant(), K, {std::nullopt, kInvalid}},
        {"INI number", QVariant(QStringLiteral("1")), T, {1, {}}},
        {"INI negative number", QVariant(QStringLiteral("-7")), T, {-7, {}}},
        {"INI largest 32-bit number", QVariant(QStringLiteral("2147483647")), T, {2147483647, {}}},
        {"INI number past 32 bits", QVariant(QStringLiteral("2147483648")), T, {std::nullopt, kFailed}},
        {"INI 64-bit number", QVariant(QStringLiteral("99999999999")), T, {std::nullopt, kFailed}},
        {"INI unsigned 64-bit number", QVariant(QStringLiteral("18446744073709551615")), T, {std::nullopt, kFailed}},
        {"INI words", QVariant(QStringLiteral("abc")), T, {std::nullopt, kInvalid}},
        {"INI hexadecimal", QVariant(QStringLiteral("0x1")), T, {std::nullopt, kInvalid}},
        {"INI empty", QVariant(QString()), T, {std::nullopt, kInvalid}},
        {"INI list", QVariant(QStringList{"0", "1"}), T, {std::nullopt, kInvalid}},
        {"INI number Qt wrote typed", QVariant(int(0)), T, {0, {}}},
    };
    for (const auto& c : cases) {
        // The checks below don't stop the loop, so the trace tells which row failed.
        SCOPED_TRACE(c.name);
        const IntegerOutcome got = ReadInteger(c.value, c.store);
        EXPECT_EQ(got.number, c.expected.number);
        EXPECT_EQ(got.error, c.expected.error);
    }
}

TEST(StoredString, OnlyAStringIsAPortName) {
    for (const StoreKeeps store : {StoreKeeps::Kinds, StoreKeeps::TextOnly}) {
        SCOPED_TRACE(store == StoreKeeps::Kinds ? "registry" : "INI file");
        EXPECT_EQ(StoredString(QVariant(QStringLiteral("COM12")), store, QStringLiteral("ComPort")),
                  QStringLiteral("COM12"));
        // QVariant itself would convert the int 3 to "3", so this row shows that the stored type
        // decides, not whether a conversion exists.
        for (const QVariant& other : {QVariant(QStringList{"COM1", "COM3"}), QVariant(int(3)), QVariant()}) {
            // An invalid QVariant has a null type name, hence the fallback label.
            SCOPED_TRACE(other.typeName() ? other.typeName() : "nothing");
            try {
                StoredString(other, store, QStringLiteral("ComPort"));
                // Reached only when nothing was thrown; without it a value wrongly accepted would
                // pass unnoticed.
                ADD_FAILURE() << "no error";
            } catch (const SettingsError& error) {
                EXPECT_STREQ(error.what(), "Invalid data type for 'ComPort'");
            }
        }
    }
}

}  // namespace
}  // namespace brimsel
