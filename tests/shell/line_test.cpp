// The windows on a real serial line: a pseudo-terminal stands in for the COM port, the
// test plays the device at its far end, and the window's own QtSerialPort opens it.
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QMessageBox>
#include <QSerialPort>
#include <QSignalSpy>
#include <QToolButton>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "fakes.h"
#include "pseudo_terminal.h"
#include "event_wait.h"
#include "shell_fixture.h"
#include "file_table_grid.h"

namespace brimsel::testing {
namespace {

constexpr int kLineWaitMs = 10000;

// The far end of the line, named the way the windows take a port name.
// A pseudo-terminal reached through a name of the test's own. Once the line vanishes that
// name is gone for good, whereas the system may hand its /dev/pts number straight to a
// terminal of another test running beside this one. The name's last part is unique too,
// as the serial port's lock file is named after it.
class Line : public PseudoTerminal {
public:
    Line() {
        if (!QFile::link(QString::fromStdString(PseudoTerminal::Path()), link_))
            throw std::runtime_error("cannot link the line to " + link_.toStdString());
    }
    QString Path() const { return link_; }
    void Vanish() {
        QFile::remove(link_);
        PseudoTerminal::Vanish();
    }

private:
    QTemporaryDir dir_;
    QString link_ = dir_.filePath(QStringLiteral("line-") + QFileInfo(dir_.path()).fileName());
};


class LineTest : public ShellTest {
protected:
    bool ProgramSent(const Frame& frame) {
        return QTest::qWaitFor(
            [&] {
                const auto sent = line.Received();
                return std::search(sent.begin(), sent.end(), frame.begin(), frame.end()) != sent.end();
            },
            kLineWaitMs);
    }
    // The device asks for a command, sees the expected one and answers it; returns once
    // the program has taken the answer.
    void Serve(CommandCode expectedCode, const Frame& answer) {
        const auto& queue = window->Session().link.Queue();
        ASSERT_FALSE(queue.empty());
        ASSERT_EQ(queue.head().code, expectedCode);
        const QueuedCommand head = queue.head();
        line.Send(ReadyFrame());
        ASSERT_TRUE(ProgramSent(MakeFrame(expectedCode, Frame(head.payload, head.payload + head.length - 1))));
        const auto state = [&] { return std::pair(queue.size(), queue.empty() ? -1 : int(queue.head().code)); };
        const auto before = state();
        line.Send(answer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return state() != before; }, kLineWaitMs));
    }

    // What the device work wrote has reached the widgets.
    void ShownUp() {
        ASSERT_TRUE(RunEventsUntil([this] { return !window->Presenter().Pending(); }, kLineWaitMs));
    }

    Line line;
};

TEST_F(LineTest, FirstShowingReadsTheDirectoryFromTheDevice) {
    Store("ComPort", line.Path());
    Start();
    window->show();
    EXPECT_EQ(window->StatusText(), Text("Порт открыт"));
    EXPECT_TRUE(window->Watchdog().Enabled());
    EXPECT_EQ(Child<QLabel>(*window, "queueCounter")->text(), QStringLiteral("1"));

    Serve(CommandCode::Directory, MakeFrame(CommandCode::Directory, {1}));
    ShownUp();
    EXPECT_EQ(GridRowCount(*Child<FileTable>(*window, "fileTable")), 3);
    // "Годовой план" in code page 1251.
    Serve(CommandCode::DirectoryEntry, MakeFrame(CommandCode::DirectoryEntry, {0, 0, 0x01, 0x00, 0x10, 0x00, 12, 0xC3, 0xEE, 0xE4, 0xEE,
                                                           0xE2, 0xEE, 0xE9, ' ', 0xEF, 0xEB, 0xE0, 0xED}));
    Serve(CommandCode::FreeSpace, MakeFrame(CommandCode::FreeSpace, {0x10, 0x27}));
    ShownUp();

    EXPECT_EQ(GridCellText(*Child<FileTable>(*window, "fileTable"), 1, 1), Text("Годовой план"));
    EXPECT_EQ(GridCellText(*Child<FileTable>(*window, "fileTable"), 3, 1), Text("16 б."));
    EXPECT_EQ(GridCellText(*Child<FileTable>(*window, "fileTable"), 1, 2), Text("Свободно - 10000 байт"));
    EXPECT_EQ(window->StatusText(), Text("Операция успешно завершена."));
    EXPECT_EQ(Child<QLabel>(*window, "queueCounter")->text(), QStringLiteral("0"));
    EXPECT_FALSE(window->Port().IsOpen());
    EXPECT_FALSE(window->Watchdog().Enabled());
}

