#include "shell/start_up.h"

#include "platform/dialogs/qt_dialogs.h"

namespace brimsel {

std::unique_ptr<MainWindow> BuildMainWindow(StoredSettings& stored) {
    // No window is up yet to carry the boxes.
    QtDialogs boxes;
    Settings settings = stored.Load([&boxes](const std::string& text) { boxes.ShowError(text); });
    return std::make_unique<MainWindow>(std::move(settings),
                                        [&stored](const Settings& chosen) { stored.Save(chosen); });
}

}  // namespace brimsel
