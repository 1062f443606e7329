// brimsel: the file manager of the signal console and the annual-plan timer.
//
//   brimsel [--settings-dir DIR]
//
// --settings-dir keeps the port and device settings in an INI file under DIR instead of
// the user's own store, so a demonstration against the simulated device leaves a
// technician's settings alone.
#include <QApplication>
#include <QCommandLineParser>
#include <memory>

#include "platform/settings_store.h"
#include "shell/main_window.h"
#include "shell/settings_dialog.h"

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

    // The settings dialog loads the settings, which may choose a device on the main window,
    // and names the port it opens when first shown: so the window, then the dialog, then the show.
    auto mainWindow = std::make_unique<brimsel::MainWindow>();
    auto settingsDialog = std::make_unique<brimsel::SettingsDialog>(*mainWindow);
    mainWindow->show();
    const int result = application.exec();

    // The dialog saves the settings on its way out and reads the window's device choice.
    // Nothing is sent to the device: an operation still running is simply dropped.
    settingsDialog.reset();
    mainWindow.reset();
    return result;
}