TEST_F(LineTest, ChoosingADeviceMidOperationReopensThePortAtTheNewRate) {
    Store("ComPort", line.Path());
    Start();
    Child<QToolButton>(*window, "refreshButton")->click();
    ASSERT_TRUE(window->Port().IsOpen());
    EXPECT_EQ(line.LineSpeed(), speed_t(B9600));
    // Half a ready frame waits in the receive buffer while the port is cycled.
    const Frame& ready = ReadyFrame();
    line.Send(Frame(ready.begin(), ready.begin() + 3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Session().link.BytesHeld() == 3; }, kLineWaitMs));

    auto* serial = window->Port().Serial().findChild<QSerialPort*>();
    ASSERT_NE(serial, nullptr);
    QSignalSpy closings(serial, &QSerialPort::aboutToClose);
    Child<QToolButton>(*window, "consoleButton")->click();
    EXPECT_EQ(closings.count(), 1) << "closed and opened again, not just retuned";
    EXPECT_TRUE(window->Port().IsOpen());
    EXPECT_EQ(line.LineSpeed(), speed_t(B1000000));
    EXPECT_EQ(window->StatusText(), Text("Порт открыт")) << "the reopening writes nothing";
    EXPECT_TRUE(window->Watchdog().Enabled());
    EXPECT_EQ(window->Session().link.BytesHeld(), 3u);
    EXPECT_TRUE(modal.messages.empty());

    // The frame begun before the change completes after it and is answered.
    line.Send(Frame(ready.begin() + 3, ready.end()));
    EXPECT_TRUE(ProgramSent(MakeFrame(CommandCode::Directory)));
}

TEST_F(LineTest, AFailedReopeningReachesTheErrorBoxAndLeavesThePortClosed) {
    Store("ComPort", line.Path());
    Start();
    Child<QToolButton>(*window, "refreshButton")->click();
    ASSERT_TRUE(window->Port().IsOpen());

    line.Vanish();
    Child<QToolButton>(*window, "timer19200Button")->click();
    EXPECT_EQ(modal.messages, std::vector<QString>{Text("Невозможно открыть порт!")});
    EXPECT_FALSE(window->Port().IsOpen());
    EXPECT_TRUE(Child<QToolButton>(*window, "timer19200Button")->isChecked());
    EXPECT_EQ(window->Port().BaudRate(), 19200);
    EXPECT_EQ(window->windowTitle(), Text("Орбис-5 (19200). Менеджер файлов."));
    EXPECT_EQ(Child<QLabel>(*window, "queueCounter")->text(), QStringLiteral("1")) << "the operation waits for the watchdog";
}

// Only a write is worth a question: a listing or a delete stopped with its command on the
// line leaves the device whole, so the window closes at once and unasked; an erase asks,
// and No leaves it running.
TEST_F(LineTest, ClosingAsksOnlyWhileAWriteIsUnderWay) {
    const struct {
        const char* name;
        std::function<bool(FileStore&)> start;
        const char* question;  // null: closes unasked
    } cases[] = {
        {"listing", [](FileStore& store) { return store.QueueListing().Queued(); }, nullptr},
        {"delete", [this](FileStore& store) {
             // A listing read first, which numbers the file deleted.
             if (!store.QueueListing().Queued()) return false;
             for (const Frame& answer : {DirectoryCount(1), DirectoryEntry(0, 0x8000, 5, {'F'}), FreeMemory(500)})
                 for (const Frame* frame : {&ReadyFrame(), &answer})
                     window->Session().link.OnBytesReceived(frame->data(), frame->size());
             return store.QueueDelete(0).Queued();
         }, nullptr},
        {"erase", [](FileStore& store) { return store.QueueEraseAll().Queued(); },
         "Идет удаление всех файлов устройства!\n\rЗакрыть программу?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Store("ComPort", line.Path());
        Start();
        ASSERT_TRUE(c.start(window->Session().store));
        line.Send(ReadyFrame());
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->Session().link.HeadOnLine(); }, kLineWaitMs));
        modal.messages.clear();
        modal.messageAnswer = QMessageBox::No;

        const bool closed = window->close();
        if (c.question == nullptr) {
            EXPECT_TRUE(closed) << "closed at once, not after waiting for the answer";
            EXPECT_TRUE(modal.messages.empty());
            EXPECT_TRUE(window->Session().link.Queue().empty());
            EXPECT_FALSE(window->Port().IsOpen());
        } else {
            EXPECT_FALSE(closed);
            EXPECT_EQ(modal.messages, std::vector<QString>{Text(c.question)});
            EXPECT_FALSE(window->Session().link.Queue().empty());
            EXPECT_TRUE(window->Port().IsOpen());
        }
        Stop();
    }
}

