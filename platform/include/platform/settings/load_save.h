#pragma once
// Loading and saving the Settings value (platform/settings/settings.h) through the
// per-user store (platform/settings/per_user_store.h): the one place that knows which
// value is kept under which name and what a damaged or unreadable store means.
//
// - "ComPort": the port, a string. "Device": the chosen device's stored number (kDevices:
//   0 the console, 1 the timer at 19200 baud). The 9600 timer has no number: while it is
//   chosen the stored number stays; any other stored number chooses nothing and is kept.
// - "AddFileFolder", "ImageFolder": the folders the add dialog and the image dialog last
//   took a file from, strings. Only the window uses them (earlier versions never read
//   them). One that is no longer a folder, or cannot be read, loads as none without a
//   word; none is never written over what is stored.
// - "Language": the window's language by its code ("ru", "en": kLanguages), a string. Absent,
//   naming no language, or unreadable, it loads as Russian without a word. The program
//   never writes it: the technician sets it (docs/WINDOW.md), and the command line's
//   --language chooses for one run without storing anything.
// - A store that cannot be read counts as empty. A file the store refused unread (not a
//   regular file, or too large: per_user_store.h) is reported once and counts as empty. A
//   damaged INI file is reported once and its readable values are used. A value of the
//   wrong kind is reported and treated as absent, so one damaged value never locks the
//   technician out of the program.
// - When no port name was loaded the placeholder (kPlaceholderPort) stands in. "ComPort" is
//   written on every save whatever the port holds, the placeholder included, so the stored
//   port is always the one the last run used (a damaged value of the wrong kind gives way to
//   it as well).
// - The window's load makes the store when it does not exist yet, empty (on Windows the
//   registry key, which QSettings makes on any opening); brimsel-cli's only reads.
#include <functional>
#include <optional>
#include <string>

#include "platform/settings/settings.h"

namespace brimsel {

namespace settings_value {
inline constexpr const char* kComPort = "ComPort";
inline constexpr const char* kDevice = "Device";
inline constexpr const char* kAddFileFolder = "AddFileFolder";
inline constexpr const char* kImageFolder = "ImageFolder";
inline constexpr const char* kLanguage = "Language";
}  // namespace settings_value

class StoredSettings {
public:
    // Hears what went wrong while loading, as the text of an error box.
    using Report = std::function<void(const std::string& text)>;

    // What Load does with a store that does not exist yet.
    enum class Missing { Leave, Create };

    // The stored settings; each problem goes to `report` (if any) as it is met: a refused
    // or damaged file first, then a value of the wrong kind (its SettingsError text).
    // `chosen`, the run's own language, stands in for the stored one; the reports are in
    // the language the settings end up with, so the first box already speaks it.
    Settings Load(const Report& report = {}, Missing missing = Missing::Leave,
                  std::optional<Language> chosen = std::nullopt);
    // Stores `settings`: the port, the device, then the folders. Raises SettingsError naming the first
    // value that could not be written; what was written before it stays written.
    void Save(const Settings& settings);
    // Save for when no window is left to carry a box: a failure is written to standard
    // error as "brimsel: <text>". False after a failure.
    bool SaveQuietly(const Settings& settings) noexcept;
    // False while the port of the settings Load handed out names none: no port name could
    // be read, or the one stored is the placeholder, which a run that was given no port
    // stores as it ends.
    bool PortLoaded() const noexcept { return portNamed_; }

private:
    bool portNamed_ = false;
};

}  // namespace brimsel
