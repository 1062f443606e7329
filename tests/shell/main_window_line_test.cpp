// The main window on a line of its own: its questions, the double click and a port the user
// may not open. A pseudo-terminal stands in for the port, so these run where pseudo-terminals
// exist.
#include <QMessageBox>
#include <QProgressBar>
#include <QLabel>
#include <QHostAddress>
#include <QTcpServer>
#include <QToolButton>

#include "event_wait.h"
#include "fakes.h"
#include "file_table_grid.h"
#include "pseudo_terminal.h"
#include "shell_fixture.h"
#include "unprivileged_user.h"

namespace brimsel::testing {
namespace {

using MainWindowTest = ShellTest;

// The device pulls the command at the head with a ready frame and answers it: an answer
// completes only a command that went out.
void Pulled(MainWindow& window, const Frame& answer) {
    for (const Frame* frame : {&ReadyFrame(), &answer}) window.Session().link.OnBytesReceived(frame->data(), frame->size());
}

TEST_F(MainWindowTest, ListingFillsTheGridWithCyrillicNames) {
    PseudoTerminal line;
    Store("ComPort", QString::fromStdString(line.Path()));
    Start();
    window->show();  // the start-up listing is queued; its commands go out on the line
    const auto feed = [&](const Frame& frame) { Pulled(*window, frame); };
    feed(DirectoryCount(2));
    // "Перекрёсток.x0" and "План" in code page 1251.
    feed(DirectoryEntry(0, 0x5A17, 1234, {0xCF, 0xE5, 0xF0, 0xE5, 0xEA, 0xF0, 0xB8, 0xF1, 0xF2, 0xEE, 0xEA, '.', 'x', '0'}));
    feed(DirectoryEntry(1, 0x8000, 0, {0xCF, 0xEB, 0xE0, 0xED}));
    feed(FreeMemory(500));
    // The last answer ended the operation; its final state is up after one more turn.
    ASSERT_TRUE(RunEventsUntil([&] { return !window->Presenter().Pending(); }, 5000));

    const FileTable& table = *Child<FileTable>(*window, "fileTable");
    ASSERT_EQ(GridRowCount(table), 4);
    const QStringList rows[] = {
        {QStringLiteral("1"), Text("Перекрёсток.x0"), Text("Организация перекрестка ВИРТ-6"), Text("1234 б.")},
        {QStringLiteral("2"), Text("План"), Text("Программа"), Text("0 б.")},
        {QString(), Text("Свободно - 500 байт"), QString(), QString()},
    };
    for (int row = 1; row <= 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(GridCellText(table, column, row), rows[row - 1][column]) << row << ", " << column;
        }
    }
    EXPECT_EQ(GridCellText(table, 1, 0), Text("Название файла")) << "the heading row stays";
    EXPECT_EQ(window->StatusText(), Text("Операция успешно завершена."));
    EXPECT_EQ(Child<QLabel>(*window, "queueCounter")->text(), QStringLiteral("0"));
    EXPECT_EQ(Child<QProgressBar>(*window, "progressBar")->value(), 0);
}

TEST_F(MainWindowTest, QueueCounterAndProgressBarFollowTheQueue) {
    PseudoTerminal line;
    Store("ComPort", QString::fromStdString(line.Path()));
    Start();
    window->show();
    window->Session().link.AbortQueue();  // the start-up listing
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(window->Session().store.QueueListing().Queued());
    window->Presenter().Flush();
    EXPECT_EQ(Child<QLabel>(*window, "queueCounter")->text(), QStringLiteral("4"));
    EXPECT_EQ(Child<QProgressBar>(*window, "progressBar")->maximum(), 4);
    EXPECT_EQ(Child<QProgressBar>(*window, "progressBar")->value(), 4);

    Pulled(*window, DirectoryCount(0));  // each answer queues one free-memory request
    window->Presenter().Flush();
    EXPECT_EQ(Child<QLabel>(*window, "queueCounter")->text(), QStringLiteral("4"));
    EXPECT_EQ(Child<QProgressBar>(*window, "progressBar")->maximum(), 5);
    EXPECT_EQ(Child<QProgressBar>(*window, "progressBar")->value(), 4);

    // An empty queue shows an empty bar, not Qt's busy animation.
    window->Session().link.AbortQueue();
    window->Presenter().SetProgressMax(0);
    window->Presenter().Flush();
    EXPECT_GT(Child<QProgressBar>(*window, "progressBar")->maximum(), Child<QProgressBar>(*window, "progressBar")->minimum());
    EXPECT_EQ(Child<QProgressBar>(*window, "progressBar")->value(), 0);
    EXPECT_EQ(Child<QLabel>(*window, "queueCounter")->text(), QStringLiteral("0"));
}


TEST_F(MainWindowTest, DoubleClickDeletesTheFileUnderThePointerOnly) {
    PseudoTerminal line;
    Store("ComPort", QString::fromStdString(line.Path()));
    Start();
    window->show();
    // Three files read to the end; then four listed, the entry of the fourth not come yet:
    // rows 1-3 files, 4 empty, 5 free memory.
    const auto feed = [&](const Frame& frame) { Pulled(*window, frame); };
    for (const std::uint8_t files : {3, 4}) {
        if (files == 4) {
            ASSERT_TRUE(window->Session().store.QueueListing().Queued());
        }
        feed(DirectoryCount(files));
        for (std::uint8_t i = 0; i < 3; ++i) feed(DirectoryEntry(i, 0x8000, 10, {'F', std::uint8_t('0' + i)}));
        if (files == 3) feed(FreeMemory(500));
    }
    window->Session().link.AbortQueue();
    window->Presenter().Flush();
    FileTable& table = *Child<FileTable>(*window, "fileTable");
    ASSERT_EQ(GridRowCount(table), 6);

    const struct {
        const char* where;
        int selectRow;   // the row clicked first (selected), table rows
        QPoint pointer;  // where the double click lands
        int index;       // entry index deleted, -1 for none
    } cases[] = {
        {"selected row itself", 2, table.visualRect(table.model()->index(1, 1)).center(), 1},
        {"number cell of another row", 2, table.visualRect(table.model()->index(2, 0)).center(), 2},
        {"name cell of another row", 1, table.visualRect(table.model()->index(0, 2)).center(), 0},
        {"row whose entry has not come", 2, table.visualRect(table.model()->index(3, 1)).center(), -1},
        {"free-memory row", 2, table.visualRect(table.model()->index(4, 1)).center(), -1},
        {"empty area below the rows", 2, QPoint(100, table.viewport()->height() - 5), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(table.model()->index(c.selectRow - 1, 1)).center());
        ASSERT_EQ(GridCurrentRow(table), c.selectRow);
        QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, c.pointer);
        const auto& queue = window->Session().link.Queue();
        if (c.index < 0) {
            EXPECT_TRUE(queue.empty());
        } else {
            ASSERT_EQ(queue.size(), 2u);
            EXPECT_EQ(queue[0].code, CommandCode::DeleteFile);
            EXPECT_EQ(int(queue[0].payload[0]), c.index);
            EXPECT_EQ(queue[1].code, CommandCode::Directory);
        }
        window->Session().link.AbortQueue();
    }
}

