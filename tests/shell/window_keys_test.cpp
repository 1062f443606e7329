// The main window from the keyboard: the keys that do what the buttons do, Delete's
// question, Escape's stop, and Tab's way through the controls. A pseudo-terminal stands in
// for the port; the device's answers are handed to the link.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QToolButton>

#include <fstream>
#include <string>
#include <vector>

#include "actions/technician_actions.h"
#include "event_wait.h"
#include "fakes.h"
#include "file_table_grid.h"
#include "link/device_profile.h"
#include "pseudo_terminal.h"
#include "shell_fixture.h"

namespace brimsel::testing {
namespace {

class WindowKeys : public ShellTest {
protected:
    // The window shown and active on a line of its own, the start-up listing dropped.
    void StartOnLine() {
        Store("ComPort", QString::fromStdString(line.Path()));
        Start();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->Session().link.AbortQueue();
        window->Presenter().Flush();
    }
    // The device pulls the command at the head with a ready frame and answers it.
    void Pulled(const Frame& answer) {
        for (const Frame* frame : {&ReadyFrame(), &answer})
            window->Session().link.OnBytesReceived(frame->data(), static_cast<std::uint16_t>(frame->size()));
    }
    // Three files listed and a fourth whose entry has not come: table rows 1-3 files, 4
    // empty, 5 the free memory.
    // The three files read to the end, then a listing of four broken off before the
    // fourth entry came.
    void ListFiles() {
        for (const std::uint8_t files : {3, 4}) {
            ASSERT_TRUE(window->Session().store.QueueListing().Queued());
            Pulled(DirectoryCount(files));
            ListThree();
            if (files == 3) Pulled(FreeMemory(500));
        }
        window->Session().link.AbortQueue();
        window->Presenter().Flush();
    }
    void ListThree() {
        Pulled(DirectoryEntry(0, 0x8000, 10, {'F', '0'}));
        // "План" in code page 1251.
        Pulled(DirectoryEntry(1, 0x8000, 10, {0xCF, 0xEB, 0xE0, 0xED}));
        // "F2" as the device stores it: padded to an odd length.
        Pulled(DirectoryEntry(2, 0x8000, 10, {'F', '2', ' '}));
    }
    // An image write two chunks in, nothing on the line.
    void StartImageWrite() {
        const std::string path = files.filePath(QStringLiteral("main.fwb")).toStdString();
        std::ofstream(path, std::ios::binary) << std::string(100, 'x');
        WriteImageFile(window->Dialogs(), window->Session().firmware, path);
        ASSERT_FALSE(window->Session().link.Queue().empty());
        for (std::uint16_t address : {0x00, 0x20}) Pulled(MakeFrame(CommandCode::Program, {std::uint8_t(address), 0, 0}));
        window->Presenter().Flush();
    }
    void Press(QKeySequence keys) {
        modal.messages.clear();
        QTest::keySequence(window.get(), keys);
    }
    const CommandQueue& Queue() { return window->Session().link.Queue(); }

    PseudoTerminal line;
    QTemporaryDir files;
};

// Each key does what its button does: F5 lists the files, Insert and Ctrl+O open the add
// dialog; none of them does anything while a modal dialog holds the window.
TEST_F(WindowKeys, KeysDoWhatTheirButtonsDo) {
    StartOnLine();
    Press(Qt::Key_F5);
    ASSERT_EQ(Queue().size(), 1u);
    EXPECT_EQ(Queue()[0].code, CommandCode::Directory);
    EXPECT_TRUE(window->Port().IsOpen());
    window->Session().link.AbortQueue();

    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_O)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        int chooser = 0;
        modal.dialogAnswer = [&](QDialog& dialog) {
            if (qobject_cast<QFileDialog*>(&dialog) != nullptr) ++chooser;
            // A key pressed while the dialog is up is the dialog's, not the window's.
            dialog.setWindowModality(Qt::ApplicationModal);
            dialog.show();
            QTest::keyClick(&dialog, Qt::Key_F5);
            QTest::keyClick(window.get(), Qt::Key_F5);
            dialog.hide();
            return int(QDialog::Rejected);
        };
        Press(keys);
        modal.dialogAnswer = nullptr;
        EXPECT_EQ(chooser, 1);
        EXPECT_TRUE(Queue().empty());
    }
}

// Delete asks about the current row's file by its number and name (without the device's
// padding space), default No, and deletes it only on Yes, as a double click does; rows the double
// click would do nothing for ask nothing.
TEST_F(WindowKeys, DeleteAsksAboutTheCurrentFileAndDeletesItOnYesOnly) {
    StartOnLine();
    ListFiles();
    FileTable& table = *Child<FileTable>(*window, "fileTable");
    ASSERT_EQ(GridRowCount(table), 6);
    table.setFocus();
    const struct {
        const char* what;
        int row;  // the listing's row, from 0
        QMessageBox::StandardButton answer;
        const char* question;  // null: none
        int index;             // the entry deleted, -1 for none
    } cases[] = {
        {"answered No", 1, QMessageBox::No, "Удалить файл № 2 \"План\"?", -1},
        {"answered Yes", 1, QMessageBox::Yes, "Удалить файл № 2 \"План\"?", 1},
        {"the last file", 2, QMessageBox::Yes, "Удалить файл № 3 \"F2\"?", 2},
        {"a row whose entry has not come", 3, QMessageBox::Yes, nullptr, -1},
        {"the free-memory row", 4, QMessageBox::Yes, nullptr, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        table.setCurrentIndex(table.model()->index(c.row, kNameColumn));
        modal.messageAnswer = c.answer;
        Press(Qt::Key_Delete);
        if (c.question != nullptr) EXPECT_EQ(modal.messages, std::vector<QString>{Text(c.question)});
        else EXPECT_TRUE(modal.messages.empty());
        if (c.index < 0) {
            EXPECT_TRUE(Queue().empty());
        } else {
            ASSERT_EQ(Queue().size(), 2u);
            EXPECT_EQ(Queue()[0].code, CommandCode::DeleteFile);
            EXPECT_EQ(int(Queue()[0].payload[0]), c.index);
            EXPECT_EQ(Queue()[1].code, CommandCode::Directory);
        }
        window->Session().link.AbortQueue();
    }
}

TEST_F(WindowKeys, EscapeWithNothingRunningAsksNothing) {
    StartOnLine();
    Press(Qt::Key_Escape);
    EXPECT_TRUE(modal.messages.empty());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->Port().IsOpen());
}

