#include "platform/settings/value_kinds.h"

#include <QMetaType>

namespace brimsel {

QString StoredString(const QVariant& value, StoreKeeps, const QString& name) {
    // A list (REG_MULTI_SZ, or a comma-separated INI value) is not a port name.
    if (value.typeId() != QMetaType::QString) {
        throw SettingsError(SettingsErrorText(settings_text::kInvalidType, name));
    }
    return value.toString();
}

std::int32_t StoredInteger(const QVariant& value, StoreKeeps store, const QString& name) {
    switch (value.typeId()) {
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::UInt:
        return static_cast<std::int32_t>(value.toUInt());
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // A REG_QWORD: more than the four bytes the value may hold.
        throw SettingsError(SettingsErrorText(settings_text::kFailedToGet, name));
    case QMetaType::QString: {
        if (store == StoreKeeps::Kinds) break;  // REG_SZ
        const QString text = value.toString();
        bool ok = false;
        const int number = text.toInt(&ok, 10);
        if (ok) return number;
        text.toLongLong(&ok, 10);
        if (!ok) text.toULongLong(&ok, 10);
        // A number too wide for 32 bits is the text form of a REG_QWORD; say so alike.
        if (ok) throw SettingsError(SettingsErrorText(settings_text::kFailedToGet, name));
        break;
    }
    default:
        break;
    }
    throw SettingsError(SettingsErrorText(settings_text::kInvalidType, name));
}

}  // namespace brimsel
