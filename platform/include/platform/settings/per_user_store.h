#pragma once
// The per-user store of the program's two settings, over QSettings. On Windows it is the
// registry key HKEY_CURRENT_USER\Software\Tarvelon\Brimsel; elsewhere Qt's per-user INI
// file for the same organisation and application (~/.config/Tarvelon/Brimsel.conf), and
// with a directory of the run's own (UseDirectory) the INI file Tarvelon/Brimsel.ini in it.
//
// An INI file is looked at before anything reads it: settings are a few short lines, so a
// file that is not a regular one (a FIFO would hold up the start for good, a device could
// give without end) or is larger than kLargestFile (a damaged or sparse file of gigabytes
// would exhaust the memory) is refused. A refused file is never read nor written over:
// the store then holds nothing, and every write fails.
//
// Reads and writes say what went wrong with a SettingsError naming the value
// (platform/settings/settings_error.h).
#include <cstdint>
#include <memory>
#include <optional>

#include <QSettings>
#include <QString>

#include "platform/settings/settings_error.h"

namespace brimsel {

// Why the store's file was refused.
enum class FileRefusal {
    NotAFile,  // a folder, a FIFO, a device, a socket
    TooLarge,  // more than kLargestFile bytes
};

class SettingsStore {
public:
    static constexpr const char* kOrganisation = "Tarvelon";
    static constexpr const char* kApplication = "Brimsel";
    // Far above four short values, long folder names with every letter escaped included.
    static constexpr std::int64_t kLargestFile = 1 << 20;

    // Opens the store where this run keeps its settings. Values of the system-wide scope
    // are never consulted: only what this user stored counts.
    SettingsStore();

    // From now on every store of this process lives in an INI file under `directory`, so a
    // demonstration or a test leaves the user's own settings alone. Process-wide, like
    // QSettings::setPath, which it uses.
    static void UseDirectory(const QString& directory);

    // Set when the store's file was refused unread.
    std::optional<FileRefusal> Refused() const noexcept { return refused_; }
    // Makes the store if it does not exist yet, holding nothing: the file (and its folders)
    // or the registry key. A store that cannot be made stays as it was, without a word.
    void CreateIfMissing();
    // False when the store could not be read at all, or its file was refused; every value
    // then counts as absent. A file with damaged lines is readable: its good lines still
    // count.
    bool Readable() const;
    // Some of the store could not be understood (a damaged line of the INI file).
    bool Damaged() const;
    // Where the store lives: the INI file's path, or the registry key.
    QString Location() const;
    bool ValueExists(const QString& name) const;
    QString ReadString(const QString& name) const;
    // A 32-bit value. Text (what an INI file gives back) must be a decimal 32-bit number.
    std::int32_t ReadInteger(const QString& name) const;
    // Both written at once; a failure to reach the disk or the registry raises.
    void WriteString(const QString& name, const QString& value);
    // Written as a 32-bit integer, which the registry keeps as REG_DWORD.
    void WriteInteger(const QString& name, std::int32_t value);

    // For tests, which look into the store as QSettings sees it; not for a refused file.
    QSettings& Settings();

private:
    void Commit(const QString& name);

    // The INI file, where the store is one; none for the registry.
    std::optional<QString> file_;
    std::optional<FileRefusal> refused_;
    // None while the file is refused.
    std::unique_ptr<QSettings> settings_;
    // The registry keeps kinds of value; an INI file keeps text only.
    bool typed_ = false;
};

}  // namespace brimsel
