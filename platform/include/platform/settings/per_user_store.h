#pragma once
// The per-user store of the program's two settings, over QSettings. On Windows it is the
// registry key HKEY_CURRENT_USER\Software\Tarvelon\Brimsel; elsewhere Qt's per-user INI
// file for the same organisation and application.
//
// Reads and writes say what went wrong with a SettingsError naming the value
// (platform/settings/settings_error.h).
#include <cstdint>
#include <memory>

#include <QSettings>
#include <QString>

#include "platform/settings/settings_error.h"

namespace brimsel {

class SettingsStore {
public:
    static constexpr const char* kOrganisation = "Tarvelon";
    static constexpr const char* kApplication = "Brimsel";

    // Opens the store where this run keeps its settings. Values of the system-wide scope
    // are never consulted: only what this user stored counts.
    SettingsStore();

    // From now on every store of this process lives in an INI file under `directory`, so a
    // demonstration or a test leaves the user's own settings alone. Process-wide, like
    // QSettings::setPath, which it uses.
    static void UseDirectory(const QString& directory);

    // False when the store could not be read at all; every value then counts as absent.
    // A file with damaged lines is readable: its good lines still count.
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

    QSettings& Settings() { return *settings_; }

private:
    void Commit(const QString& name);

    std::unique_ptr<QSettings> settings_;
    // The registry keeps kinds of value; an INI file keeps text only.
    bool typed_ = false;
};

}  // namespace brimsel
