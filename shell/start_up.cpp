#include "shell/start_up.h"

#include <QCoreApplication>

#include "platform/dialogs/qt_dialogs.h"
#include "platform/settings/per_user_store.h"

namespace brimsel {

void NameApplication() {
    QCoreApplication::setOrganizationName(QString::fromLatin1(SettingsStore::kOrganisation));
    QCoreApplication::setApplicationName(QString::fromLatin1(SettingsStore::kApplication));
}

std::unique_ptr<MainWindow> BuildMainWindow(StoredSettings& stored, std::optional<Language> chosen) {
    // No window is up yet to carry the boxes.
    QtDialogs boxes;
    // The store is made as the window starts, as the registry key always was.
    Settings settings = stored.Load([&boxes](const std::string& text) { boxes.ShowError(text); },
                                    StoredSettings::Missing::Create, chosen);
    return std::make_unique<MainWindow>(std::move(settings),
                                        [&stored](const Settings& chosen) { stored.Save(chosen); });
}

}  // namespace brimsel
