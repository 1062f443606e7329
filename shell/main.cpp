// brimsel: the file manager of the signal console and the annual-plan timer.
//
//   brimsel [--settings-dir DIR]
//
// --settings-dir keeps the port and device settings in an INI file under DIR instead of
// the user's own store, so a demonstration against the simulated device leaves a
// technician's settings alone.
//
// The settings are loaded once, before the main window, which is built from them and
// saves them on the settings dialog's OK and as it closes. What it holds is saved once
// more after the event loop, quietly: no window is left to carry a box.
#include <QApplication>
#include <QCommandLineParser>

#include "platform/settings_store.h"
#include "platform/stored_settings.h"
#include "shell/quit_signals.h"
#include "shell/start_up.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromLatin1(brimsel::SettingsStore::kOrganisation));
    QCoreApplication::setApplicationName(QString::fromLatin1(brimsel::SettingsStore::kApplication));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption settingsDir(QStringLiteral("settings-dir"),
                                         QStringLiteral("Keep the settings in an INI file under <dir>."),
                                         QStringLiteral("dir"));
    parser.addOption(settingsDir);
    parser.process(application);
    if (parser.isSet(settingsDir)) brimsel::SettingsStore::UseDirectory(parser.value(settingsDir));

    brimsel::StoredSettings stored;
    const auto mainWindow = brimsel::BuildMainWindow(stored);
    // A stop asked of the program by a signal ends it as a confirmed close.
    brimsel::EndOnQuitSignals([&mainWindow] { mainWindow->CloseWithoutAsking(); });
    mainWindow->show();
    const int result = application.exec();

    // The window has closed: any operation was ended, the port closed.
    stored.SaveQuietly(mainWindow->settings());
    return result;
}
