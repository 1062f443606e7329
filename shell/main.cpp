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

    // Form2 loads the settings, which may choose a device on Form1, and names the port
    // that Form1 opens when it is first shown: so Form1 first, then Form2, then the show.
    auto Form1 = std::make_unique<brimsel::TForm1>();
    auto Form2 = std::make_unique<brimsel::TForm2>(*Form1);
    Form1->show();
    const int result = application.exec();

    // Form2 saves the settings on its way out and reads Form1's device buttons to do it.
    // Nothing is sent to the device: an operation still running is simply dropped.
    Form2.reset();
    Form1.reset();
    return result;
}
