#pragma once
// The program's settings as a plain value: the serial port the technician named, the
// device chosen on the main window's buttons, the folders its two file dialogs last
// took a file from, and the language the window speaks. main() loads them from the store
// (platform/settings/load_save.h), the main window is built from them and hands them
// back to be saved, the settings dialog edits a copy. Nothing here knows Qt.
//
// The port is kept as UTF-8 std::string, the form the link asks for on every opening
// (DeviceLink's port name); the Qt sides (the store, the port box) convert at their edge.
#include <cstdint>
#include <optional>
#include <string>

#include "link/device_profile.h"
#include "window_words/language.h"

namespace brimsel {

// The port text a run shows and uses when no port name was loaded (none stored, or one that
// could not be read): the default text of the original form's combo box. It names no port,
// so nothing opens, and it is never stored unless the technician changed it.
inline constexpr const char* kPlaceholderPort = "ComboBox1";

// The serial adapter's rate before any device is chosen.
inline constexpr std::int32_t kRateBeforeChoice = 9600;

struct Settings {
    // The port as typed (blanks and all; the opening trims them).
    std::string port;
    // None before the first choice; the 9600 timer can be chosen but is never stored.
    std::optional<DeviceProfile> device;
    // UTF-8, written the way the system writes them; empty: none yet (the dialog opens in
    // the user's home folder). Only the window keeps them.
    std::string addFileFolder;
    std::string imageFolder;
    // Only the window speaks it; the run's own choice (brimsel --language) stands in for the
    // stored one, and nothing the program does writes it.
    Language language = Language::Russian;

    bool operator==(const Settings&) const = default;
};

// The line rate these settings run the port at.
constexpr std::int32_t LineRate(const Settings& settings) noexcept {
    return settings.device ? BaudRate(*settings.device) : kRateBeforeChoice;
}

}  // namespace brimsel