// Escape during an image write names what stopping leaves; No lets the write go on, Yes
// stops it as an interruption: the queue dropped, the port closed, the cut named in the
// status line and in its box. The window then works as before.
TEST_F(WindowKeys, EscapeStopsAWriteOnlyOnYesNamingWhatItCut) {
    StartOnLine();
    StartImageWrite();
    const QString question =
        Text("Идет запись основной программы: в пульте останется неполная программа!\n\rПрервать операцию?");
    modal.messageAnswer = QMessageBox::No;
    Press(Qt::Key_Escape);
    EXPECT_EQ(modal.messages, std::vector<QString>{question});
    EXPECT_FALSE(Queue().empty());
    EXPECT_TRUE(window->Port().IsOpen());
    Pulled(MakeFrame(CommandCode::Program, {0x40, 0, 0}));
    EXPECT_EQ(window->Session().link.CurrentTransfer().done, 96u) << "the write goes on";

    modal.messageAnswer = QMessageBox::Yes;
    Press(Qt::Key_Escape);
    ASSERT_TRUE(RunEventsUntil([this] { return !window->Presenter().Pending(); }, 5000));
    const QString cut = Text("Операция прервана! В пульте неполная программа (программирование, адрес 60h, записано 96 из "
                             "100 байт): запишите ее заново перед перезапуском пульта.");
    EXPECT_EQ(window->StatusText(), cut);
    EXPECT_EQ(modal.messages, (std::vector<QString>{question, cut}));
    EXPECT_TRUE(Queue().empty());
    EXPECT_FALSE(window->Port().IsOpen());
    EXPECT_EQ(Child<QLabel>(*window, "queueCounter")->text(), QStringLiteral("0"));

    // Stopped, not closed: the next operation opens the port and its commands go out.
    const std::size_t sent = line.Received().size();
    Press(Qt::Key_F5);
    EXPECT_TRUE(window->Port().IsOpen());
    for (const std::uint8_t byte : ReadyFrame()) window->Session().link.OnBytesReceived(&byte, 1);
    const Frame listing = MakeFrame(CommandCode::Directory);
    const auto& received = line.Received(sent + listing.size());
    EXPECT_EQ(Frame(received.end() - std::ptrdiff_t(listing.size()), received.end()), listing);
}

// A listing cut short leaves the device whole: the bare question, and Yes drops it at once.
TEST_F(WindowKeys, EscapeDuringAListingAsksTheBareQuestion) {
    StartOnLine();
    Press(Qt::Key_F5);
    Pulled(DirectoryCount(3));
    modal.messageAnswer = QMessageBox::Yes;
    Press(Qt::Key_Escape);
    EXPECT_EQ(modal.messages, std::vector<QString>{Text("Прервать операцию?")});
    EXPECT_TRUE(Queue().empty());
    EXPECT_FALSE(window->Port().IsOpen());
    window->Presenter().Flush();
    EXPECT_EQ(window->StatusText(), Text("Операция прервана!"));
}

// Tab walks the toolbar as it reads, then the table, and round again; Space and Enter
// press the button Tab is on. A click gives no button the focus, so no focus frame.
TEST_F(WindowKeys, TabWalksTheControlsInOrderAndKeysPressTheFocusedButton) {
    StartOnLine();
    // Before any device is chosen, and with one chosen: its button, disabled, is passed by.
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "a device chosen" : "no device chosen");
        if (chosen) window->ChooseDevice(kDevices[0].profile);
        // The device buttons are one stop, as an exclusive choice is; the arrows go
        // between them.
        std::vector<std::string> devices;
        for (const DeviceRow& device : kDevices) {
            const std::string name = std::string(device.word) + "Button";
            if (Child<QToolButton>(*window, name.c_str())->isEnabled()) devices.push_back(name);
        }
        std::vector<std::string> order = {devices.front()};
        for (const char* name : {"settingsButton", "refreshButton", "writeImageButton", "eraseAllButton", "addFileButton", "fileTable"})
            order.push_back(name);
        order.push_back(order.front());

        Child<FileTable>(*window, "fileTable")->setFocus();
        std::vector<std::string> walked;
        for (std::size_t i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked.push_back(QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
        }
        EXPECT_EQ(walked, order);
        ASSERT_GE(devices.size(), 2u);
        Child<QToolButton>(*window, devices[0].c_str())->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), devices[1]);
    }

    auto* refresh = Child<QToolButton>(*window, "refreshButton");
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        refresh->setFocus();
        QTest::keyClick(refresh, key);
        ASSERT_EQ(Queue().size(), 1u);
        EXPECT_EQ(Queue()[0].code, CommandCode::Directory);
        window->Session().link.AbortQueue();
    }

    Child<FileTable>(*window, "fileTable")->setFocus();
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_FALSE(refresh->hasFocus());
    EXPECT_EQ(Queue().size(), 1u);
}

}  // namespace
}  // namespace brimsel::testing
