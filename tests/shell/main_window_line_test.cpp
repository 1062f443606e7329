// The main window on a line of its own: its questions, the double click and a port the user
// may not open. A pseudo-terminal stands in for the port, so these run where pseudo-terminals
// exist.
#include <QMessageBox>
#include <QToolButton>

#include "fakes.h"
#include "file_table_grid.h"
#include "pseudo_terminal.h"
#include "shell_fixture.h"
#include "unprivileged_user.h"

namespace brimsel::testing {
namespace {

using MainWindowTest = ShellTest;

TEST_F(MainWindowTest, DoubleClickDeletesTheFileUnderThePointerOnly) {
    PseudoTerminal line;
    Store("ComPort", QString::fromStdString(line.Path()));
    Start();
    window->show();
    // Four files listed, the entry of the fourth not come yet: rows 1-3 files, 4 empty,
    // 5 free memory.
    const auto feed = [&](const Frame& frame) { window->Session().link.OnBytesReceived(frame.data(), frame.size()); };
    feed(DirectoryCount(4));
    for (std::uint8_t i = 0; i < 3; ++i) feed(DirectoryEntry(i, 0x8000, 10, {'F', std::uint8_t('0' + i)}));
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
        EXPECT_FALSE(window->SerialPort().IsOpen());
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

}  // namespace
}  // namespace brimsel::testing