// Opening the settings takes the port from a running operation. A write is only stopped
// once the technician agrees; then the window ends it as an interruption and the dialog
// opens. No opens nothing and leaves it running. Any other operation is left as it was.
TEST_F(LineTest, SettingsAskFirstWhileAnEraseRuns) {
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "yes" : "no");
        Store("ComPort", line.Path());
        Start();
        ASSERT_TRUE(window->Session().store.QueueEraseAll().Queued());
        modal.messages.clear();
        modal.messageAnswer = answer;
        int opened = 0;
        modal.dialogAnswer = [&](QDialog& dialog) {
            ++opened;
            EXPECT_TRUE(window->Session().link.Queue().empty()) << "the erase was stopped before the dialog opened";
            return dialog.result();
        };
        Child<QToolButton>(*window, "settingsButton")->click();
        modal.dialogAnswer = nullptr;
        EXPECT_EQ(modal.messages,
                  std::vector<QString>{Text("Идет удаление всех файлов устройства!\n\rПрервать операцию и открыть настройки?")});
        if (answer == QMessageBox::No) {
            EXPECT_EQ(opened, 0);
            EXPECT_EQ(window->Session().link.Queue().size(), 1u);
            EXPECT_TRUE(window->Port().IsOpen());
        } else {
            EXPECT_EQ(opened, 1);
            EXPECT_FALSE(window->Port().IsOpen());
            ASSERT_TRUE(RunEventsUntil([this] { return !window->Presenter().Pending(); }, kLineWaitMs));
            EXPECT_EQ(window->StatusText(), Text("Операция прервана!"));
        }
        Stop();
    }
}

TEST_F(LineTest, ProbeListsThePortsThatOpenAndKeepsTheText) {
    Line second;
    probeNames = {line.Path(), QStringLiteral("/dev/brimsel-no-such-port"), second.Path()};
    Store("ComPort", line.Path());
    Start();
    Child<QToolButton>(*window, "refreshButton")->click();  // an operation is running on the first line
    ASSERT_TRUE(window->Port().IsOpen());

    std::vector<QStringList> lists;
    modal.dialogAnswer = [&](QDialog& dialog) {
        dialog.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !AsSettingsDialog(dialog).Probing(); }, kLineWaitMs));
        QStringList items;
        for (int i = 0; i < Child<QComboBox>(dialog, "portBox")->count(); ++i) items << Child<QComboBox>(dialog, "portBox")->itemText(i);
        lists.push_back(items);
        EXPECT_EQ(Child<QComboBox>(dialog, "portBox")->currentText(), line.Path());
        dialog.close();
        return dialog.result();
    };
    Child<QToolButton>(*window, "settingsButton")->click();
    // The running operation lost its port only; its queue and watchdog are left to it.
    EXPECT_FALSE(window->Port().IsOpen());
    EXPECT_EQ(Child<QLabel>(*window, "queueCounter")->text(), QStringLiteral("1"));
    EXPECT_TRUE(window->Watchdog().Enabled());

    second.Vanish();
    Child<QToolButton>(*window, "settingsButton")->click();  // each showing probes afresh

    const std::vector<QStringList> expected = {{line.Path(), second.Path()}, {line.Path()}};
    EXPECT_EQ(lists, expected);
    EXPECT_EQ(PortName(), line.Path());
}

TEST_F(LineTest, TheProbeOpensPortsOfItsOwnAtTheChosenDevicesRate) {
    const struct {
        const char* name;
        QVariant device;  // as stored; invalid: none
        std::int32_t rate;
    } cases[] = {
        {"no device chosen", {}, 9600},
        {"console", 0, 1000000},
        {"timer 19200", 1, 19200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseSettings;
        SettingsStore::UseDirectory(caseSettings.path());
        Store("ComPort", line.Path());
        if (c.device.isValid()) Store("Device", c.device);
        probeNames = {line.Path()};
        Start();
        std::vector<std::int32_t> rates;
        window->Probe().SetOpener([&](std::int32_t rate) {
            rates.push_back(rate);
            return PortScan::SerialOpener(rate);
        });
        Child<QToolButton>(*window, "refreshButton")->click();  // an operation is running on the line
        ASSERT_TRUE(window->Port().IsOpen());
        auto* live = window->Port().Serial().findChild<QSerialPort*>();
        ASSERT_NE(live, nullptr);
        QSignalSpy closings(live, &QSerialPort::aboutToClose);

        QStringList found;
        modal.dialogAnswer = [&](QDialog& dialog) {
            EXPECT_FALSE(live->isOpen()) << "the window let go of its port before the dialog showed";
            EXPECT_EQ(closings.count(), 1);
            dialog.show();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !AsSettingsDialog(dialog).Probing(); }, kLineWaitMs));
            for (int i = 0; i < Child<QComboBox>(dialog, "portBox")->count(); ++i) found << Child<QComboBox>(dialog, "portBox")->itemText(i);
            dialog.close();
            return dialog.result();
        };
        Child<QToolButton>(*window, "settingsButton")->click();
        EXPECT_EQ(rates, std::vector<std::int32_t>{c.rate});
        EXPECT_EQ(found, QStringList{line.Path()}) << "the line opened for the probe's own port";
        EXPECT_EQ(closings.count(), 1) << "the probe never opened or closed the window's port";
        EXPECT_FALSE(window->Port().IsOpen());
        EXPECT_EQ(window->Port().BaudRate(), c.rate);
        Stop();
    }
}

}  // namespace
}  // namespace brimsel::testing
