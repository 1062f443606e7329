#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/settings/per_user_store.h"
#include "shell/start_up.h"

int main(int argc, char** argv) {
    // The windows need a platform plugin; offscreen needs no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Named as the program names itself, so the windows' titles are what it shows.
    brimsel::NameApplication();
    // No test may reach the settings of whoever runs the tests, even one that forgets to
    // choose its own place.
    QTemporaryDir settings;
    brimsel::SettingsStore::UseDirectory(settings.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
