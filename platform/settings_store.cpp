/*
 * Keeps named texts and 32-bit numbers in the current user's QSettings store: the native one, or
 * INI files once a directory has been named. That choice is process-wide and is read when a store
 * is constructed. Reads check the kind of the stored value and throw on a wrong one, so callers
 * ask whether the value exists first. Each write is synced at once and throws if the store then
 * reports an error.
 */
#include "platform/settings_store.h"

#include <QMetaType>
#include <QVariant>

namespace brimsel {
namespace {

bool& UsesDirectory() {
    static bool usesDirectory = false;
    return usesDirectory;
}

QSettings::Format StoreFormat() { return UsesDirectory() ? QSettings::IniFormat : QSettings::NativeFormat; }

}  // namespace

std::string SettingsErrorText(const char* pattern, const QString& valueName) {
    std::string text = pattern;
    const auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, valueName.toStdString());
    return text;
}

// The format is fixed here for the life of the object; a directory named later reaches only stores
// constructed after it.
SettingsStore::SettingsStore()
    : settings_(std::make_unique<QSettings>(StoreFormat(), QSettings::UserScope, QString::fromLatin1(kOrganisation),
                                            QString::fromLatin1(kApplication))) {
    // Otherwise a value missing here would be looked up in the organisation-wide and system-wide
    // settings and seem to exist.
    settings_->setFallbacksEnabled(false);
#ifdef Q_OS_WIN
    // The registry keeps numbers apart from text; an INI file gives a number back as text, which
    // ReadInteger then has to parse.
    typed_ = settings_->format() == QSettings::NativeFormat;
#endif
}

void SettingsStore::UseDirectory(const QString& directory) {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, directory);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, directory);
    UsesDirectory() = true;
}

bool SettingsStore::Readable() const { return settings_->status() != QSettings::AccessError; }

// A damaged store still counts as Readable, so the values that survived can be read.
bool SettingsStore::Damaged() const { return settings_->status() == QSettings::FormatError; }

QString SettingsStore::Location() const { return settings_->fileName(); }

bool SettingsStore::ValueExists(const QString& name) const { return Readable() && settings_->contains(name); }

// A missing value arrives as an invalid QVariant and throws kInvalidType as well.
QString SettingsStore::ReadString(const QString& name) const {
    const QVariant value = settings_->value(name);
    // A list (REG_MULTI_SZ, or a comma-separated INI value) is not a port name.
    if (value.typeId() != QMetaType::QString) {
        throw ESettingsError(SettingsErrorText(settings_text::kInvalidType, name));
    }
    return value.toString();
}

std::int32_t SettingsStore::ReadInteger(const QString& name) const {
    const QVariant value = settings_->value(name);
    switch (value.typeId()) {
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::UInt:
        // The 32 bits are kept and the sign is reinterpreted: 4294967295 comes back as -1.
        return static_cast<std::int32_t>(value.toUInt());
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // A REG_QWORD: more than the four bytes the value may hold.
        throw ESettingsError(SettingsErrorText(settings_text::kFailedToGet, name));
    case QMetaType::QString: {
        if (typed_) break;  // REG_SZ
        const QString text = value.toString();
        bool ok = false;
        const int number = text.toInt(&ok, 10);
        if (ok) return number;
        // Parsed again only to choose the error: "3000000000" is a number too wide, "abc" falls
        // through to kInvalidType.
        text.toLongLong(&ok, 10);
        if (!ok) text.toULongLong(&ok, 10);
        // A number too wide for 32 bits is the text form of a REG_QWORD; say so alike.
        if (ok) throw ESettingsError(SettingsErrorText(settings_text::kFailedToGet, name));
        break;
    }
    default:
        break;
    }
    throw ESettingsError(SettingsErrorText(settings_text::kInvalidType, name));
}

void SettingsStore::WriteString(const QString& name, const QString& value) {
    settings_->setValue(name, value);
    Commit(name);
}

void SettingsStore::WriteInteger(const QString& name, std::int32_t value) {
    settings_->setValue(name, QVariant::fromValue<qint32>(value));
    Commit(name);
}

void SettingsStore::Commit(const QString& name) {
    // QSettings keeps writes in memory until sync; only then does a refusal show.
    settings_->sync();
    // FormatError counts too, so a write to a store found damaged throws.
    if (settings_->status() != QSettings::NoError) {
        throw ESettingsError(SettingsErrorText(settings_text::kFailedToSet, name));
    }
}

}  // namespace brimsel
