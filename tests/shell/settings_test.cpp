// The settings as a run loads, holds and stores them, and the settings dialog that edits them: what
// survives a restart, what is never stored, what a damaged store does to the start, the
// dialog's value in and out, its probe, and its own look and keys.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <QWindow>

#include <atomic>
#include <functional>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "gate.h"
#include "platform/ports/port_finder.h"
#include "platform/ports/port_info.h"
#include "shell_fixture.h"

namespace brimsel::testing {
namespace {

using SettingsTest = ShellTest;

// Two runs per row: the first makes the choice and ends, the second must come up with it. The
// second row starts from what the first row left, so its click also has to replace a stored 0 with
// 1.
TEST_F(SettingsTest, PortAndDeviceSurviveARestart) {
    const struct {
        const char* name;
        const char* button;
        // The number kept under Device. It is compared as text below because an INI file gives its
        // values back as strings.
        int stored;
        std::int32_t rate;
        const char* title;
    } cases[] = {
        {"console", "consoleButton", 0, 1000000, "Пульт ЛУМ-9. Менеджер файлов."},
        {"timer 19200", "timer19200Button", 1, 19200, "Орбис-5 (19200). Менеджер файлов."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        // The port is stored on OK, the device only as the run ends.
        ConfirmPort(QStringLiteral("/dev/ttyUSB3"));
        // Nothing about the device is checked until Stop has returned. Looking for the key right
        // after the click would be too early, since the choice is written only when the run ends.
        Child<QToolButton>(*window, c.button)->click();
        Stop();
        EXPECT_EQ(Stored("ComPort").toString(), QStringLiteral("/dev/ttyUSB3"));
        EXPECT_EQ(Stored("Device").toString(), QString::number(c.stored));

        Start();
        EXPECT_EQ(PortName(), QStringLiteral("/dev/ttyUSB3"));
        // The chosen device's button is both checked and disabled, so both are needed to show that
        // the second run took the device over without a click.
        EXPECT_TRUE(Child<QToolButton>(*window, c.button)->isChecked());
        EXPECT_FALSE(Child<QToolButton>(*window, c.button)->isEnabled());
        EXPECT_EQ(window->Port().BaudRate(), c.rate);
        EXPECT_EQ(window->windowTitle(), Text(c.title));
        EXPECT_TRUE(modal.messages.empty());
        Stop();
    }
}

// The store is made, empty, as the window starts; the port is stored whatever it holds, the
// placeholder too, on OK and as the run ends; the device only once one was chosen.
TEST_F(SettingsTest, FirstRunMakesTheStoreAndStoresThePlaceholderPortButNoDevice) {
    const QString file = SettingsPath() + QStringLiteral("/Tarvelon/Brimsel.ini");
    // Both ways must leave the same store. With OK the port is there while the run still goes on;
    // without it, it may appear only after Stop.
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK pressed" : "the settings never opened");
        // The fixture's folder is shared by both passes, so the file has to go first, or the
        // second pass would no longer be a first run.
        QFile::remove(file);
        Start();
        ASSERT_TRUE(QFileInfo(file).isFile()) << "made as the settings were loaded";
        EXPECT_EQ(QFileInfo(file).size(), 0);
        EXPECT_EQ(PortName(), QStringLiteral("ComboBox1"));
        if (ok) {
            QString shown;
            // The answer stands in for the operator: it shows the dialog, reads the box, presses
            // OK and hands back the result that the press left. `shown` is filled in here and
            // checked after the click that opened the dialog has returned.
            modal.dialogAnswer = [&](QDialog& dialog) {
                dialog.show();
                shown = Child<QComboBox>(dialog, "portBox")->currentText();
                Child<QPushButton>(dialog, "okButton")->click();
                return dialog.result();
            };
            Child<QToolButton>(*window, "settingsButton")->click();
            EXPECT_EQ(shown, QStringLiteral("ComboBox1"));
            EXPECT_EQ(window->StatusText(), Text("Измененные настройки сохранены"));
            EXPECT_EQ(Stored("ComPort").toString(), QStringLiteral("ComboBox1"));
        }
        Stop();
        EXPECT_EQ(Stored("ComPort").toString(), QStringLiteral("ComboBox1"));
        // An absent key reads as an invalid QVariant, which tells "never stored" from an empty or
        // zero value. Zero would be the console.
        EXPECT_FALSE(Stored("Device").isValid());
        EXPECT_TRUE(modal.messages.empty());
    }
}

// A store that exists is left as it is at the start, and one that cannot be made does not
// stop the program.
TEST_F(SettingsTest, TheStoreIsMadeOnlyWhereThereIsNone) {
    const QString folder = SettingsPath() + QStringLiteral("/Tarvelon");
    // The folder has to exist first, because opening a file for writing makes the file but not the
    // folders above it.
    QDir().mkpath(folder);
    {
        // The inner block ends before Start, so the file is closed and its content is on the disk
        // when the store reads it.
        QFile out(folder + QStringLiteral("/Brimsel.ini"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[General]\nDevice=1\n");
    }
    Start();
    EXPECT_TRUE(Child<QToolButton>(*window, "timer19200Button")->isChecked());
    // Device as the only key shows that loading added nothing: the port's placeholder is in use by
    // now but not yet in the file.
    EXPECT_EQ(SettingsStore().Settings().allKeys(), QStringList{QStringLiteral("Device")});
}

// A settings file is a few short lines. One that is no regular file (a FIFO would hold up
// the start for good) or larger than the bound (a sparse file of gigabytes would exhaust the
// memory) is never read nor written over: the run starts with the defaults and says so once.
TEST_F(SettingsTest, AFileThatIsNoRegularFileOrTooLargeIsLeftUnread) {
    const QString folder = SettingsPath() + QStringLiteral("/Tarvelon");
    const QString file = folder + QStringLiteral("/Brimsel.ini");
    // Makes a valid settings file of exactly `size` bytes. The fixed start takes 24 bytes, then
    // come size - 25 letters and a newline. The semicolon turns the filler into an INI comment, so
    // only the length can make the store refuse the file, and ComPort stays readable when it does
    // not.
    const auto write = [&](qint64 size) {
        QByteArray content = "[General]\nComPort=COM5\n;";
        content += QByteArray(size - content.size() - 1, 'x') + '\n';
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(content) == size;
    };
    const struct {
        const char* name;
        std::function<bool()> make;
        const char* why;  // the box's reason; nullptr: read as any other file
    } cases[] = {
        {"a folder", [&] { return QDir().mkpath(file); }, "Это не обычный файл."},
#ifdef Q_OS_UNIX
        {"a FIFO", [&] { return mkfifo(QFile::encodeName(file).constData(), 0644) == 0; }, "Это не обычный файл."},
        {"a sparse file of 3 GB",
         [&] {
             // Resizing an empty file sets its length without writing the content. The shift needs
             // qint64: 3 << 30 is 3221225472, more than a 32-bit int can hold.
             QFile out(file);
             return out.open(QIODevice::WriteOnly) && out.resize(qint64(3) << 30);
         },
         "Он больше 1 МБ."},
#endif
        {"a byte over 1 MB", [&] { return write(SettingsStore::kLargestFile + 1); }, "Он больше 1 МБ."},
        {"1 MB", [&] { return write(SettingsStore::kLargestFile); }, nullptr},
    };
    // What the file is, looked at without opening it.
    const auto kind = [&] {
        // QFileInfo asks the file system only, which matters for the FIFO: opening one for reading
        // waits for a writer. A FIFO is neither a folder nor a regular file and comes out as
        // "other"; for a regular file the size is part of the answer, so growth or truncation
        // shows too.
        const QFileInfo info(file);
        return info.isDir() ? QStringLiteral("folder")
                            : info.isFile() ? QStringLiteral("file of %1 bytes").arg(info.size()) : QStringLiteral("other");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows put a folder, a FIFO or a file at the same path, so what the last row left must
        // go before the next can make its own.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        ASSERT_TRUE(c.make());
        // Taken before the run starts, so that the comparison at the end covers the loading as
        // well as the refused save.
        const QString before = kind();
        modal.messages.clear();

        Start();
        // The bound itself is still allowed: a file of exactly kLargestFile bytes loads its port
        // without a box, while one byte more is refused.
        if (!c.why) {
            EXPECT_EQ(PortName(), QStringLiteral("COM5"));
            EXPECT_TRUE(modal.messages.empty());
            continue;
        }
        // Comparing the whole list, not just its first entry, also proves that the box came up
        // once and that no second message followed for the single values.
        EXPECT_EQ(modal.messages,
                  std::vector<QString>{Text("Файл настроек не прочитан: ") + QDir::toNativeSeparators(file) +
                                       QLatin1Char('\n') + Text(c.why) +
                                       Text(" Использованы значения по умолчанию; в этот файл настройки не сохраняются.")});
        EXPECT_EQ(PortName(), QStringLiteral("ComboBox1"));
        EXPECT_EQ(window->Port().BaudRate(), 9600) << "no device chosen";
        window->close();
        // The list still holds the box from the start, so the refused save is its second entry.
        // The size is asserted first because the next line indexes into the list.
        ASSERT_EQ(modal.messages.size(), 2u);
        EXPECT_EQ(modal.messages[1], Text("Failed to set data for 'ComPort'")) << "the store takes no writes";
        Stop();
        EXPECT_EQ(kind(), before) << "left as it was";
    }
}

// The damage is reported once, yet the values that can still be read are used, and the port is
// stored again at the end of the run.
TEST_F(SettingsTest, ADamagedFileKeepsEveryReadableValue) {
    const struct {
        const char* name;
        const char* content;
        const char* port;  // as loaded
        // Whether Device=0 still counts. In the last row the broken bracket line comes before it
        // and ends the [General] section, so Device falls outside it and no console is chosen.
        bool console;
    } cases[] = {
        {"brackets after the values", "[General]\nComPort=/dev/ttyUSB0\nDevice=0\n[[[\n", "/dev/ttyUSB0", true},
        {"a truncated section", "[General]\nComPort=/dev/ttyUSB0\nDevice=0\n[Gen", "/dev/ttyUSB0", true},
        {"a damaged line between", "[General]\nComPort=/dev/ttyUSB0\n[[[\nDevice=0\n", "/dev/ttyUSB0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseSettings;
        // The store is pointed at a folder of the row's own before Start, since the start is when
        // it is read. The folder is deleted at the end of the pass, after Stop has written to it.
        SettingsStore::UseDirectory(caseSettings.path());
        const QString file = caseSettings.path() + QStringLiteral("/Tarvelon/Brimsel.ini");
        QDir().mkpath(caseSettings.path() + QStringLiteral("/Tarvelon"));
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.content);
        }
        // Messages pile up over the rows; without clearing them, the count of one below would hold
        // for the first row only.
        modal.messages.clear();
        Start();
        EXPECT_EQ(PortName(), QString::fromLatin1(c.port));
        EXPECT_EQ(Child<QToolButton>(*window, "consoleButton")->isChecked(), c.console);
        ASSERT_EQ(modal.messages.size(), 1u) << "said once";
        EXPECT_TRUE(modal.messages[0].contains(QDir::toNativeSeparators(file))) << modal.messages[0].toStdString();
        Stop();
        EXPECT_EQ(Stored("ComPort").toString(), QString::fromLatin1(c.port)) << "never the placeholder";
        // Checked only where the device was loaded. Otherwise the run had no device to store.
        if (c.console) {
            EXPECT_EQ(Stored("Device").toInt(), 0);
        }
    }
}

// The 9600 timer can be chosen but has no number in the store, so choosing it leaves Device as it
// was. With a stored 1, the run starts on the 19200 timer, is switched to 9600, and still ends
// with 1 in the file.
TEST_F(SettingsTest, OnlyTheConsoleAndThe19200TimerAreStored) {
    const struct {
        const char* name;
        QVariant before;            // invalid: absent
        const char* choice;  // object name of the button clicked; null: none
        // Text even where `before` is a number, because the file is read back as strings. The
        // invalid value here expects the key to be still absent.
        QVariant after;
    } cases[] = {
        {"9600 keeps the stored 1", 1, "timer9600Button", QStringLiteral("1")},
        {"9600 stores nothing", {}, "timer9600Button", {}},
        {"a stored 2 is ignored and kept", 2, nullptr, QStringLiteral("2")},
        {"a stored 2 gives way to a choice", 2, "consoleButton", QStringLiteral("0")},
        {"a stored -1 is ignored", -1, nullptr, QStringLiteral("-1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseSettings;
        SettingsStore::UseDirectory(caseSettings.path());
        if (c.before.isValid()) Store("Device", c.before);
        Start();
        if (!c.choice) {
            // An unknown number must not fall to some default button: none of the three is
            // checked, and the rate and title are those of a window without a device.
            EXPECT_FALSE(Child<QToolButton>(*window, "consoleButton")->isChecked() || Child<QToolButton>(*window, "timer19200Button")->isChecked() ||
                         Child<QToolButton>(*window, "timer9600Button")->isChecked());
            EXPECT_EQ(window->Port().BaudRate(), 9600);
            EXPECT_EQ(window->windowTitle(), Text("ЛУМ-9. Менеджер файлов"));
        } else {
            Child<QToolButton>(*window, c.choice)->click();
        }
        Stop();
        EXPECT_EQ(Stored("Device"), c.after);
        EXPECT_TRUE(modal.messages.empty());
    }
}

// One bad value costs only itself: it brings one message, and the other key still loads. How the
// run ends differs by key, as the port is always written and the device only after a choice.
TEST_F(SettingsTest, AValueOfTheWrongKindIsReportedAndStartUpGoesOn) {
    const struct {
        const char* name;
        const char* bad;
        QVariant value;
        // Two wordings for two failures. Text or a list is the wrong type; 99999999999 is a number
        // but exceeds 2147483647, the largest 32-bit signed value, so getting it fails.
        const char* message;
        const char* good;  // the other value, which still loads
        QVariant goodValue;
    } cases[] = {
        {"Device is text", "Device", QStringLiteral("abc"), "Invalid data type for 'Device'", "ComPort",
         QStringLiteral("COM5")},
        {"Device needs 64 bits", "Device", qint64(99999999999), "Failed to get data for 'Device'", "ComPort",
         QStringLiteral("COM5")},
        {"Device is a list", "Device", QStringList{"0", "1"}, "Invalid data type for 'Device'", "ComPort",
         QStringLiteral("COM5")},
        {"ComPort is a list", "ComPort", QStringList{"COM1", "COM3"}, "Invalid data type for 'ComPort'", "Device", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseSettings;
        SettingsStore::UseDirectory(caseSettings.path());
        Store(c.bad, c.value);
        Store(c.good, c.goodValue);
        // Read back rather than taken from the row, since the file changes the type: the 64-bit
        // number returns as text. This is the form the value must still have after the run.
        const QVariant storedBad = Stored(c.bad);
        modal.messages.clear();

        Start();
        EXPECT_EQ(modal.messages, std::vector<QString>{Text(c.message)});
        // QLatin1String compares the characters. Comparing the two const char pointers would
        // depend on where the literals lie.
        if (QLatin1String(c.bad) == QLatin1String("Device")) {
            EXPECT_FALSE(Child<QToolButton>(*window, "consoleButton")->isChecked() || Child<QToolButton>(*window, "timer19200Button")->isChecked());
            EXPECT_EQ(PortName(), QStringLiteral("COM5"));
        } else {
            EXPECT_EQ(PortName(), QStringLiteral("ComboBox1"));
            EXPECT_TRUE(Child<QToolButton>(*window, "timer19200Button")->isChecked());
        }
        Stop();
        if (QLatin1String(c.bad) == QLatin1String("Device")) {
            EXPECT_EQ(Stored(c.bad), storedBad) << "no device chosen: the stored value stays";
        } else {
            // The list is gone although nobody touched the port: the placeholder in the box was
            // stored in its place.
            EXPECT_EQ(Stored(c.bad).toString(), QStringLiteral("ComboBox1")) << "the port as the run ended";
        }
    }
}

// The list in the store must not outlive a port typed by hand. It is replaced on OK already, and
// the end of the run must not bring back the list or the placeholder.
TEST_F(SettingsTest, AnUnreadablePortNameIsReplacedOnceTheOperatorTypesOne) {
    Store("ComPort", QStringList{"COM1", "COM3"});
    Start();
    ConfirmPort(QStringLiteral("COM4"));
    EXPECT_EQ(Stored("ComPort").toString(), QStringLiteral("COM4"));
    Stop();
    EXPECT_EQ(Stored("ComPort").toString(), QStringLiteral("COM4"));
}

TEST_F(SettingsTest, AStoreThatCannotBeWrittenIsReportedAndTheProgramGoesOn) {
    // A file where the organisation's folder should be: nothing can be written below it.
    QFile blocker(SettingsPath() + QStringLiteral("/Tarvelon"));
    // Opening for writing creates the empty file, and that is all the test needs: a path cannot
    // lead through a regular file.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    Start();
    EXPECT_TRUE(modal.messages.empty()) << "an unreadable store counts as empty";
    // A marker: a successful save would replace this text with its own, so finding it unchanged
    // later shows that the failed one announced nothing.
    window->SetStatusText("как было");
    modal.dialogAnswer = [&](QDialog& dialog) {
        dialog.show();
        Child<QComboBox>(dialog, "portBox")->setEditText(QStringLiteral("COM7"));
        Child<QPushButton>(dialog, "okButton")->click();
        EXPECT_TRUE(dialog.isVisible()) << "OK did not save, so the dialog stays";
        // OK left the dialog open, so it is closed by hand before its result is returned.
        dialog.close();
        return dialog.result();
    };
    Child<QToolButton>(*window, "settingsButton")->click();
    EXPECT_EQ(modal.messages, std::vector<QString>{Text("Failed to set data for 'ComPort'")});
    EXPECT_EQ(window->StatusText(), Text("как было"));
    // The typed port is in use for this run although the store refused it; a failed save does not
    // undo the edit.
    EXPECT_EQ(PortName(), QStringLiteral("COM7")) << "the port as typed, saved or not";

    // Closing the window saves again and says so while the window is still there...
    window->close();
    EXPECT_EQ(modal.messages, (std::vector<QString>{Text("Failed to set data for 'ComPort'"),
                                                    Text("Failed to set data for 'ComPort'")}))
        << "reported again at exit";
    // ...and nothing is left to wait on a box once it has gone.
    Stop();
    EXPECT_EQ(modal.messages.size(), 2u);
}

// The order matters to the operator, who sees the found ports in it. From COM12, COM3, COM10, com5
// and COM2 only COM10 and COM12 are added: the others are among the first nine already, whatever
// their case. Numbers sort by value, so ttyUSB2 comes before ttyUSB10, which plain text order
// would turn round.
TEST_F(SettingsTest, ProbeTriesTheFirstNinePortsThenTheReportedOnesInNaturalOrder) {
    const struct {
        const char* name;
        QStringList reported;
        QStringList after;  // what follows COM1 to COM9
    } cases[] = {
        {"nothing reported", {}, {}},
        {"Windows: USB adapters at COM10 and up", {"COM12", "COM3", "COM10", "com5", "COM2"}, {"COM10", "COM12"}},
        {"Windows: reported twice", {"COM11", "COM11"}, {"COM11"}},
        {"Linux: adapters by path", {"/dev/ttyUSB10", "/dev/ttyUSB2", "/dev/ttyACM0"},
         {"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10"}},
    };
    QStringList firstNine;
    for (int n = 1; n <= 9; ++n) firstNine << QStringLiteral("COM%1").arg(n);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProbeCandidates(c.reported), firstNine + c.after);
    }
}

// Opening a port can block for long, so the probe does it on a thread of its own. The test holds
// one port in its opening and shows that the dialog still takes typing meanwhile, and that the
// results arriving later do not overwrite it.
TEST_F(SettingsTest, AHangingPortHoldsUpNeitherTheDialogNorTheText) {
    Store("ComPort", QStringLiteral("COM2"));
    probeNames = {QStringLiteral("COM1"), QStringLiteral("COM7"), QStringLiteral("COM12")};
    Start();
    // COM7 hangs in its opening until the test lets it go; COM1 does not open.
    Gate com7;
    // Atomic because the opener sets it on the probe's thread while the test reads it on the
    // window's.
    std::atomic<bool> onWindowThread = false;
    // SetOpener takes a function that makes the opener; the opener then gets one name at a time
    // and answers whether that port opened. Both capture by reference, so the gate and the flag
    // must outlive the probing.
    window->Probe().SetOpener([&](std::int32_t) {
        return [&](const QString& name) {
            if (QThread::currentThread() == qApp->thread()) onWindowThread = true;
            if (name == QLatin1String("COM7")) com7.Wait();
            return name != QLatin1String("COM1");
        };
    });
    QStringList items;
    modal.dialogAnswer = [&](QDialog& dialog) {
        SettingsDialog& settings = AsSettingsDialog(dialog);
        dialog.show();
        EXPECT_TRUE(settings.Probing());
        // The operator types over the text while COM7 hangs.
        QLineEdit* edit = Child<QComboBox>(dialog, "portBox")->lineEdit();
        // Selecting first makes the keys replace the stored COM2 instead of adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("COM12 "));
        EXPECT_EQ(settings.settings().port, "COM12 ");
        com7.Open();
        // The wait keeps the event loop running, which the probe's results need to reach the
        // dialog. The limit of ten seconds turns a probe that never ends into a failure instead of
        // a stuck test.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !settings.Probing(); }, 10000));
        for (int i = 0; i < Child<QComboBox>(dialog, "portBox")->count(); ++i)
            items << Child<QComboBox>(dialog, "portBox")->itemText(i);
        EXPECT_EQ(settings.settings().port, "COM12 ") << "the found ports left the typed text alone";
        Child<QPushButton>(dialog, "okButton")->click();
        return dialog.result();
    };
    Child<QToolButton>(*window, "settingsButton")->click();
    EXPECT_FALSE(onWindowThread) << "the probe opened ports on the window's thread";
    // COM1 did not open and is left out. COM2, the port loaded from the store, is not listed
    // either: the list holds what the probe found, not what the text says.
    EXPECT_EQ(items, (QStringList{QStringLiteral("COM7"), QStringLiteral("COM12")}));
    EXPECT_EQ(PortName(), QStringLiteral("COM12 "));
    EXPECT_EQ(Stored("ComPort").toString(), QStringLiteral("COM12 ")) << "stored as typed; the opening trims it";
    Stop();
}

// Closing only asks the probe to stop; it cannot interrupt an opening in progress. So the dialog
// goes at once, and the thread ends by itself when COM7 returns, without going on to COM12.
TEST_F(SettingsTest, ClosingTheDialogWaitsForNoHangingPort) {
    probeNames = {QStringLiteral("COM1"), QStringLiteral("COM7"), QStringLiteral("COM12")};
    Start();
    Gate com7;
    std::atomic<bool> triedAfterClosing = false;
    window->Probe().SetOpener([&](std::int32_t) {
        return [&](const QString& name) {
            if (name == QLatin1String("COM7")) com7.Wait();
            // COM12 comes after COM7, so an attempt on it can only mean that the probe went on
            // after COM7 was let go.
            if (name == QLatin1String("COM12")) triedAfterClosing = true;
            return true;
        };
    });
    modal.dialogAnswer = [&](QDialog& dialog) {
        dialog.show();
        // Closing must wait until the probe is really inside COM7. Closed sooner, the dialog might
        // stop it before it hangs, and the test would prove nothing.
        EXPECT_TRUE(QTest::qWaitFor([&] { return com7.Reached(); }, 10000));
        dialog.close();
        EXPECT_FALSE(AsSettingsDialog(dialog).Probing()) << "stopped as the dialog hid";
        return dialog.result();
    };
    // Returns with the dialog gone while COM7 still hangs on the probe's thread.
    Child<QToolButton>(*window, "settingsButton")->click();
    // The dialog's Probing is false by now, yet the finder is not idle: the first tells whether
    // the dialog still expects results, the second whether the thread is still at work.
    EXPECT_FALSE(window->Probe().Idle());

    com7.Open();
    // Besides being checked, this wait protects the test's own locals: the opener holds the gate
    // and the flag by reference, so the probe must be done before they go.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Probe().Idle(); }, 10000));
    EXPECT_FALSE(triedAfterClosing) << "a stopped probe tries no further name";
    EXPECT_TRUE(modal.messages.empty());
}

// The dialog is built here without a main window, which shows that it only edits a value: saving
// is the business of whoever opened it.
TEST_F(SettingsTest, TheDialogGivesBackItsSettingsWithTheEditAndStoresNothing) {
    // The folders pass through untouched: OK saves what the dialog gives back.
    const Settings cases[] = {
        {"COM3", DeviceProfile::Console, "/home/техник/планы", "/home/техник/прошивки"},
        {"ComboBox1", std::nullopt, {}, {}},
        {"/dev/ttyUSB0", DeviceProfile::Timer9600, {}, "/media/usb"},
    };
    PortFinder probe;
    // With no candidates the probe opens none of the machine's real ports. The finder is declared
    // outside the loop and so outlives the dialogs that use it.
    probe.SetCandidates([] { return QStringList(); });
    for (const Settings& given : cases) {
        SCOPED_TRACE(given.port);
        {
            SettingsDialog dialog(given, probe);
            EXPECT_EQ(Child<QComboBox>(dialog, "portBox")->currentText(), QString::fromStdString(given.port));
            // Checked before the edit: merely opening the dialog changes no field, not even an
            // absent device or an empty folder.
            EXPECT_EQ(dialog.settings(), given);
            Child<QComboBox>(dialog, "portBox")->setEditText(QStringLiteral("COM12 "));
            // Only the port differs from the value given, and its trailing space is kept.
            EXPECT_EQ(dialog.settings(), (Settings{"COM12 ", given.device, given.addFileFolder, given.imageFolder}));
            // Without anyone to save them, OK simply closes.
            dialog.show();
            Child<QPushButton>(dialog, "okButton")->click();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
        EXPECT_FALSE(Stored("ComPort").isValid());
        EXPECT_FALSE(Stored("Device").isValid());
    }
    // The runs that go through Start make this file even when it stays empty; the dialog alone
    // must not.
    EXPECT_FALSE(QFile::exists(SettingsPath() + QStringLiteral("/Tarvelon/Brimsel.ini")));
}

TEST_F(SettingsTest, DialogLooksAsDrawn) {
    Start();
    window->show();
    // The main window needs its native window before the dialog opens, for the check of the
    // transient parent further down.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The expectations sit inside the answer. If the button opened no dialog they would be skipped
    // without a word, so the flag proves that they ran.
    bool opened = false;
    modal.dialogAnswer = [&](QDialog& dialog) {
        opened = true;
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), Text("Настройки"));
        EXPECT_EQ(dialog.size(), QSize(207, 125));
        // Equal smallest and largest sizes mean that the dialog cannot be resized.
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
        EXPECT_EQ(dialog.windowType(), Qt::Dialog);
        EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(0xD7, 0xFF, 0xD7));
        EXPECT_EQ(Child<QLabel>(dialog, "portCaption")->text(), Text("COM-порт"));
        EXPECT_EQ(Child<QLabel>(dialog, "portCaption")->pos(), QPoint(16, 11));
        auto* portBox = Child<QComboBox>(dialog, "portBox");
        EXPECT_EQ(portBox->geometry(), QRect(88, 8, 105, 21));
        EXPECT_TRUE(portBox->isEditable());
        EXPECT_EQ(portBox->insertPolicy(), QComboBox::NoInsert);
        EXPECT_EQ(portBox->count(), 0);
        // The port box has the focus from the start, so the operator can type at once; with OK as
        // the default button, Enter then finishes.
        EXPECT_EQ(dialog.focusWidget(), portBox);
        EXPECT_EQ(Child<QPushButton>(dialog, "okButton")->geometry(), QRect(112, 96, 75, 25));
        EXPECT_EQ(Child<QPushButton>(dialog, "okButton")->text(), QStringLiteral("OK"));
        EXPECT_TRUE(Child<QPushButton>(dialog, "okButton")->isDefault());
        // Centred on the screen, above the main window and so off the task bar.
        const QScreen* screen = dialog.screen();
        // Taken from the screen's available area, which leaves out the task bar, so the test holds
        // on any screen size.
        EXPECT_EQ(dialog.pos(),
                  QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, dialog.size(), screen->availableGeometry()).topLeft());
        EXPECT_EQ(dialog.parentWidget(), window.get());
        // The parent widget alone says nothing about the window system. The transient parent is
        // what keeps the dialog above the main window, and windowHandle is null until a native
        // window exists.
        EXPECT_EQ(dialog.windowHandle() ? dialog.windowHandle()->transientParent() : nullptr, window->windowHandle());
        dialog.close();
        return dialog.result();
    };
    Child<QToolButton>(*window, "settingsButton")->click();
    EXPECT_TRUE(opened);
}

TEST_F(SettingsTest, EnterPressesOkAndEscapeClosesNothing) {
    Start();
    const struct {
        Qt::Key key;
        bool closes;
    } cases[] = {{Qt::Key_Escape, false}, {Qt::Key_Return, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        modal.dialogAnswer = [&](QDialog& dialog) {
            dialog.show();
            // The key goes to the port box, where the focus is, so this also shows that the
            // editable box does not swallow Enter.
            QTest::keyClick(Child<QComboBox>(dialog, "portBox"), c.key);
            EXPECT_EQ(dialog.isVisible(), !c.closes);
            // Escape left the dialog open, so it has to be closed here. Closing this way saves
            // nothing, which the empty status line confirms afterwards.
            if (dialog.isVisible()) dialog.close();
            return dialog.result();
        };
        // Emptied before each key, so that any text found later comes from this row's save.
        window->SetStatusText("");
        Child<QToolButton>(*window, "settingsButton")->click();
        EXPECT_EQ(window->StatusText().isEmpty(), !c.closes);
    }
}

// The add dialog and the image dialog each open in the folder last chosen from, kept as the
// port is: stored on the settings dialog's OK and as the window closes, loaded on the next
// start.
TEST_F(SettingsTest, EachFileDialogsFolderSurvivesARestart) {
    const struct {
        const char* button;
        const char* stored;
        const char* file;
    } cases[] = {
        {"addFileButton", "AddFileFolder", "план.ypl"},
        {"writeImageButton", "ImageFolder", "прошивка.fwb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        QTemporaryDir caseSettings;
        SettingsStore::UseDirectory(caseSettings.path());
        QTemporaryDir first, second;
        // Both folders hold a file of the same name, so only the folder tells the two choices
        // apart.
        for (const QTemporaryDir* folder : {&first, &second}) {
            QFile file(folder->filePath(Text(c.file)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("0123456789");
        }
        // The technician opens the dialog, notes where it is, and picks the file in `folder`
        // (none: cancels).
        QString opened;
        const auto choose = [&](const QTemporaryDir* folder) {
            modal.messageAnswer = QMessageBox::Yes;  // the image button asks first
            modal.dialogAnswer = [&](QDialog& dialog) {
                auto& files = dynamic_cast<QFileDialog&>(dialog);
                // Noted before a file is selected, because selecting one by its full path moves
                // the dialog to that file's folder.
                opened = files.directory().absolutePath();
                // Both returns are cast to int because a lambda without a stated return type needs
                // the same type from each of them.
                if (folder == nullptr) return int(QDialog::Rejected);
                files.selectFile(folder->filePath(Text(c.file)));
                return int(QDialog::Accepted);
            };
            Child<QToolButton>(*window, c.button)->click();
            // The answers are put back so that they do not reply to a later box or dialog, such as
            // the settings dialog that ConfirmPort opens.
            modal.dialogAnswer = nullptr;
            modal.messageAnswer = QMessageBox::Ok;
            // Drops what the chosen file may have queued for the device, so that the next step
            // starts with an empty queue.
            window->Session().link.AbortQueue();
        };

        Start();
        choose(&first);
        EXPECT_EQ(opened, QDir::homePath()) << "nothing stored yet";
        EXPECT_FALSE(Stored(c.stored).isValid()) << "kept until the settings are saved";
        // OK saves the settings as a whole, so confirming a port writes the folder kept since the
        // first choice too.
        ConfirmPort(QStringLiteral("/dev/ttyUSB3"));
        EXPECT_EQ(Stored(c.stored).toString(), QDir::toNativeSeparators(first.path()));
        choose(nullptr);
        EXPECT_EQ(opened, first.path());
        choose(&second);
        // The dialog still opens in the first folder here: the second becomes the starting place
        // only once a file in it has been accepted.
        EXPECT_EQ(opened, first.path());
        window->close();
        EXPECT_EQ(Stored(c.stored).toString(), QDir::toNativeSeparators(second.path()));
        Stop();

        Start();
        choose(nullptr);
        EXPECT_EQ(opened, second.path());
        Stop();
        EXPECT_EQ(Stored(c.stored).toString(), QDir::toNativeSeparators(second.path())) << "a cancel keeps it";
    }
}

// A folder is a convenience: one that has gone, or a value that cannot be read, opens the
// dialog in the home folder without a box, and is left stored as it was.
TEST_F(SettingsTest, AFolderThatIsGoneOpensTheHomeFolder) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("plan.ypl"));
    QFile(file).open(QIODevice::WriteOnly);
    const struct {
        const char* name;
        QVariant value;
    } cases[] = {
        {"gone", QStringLiteral("/nonexistent/папка")},
        {"a file", file},
        {"empty", QString()},
        {"a list", QStringList{QStringLiteral("/tmp"), QStringLiteral("/var")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseSettings;
        SettingsStore::UseDirectory(caseSettings.path());
        // Both keys get the same bad value, so one run covers the add dialog and the image dialog.
        Store("AddFileFolder", c.value);
        Store("ImageFolder", c.value);
        modal.messages.clear();
        Start();
        EXPECT_TRUE(modal.messages.empty());
        std::vector<QString> opened;
        modal.messageAnswer = QMessageBox::Yes;
        modal.dialogAnswer = [&](QDialog& dialog) {
            opened.push_back(dynamic_cast<QFileDialog&>(dialog).directory().absolutePath());
            return int(QDialog::Rejected);
        };
        Child<QToolButton>(*window, "addFileButton")->click();
        Child<QToolButton>(*window, "writeImageButton")->click();
        modal.dialogAnswer = nullptr;
        modal.messageAnswer = QMessageBox::Ok;
        // Two entries in the order of the clicks also prove that both dialogs really opened, the
        // image one after its question was answered with Yes.
        EXPECT_EQ(opened, (std::vector<QString>{QDir::homePath(), QDir::homePath()}));
        Stop();
        EXPECT_EQ(Stored("AddFileFolder"), c.value);
        EXPECT_EQ(Stored("ImageFolder"), c.value);
    }
}

// The settings file of a version that kept no folders loads as it always did, and a run
// that chose no file writes none into it.
TEST_F(SettingsTest, AnOlderSettingsFileLoadsAsBefore) {
    QDir().mkpath(SettingsPath() + QStringLiteral("/Tarvelon"));
    {
        QFile out(SettingsPath() + QStringLiteral("/Tarvelon/Brimsel.ini"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[General]\nComPort=/dev/ttyUSB0\nDevice=1\n");
    }
    Start();
    EXPECT_EQ(PortName(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_TRUE(Child<QToolButton>(*window, "timer19200Button")->isChecked());
    EXPECT_EQ(window->settings().addFileFolder, "");
    EXPECT_EQ(window->settings().imageFolder, "");
    EXPECT_TRUE(modal.messages.empty());
    Stop();
    // The end of the run saved the settings again, yet the keys are the same two: an empty folder
    // is left out instead of being written as an empty value.
    EXPECT_EQ(SettingsStore().Settings().allKeys(), (QStringList{QStringLiteral("ComPort"), QStringLiteral("Device")}));
}

}  // namespace
}  // namespace brimsel::testing
