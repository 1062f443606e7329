#pragma once
// The start of a run, as main() goes through it and the window tests with it: the stored
// settings are loaded, the store made if there is none yet (their problems shown in error
// boxes, before any window, already in the run's language), and the
// main window is built from them, saving through the same store. After the event loop
// main() saves what the window holds once more with StoredSettings::SaveQuietly, for a run
// that ended without the window closing.
#include <memory>
#include <optional>

#include "platform/settings/load_save.h"
#include "shell/main_window.h"

namespace brimsel {

// Names the program to Qt: the organisation and the application, under which the settings
// are kept and which the error boxes carry as their caption. It sets no display name: the
// window system would add one to the title of every window and box, whose titles are the
// program's own texts.
void NameApplication();

// `stored` must outlive the window. The window speaks `chosen` (the command line's
// --language) where given, else the stored language.
std::unique_ptr<MainWindow> BuildMainWindow(StoredSettings& stored, std::optional<Language> chosen = std::nullopt);

}  // namespace brimsel
