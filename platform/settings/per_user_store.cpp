#include "platform/settings/per_user_store.h"

#include <QVariant>

#include "platform/settings/value_kinds.h"

namespace brimsel {
namespace {

bool& UsesDirectory() {
    static bool usesDirectory = false;
    return usesDirectory;
}

QSettings::Format StoreFormat() { return UsesDirectory() ? QSettings::IniFormat : QSettings::NativeFormat; }

}  // namespace

SettingsStore::SettingsStore()
    : settings_(std::make_unique<QSettings>(StoreFormat(), QSettings::UserScope, QString::fromLatin1(kOrganisation),
                                            QString::fromLatin1(kApplication))) {
    settings_->setFallbacksEnabled(false);
#ifdef Q_OS_WIN
    typed_ = settings_->format() == QSettings::NativeFormat;
#endif
}

void SettingsStore::UseDirectory(const QString& directory) {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, directory);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, directory);
    UsesDirectory() = true;
}

bool SettingsStore::Readable() const { return settings_->status() != QSettings::AccessError; }

bool SettingsStore::Damaged() const { return settings_->status() == QSettings::FormatError; }

QString SettingsStore::Location() const { return settings_->fileName(); }

bool SettingsStore::ValueExists(const QString& name) const { return Readable() && settings_->contains(name); }

QString SettingsStore::ReadString(const QString& name) const {
    return StoredString(settings_->value(name), typed_ ? StoreKeeps::Kinds : StoreKeeps::TextOnly, name);
}

std::int32_t SettingsStore::ReadInteger(const QString& name) const {
    return StoredInteger(settings_->value(name), typed_ ? StoreKeeps::Kinds : StoreKeeps::TextOnly, name);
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
    if (settings_->status() != QSettings::NoError) {
        throw SettingsError(SettingsErrorText(settings_text::kFailedToSet, name));
    }
}

}  // namespace brimsel
