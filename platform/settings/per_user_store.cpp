#include "platform/settings/per_user_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVariant>

#include <stdexcept>

#include "platform/settings/value_kinds.h"

namespace brimsel {
namespace {

std::optional<QString>& Directory() {
    static std::optional<QString> directory;
    return directory;
}

// Where QSettings keeps the organisation's and application's settings for this user, named
// here so the file can be looked at before QSettings reads it; none where that is not a file.
std::optional<QString> StoreFile() {
    const QString name = QString::fromLatin1(SettingsStore::kOrganisation) + QLatin1Char('/') +
                         QString::fromLatin1(SettingsStore::kApplication);
    if (Directory()) return *Directory() + QLatin1Char('/') + name + QStringLiteral(".ini");
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Qt's own place for a per-user native store on such systems.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + name +
           QStringLiteral(".conf");
#else
    return std::nullopt;
#endif
}

std::optional<FileRefusal> RefusalOf(const QString& file) {
    const QFileInfo info(file);
    // A file not there yet is made by the first write.
    if (!info.exists()) return std::nullopt;
    // Looked at without opening it: opening a FIFO waits for a writer.
    if (!info.isFile()) return FileRefusal::NotAFile;
    if (info.size() > SettingsStore::kLargestFile) return FileRefusal::TooLarge;
    return std::nullopt;
}

}  // namespace

SettingsStore::SettingsStore() : file_(StoreFile()) {
    if (!file_) {
        settings_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                QString::fromLatin1(kOrganisation), QString::fromLatin1(kApplication));
#ifdef Q_OS_WIN
        typed_ = true;
#endif
    } else {
        refused_ = RefusalOf(*file_);
        if (!refused_) settings_ = std::make_unique<QSettings>(*file_, QSettings::IniFormat);
    }
    if (settings_) settings_->setFallbacksEnabled(false);
}

void SettingsStore::UseDirectory(const QString& directory) {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, directory);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, directory);
    Directory() = directory;
}

void SettingsStore::CreateIfMissing() {
    if (!settings_) return;
    if (!file_) {
        // Asking for the registry key with write access creates it.
        (void)settings_->isWritable();
        return;
    }
    if (QFileInfo::exists(*file_)) return;
    QDir().mkpath(QFileInfo(*file_).absolutePath());
    (void)QFile(*file_).open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

bool SettingsStore::Readable() const { return settings_ && settings_->status() != QSettings::AccessError; }

bool SettingsStore::Damaged() const { return settings_ && settings_->status() == QSettings::FormatError; }

QString SettingsStore::Location() const { return file_ ? *file_ : settings_->fileName(); }

bool SettingsStore::ValueExists(const QString& name) const { return Readable() && settings_->contains(name); }

QString SettingsStore::ReadString(const QString& name) const {
    return StoredString(settings_->value(name), typed_ ? StoreKeeps::Kinds : StoreKeeps::TextOnly, name);
}

std::int32_t SettingsStore::ReadInteger(const QString& name) const {
    return StoredInteger(settings_->value(name), typed_ ? StoreKeeps::Kinds : StoreKeeps::TextOnly, name);
}

void SettingsStore::WriteString(const QString& name, const QString& value) {
    if (settings_) settings_->setValue(name, value);
    Commit(name);
}

void SettingsStore::WriteInteger(const QString& name, std::int32_t value) {
    if (settings_) settings_->setValue(name, QVariant::fromValue<qint32>(value));
    Commit(name);
}

QSettings& SettingsStore::Settings() {
    if (!settings_) throw std::logic_error("the settings file was refused");
    return *settings_;
}

void SettingsStore::Commit(const QString& name) {
    // QSettings keeps writes in memory until sync; only then does a refusal show. A refused
    // file takes none.
    if (settings_) settings_->sync();
    if (!settings_ || settings_->status() != QSettings::NoError) {
        throw SettingsError(SettingsErrorText(settings_text::kFailedToSet, name));
    }
}

}  // namespace brimsel
