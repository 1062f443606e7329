#pragma once
// The rules by which a stored value becomes the string or the 32-bit number the program
// asks for, as plain functions of what QSettings hands back, so they are tested on every
// system. Where the value comes from decides the rules:
//
// - the Windows registry keeps kinds of value, and QSettings gives them back as
//   REG_SZ and REG_EXPAND_SZ: a string; REG_DWORD: an int; REG_QWORD: a 64-bit integer;
//   REG_MULTI_SZ: a string list; REG_BINARY: a string made of its bytes; anything else:
//   nothing;
// - an INI file keeps text only: every value is a string (a list for a comma-separated
//   one), and a number is its decimal text.
#include <cstdint>

#include <QString>
#include <QVariant>

#include "platform/settings/settings_error.h"

namespace brimsel {

enum class StoreKeeps {
    Kinds,     // the registry
    TextOnly,  // an INI file
};

// A string value; anything else raises SettingsError kInvalidType naming `name`.
QString StoredString(const QVariant& value, StoreKeeps store, const QString& name);

// A 32-bit value: a REG_DWORD, or decimal text where only text is kept. A value that needs
// more than 32 bits (a REG_QWORD, or its text) raises kFailedToGet; text in the registry
// and anything else raise kInvalidType.
std::int32_t StoredInteger(const QVariant& value, StoreKeeps store, const QString& name);

}  // namespace brimsel
