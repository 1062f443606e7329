// brimsel: the file manager of the signal console and the annual-plan timer.
//
//   brimsel [--settings-dir DIR] [--language CODE] [--version]
//
// --settings-dir keeps the port and device settings in an INI file under DIR instead of
// the user's own store, so a demonstration against the simulated device leaves a
// technician's settings alone. --language shows the window in another language for the run
// (shell/language_option.h).
//
// The settings are loaded once, before the main window, which is built from them and
// saves them on the settings dialog's OK and as it closes. What it holds is saved once
// more after the event loop, quietly: no window is left to carry a box.
#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <exception>
#include <string>

#include "brimsel/version.h"

#include "actions/technician_actions.h"

#include "platform/dialogs/qt_dialogs.h"
#include "platform/settings/per_user_store.h"
#include "platform/settings/load_save.h"
#include "shell/language_option.h"
#include "shell/main_window.h"
#include "shell/qt_translations.h"
#include "shell/quit_signals.h"
#include "shell/start_up.h"

// scripts/screenshots.sh shows the window part-way through an image write: given a file in
// BRIMSEL_SCREENSHOT_IMAGE, the window queues its write behind the first listing with no
// dialog and no question. Deliberately no switch: a technician never meets it.
static void ShowAWriteForScreenshots(brimsel::MainWindow& window) {
    const QString image = qEnvironmentVariable("BRIMSEL_SCREENSHOT_IMAGE");
    if (image.isEmpty()) return;
    try {
        brimsel::WriteImageFile(window.Dialogs(), window.Session().firmware, image.toStdString());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brimsel: %s\n", error.what());
    }
}

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    brimsel::NameApplication();
    // The version is for --version, the package and the installer: no window shows it.
    QCoreApplication::setApplicationVersion(QStringLiteral(BRIMSEL_VERSION_TEXT));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption settingsDir(QStringLiteral("settings-dir"),
                                         QStringLiteral("Keep the settings in an INI file under <dir>."),
                                         QStringLiteral("dir"));
    parser.addOption(settingsDir);
    const QCommandLineOption language = brimsel::LanguageOption();
    parser.addOption(language);
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Print the program's version."));
    parser.addOption(version);
    parser.process(application);
    if (parser.isSet(version)) {
#ifdef _WIN32
        parser.showVersion();  // a window program has no console: Qt shows a box
#else
        std::fputs("brimsel " BRIMSEL_VERSION_TEXT "\n", stdout);
        return 0;
#endif
    }
    std::string refusal;
    const auto chosen = brimsel::ChosenLanguage(parser, language, refusal);
    if (!refusal.empty()) {
#ifdef _WIN32
        brimsel::QtDialogs().ShowError(refusal);  // a window program has no console
#else
        std::fprintf(stderr, "brimsel: %s\n", refusal.c_str());
#endif
        return 1;
    }
    if (parser.isSet(settingsDir)) brimsel::SettingsStore::UseDirectory(parser.value(settingsDir));

    brimsel::StoredSettings stored;
    const auto mainWindow = brimsel::BuildMainWindow(stored, chosen);
    // Qt's own dialogs speak the window's language, known once the settings are loaded
    // (reading the store twice would hide a damaged file from the second reading: Qt keeps
    // what it parsed). The boxes about the settings file before it have only Qt's OK, which
    // its Russian leaves as it is. The options and their help above stay the command line's
    // English.
    brimsel::SpeakQtIn(mainWindow->settings().language);
    // The settings dialog and the boxes carry the window's icon too.
    QApplication::setWindowIcon(mainWindow->windowIcon());
    // A stop asked of the program by a signal ends it as a confirmed close.
    brimsel::EndOnQuitSignals([&mainWindow] { mainWindow->CloseWithoutAsking(); });
    mainWindow->show();
    ShowAWriteForScreenshots(*mainWindow);
    const int result = application.exec();

    // The window has closed: any operation was ended, the port closed.
    stored.SaveQuietly(mainWindow->settings());
    return result;
}
