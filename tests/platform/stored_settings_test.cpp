// The settings as brimsel-cli loads them, beside the window's load (tests/shell/settings_test.cpp):
// it makes no store, it takes a stored placeholder for no port, and a file it cannot use
// costs it nothing but a report.
#include "platform/settings/load_save.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "platform/settings/per_user_store.h"

namespace brimsel {
namespace {

TEST(StoredSettingsTest, ALoadThatLeavesTheStoreMakesNoneAndTakesThePlaceholderForNoPort) {
    const struct {
        const char* name;
        const char* content;  // the settings file; nullptr: none
        const char* port;
        bool portLoaded;
        std::size_t reports;
    } cases[] = {
        {"nothing stored", nullptr, "ComboBox1", false, 0},
        {"the placeholder a window stored", "[General]\nComPort=ComboBox1\n", "ComboBox1", false, 0},
        {"a port", "[General]\nComPort=/dev/ttyUSB0\n", "/dev/ttyUSB0", true, 0},
        {"a port of the wrong kind", "[General]\nComPort=COM1, COM3\n", "ComboBox1", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        SettingsStore::UseDirectory(dir.path());
        const QString file = dir.path() + QStringLiteral("/Tarvelon/Brimsel.ini");
        if (c.content) {
            QDir().mkpath(dir.path() + QStringLiteral("/Tarvelon"));
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.content);
        }
        StoredSettings stored;
        std::vector<std::string> reports;
        const Settings settings = stored.Load([&](const std::string& text) { reports.push_back(text); });
        EXPECT_EQ(settings.port, c.port);
        EXPECT_EQ(stored.PortLoaded(), c.portLoaded);
        EXPECT_EQ(reports.size(), c.reports);
        EXPECT_EQ(QFileInfo::exists(file), c.content != nullptr) << "nothing made";
    }
}

#ifdef Q_OS_UNIX
// No writer ever opens it: opening it to read would wait for good.
TEST(StoredSettingsTest, AFifoIsReportedNeverOpened) {
    QTemporaryDir dir;
    SettingsStore::UseDirectory(dir.path());
    QDir().mkpath(dir.path() + QStringLiteral("/Tarvelon"));
    const QString file = dir.path() + QStringLiteral("/Tarvelon/Brimsel.ini");
    ASSERT_EQ(mkfifo(QFile::encodeName(file).constData(), 0644), 0);
    StoredSettings stored;
    std::vector<std::string> reports;
    const Settings settings = stored.Load([&](const std::string& text) { reports.push_back(text); });
    EXPECT_EQ(settings, (Settings{"ComboBox1", std::nullopt, {}, {}}));
    EXPECT_FALSE(stored.PortLoaded());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(file.toStdString()), std::string::npos) << reports[0];
}
#endif

}  // namespace
}  // namespace brimsel