TEST_F(MainWindowTest, DestructiveQuestionsDefaultToNo) {
    PseudoTerminal line;
    Store("ComPort", QString::fromStdString(line.Path()));
    Start();
    struct Case {
        const char* name;
        QToolButton* button;
    };
    const Case cases[] = {{"erase all", Child<QToolButton>(*window, "eraseAllButton")}, {"write the main program", Child<QToolButton>(*window, "writeImageButton")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        ScopedModalAnswer enter([&](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            if (box == nullptr) return int(QDialog::Rejected);
            ++asked;
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            // The technician presses Enter without reading.
            box->show();
            QTest::keyClick(box, Qt::Key_Return);
            return box->result();
        });
        c.button->click();
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(window->Session().link.Queue().empty());
        EXPECT_FALSE(window->Port().IsOpen());
    }
}

// A port the technician has no right to open: the status line says it did not open, and
// a box says why and how to mend it, once for each refused opening.
TEST_F(MainWindowTest, APortTheUserMayNotOpenIsExplainedInABox) {
    if (const std::string why = CannotDropPrivileges(); !why.empty()) GTEST_SKIP() << why;
    PseudoTerminal pty;
    PortOwnedByDialout(pty.Path(), 0660);
    Store("ComPort", QString::fromStdString(pty.Path()));
    Start();
    const QString explained = Text("Нет доступа к порту ") + QString::fromStdString(pty.Path()) +
                              Text(": пользователь не входит в группу dialout.\n\n"
                                   "Добавьте пользователя в группу и войдите в систему заново:\n\n"
                                   "sudo usermod -aG dialout $USER");
    {
        AsUnprivilegedUser nobody;
        window->show();
        EXPECT_EQ(window->StatusText(), Text("Невозможно открыть порт!"));
        Child<QToolButton>(*window, "refreshButton")->click();
    }
    EXPECT_EQ(modal.messages, (std::vector<QString>{explained, explained}));

    // Root may: the port opens and no box follows.
    Child<QToolButton>(*window, "refreshButton")->click();
    EXPECT_EQ(window->StatusText(), Text("Порт открыт"));
    EXPECT_EQ(modal.messages.size(), 2u);
}

// A port of a device server that does not answer: the status line says the port did not
// open, as for a serial port, and a box says why, once for each opening.
TEST_F(MainWindowTest, ANetworkPortThatDoesNotOpenIsExplainedInABox) {
    // A TCP port just freed on 127.0.0.1: nothing listens there.
    QTcpServer freed;
    ASSERT_TRUE(freed.listen(QHostAddress::LocalHost));
    const QString hostPort = QStringLiteral("127.0.0.1:") + QString::number(freed.serverPort());
    freed.close();
    Store("ComPort", QStringLiteral("socket://") + hostPort);
    Start();
    window->show();
    ASSERT_TRUE(RunEventsUntil([&] { return !window->Presenter().Pending() && !modal.messages.empty(); }, 5000));
    EXPECT_EQ(window->StatusText(), Text("Невозможно открыть порт!"));
    const QString explained = Text("Сервер портов ") + hostPort +
                              Text(" отклонил соединение: на этом порту соединения не принимаются.");
    EXPECT_EQ(modal.messages, (std::vector<QString>{explained}));
    Child<QToolButton>(*window, "refreshButton")->click();
    ASSERT_TRUE(RunEventsUntil([&] { return !window->Presenter().Pending() && modal.messages.size() > 1; }, 5000));
    EXPECT_EQ(modal.messages, (std::vector<QString>{explained, explained}));
}

}  // namespace
}  // namespace brimsel::testing
