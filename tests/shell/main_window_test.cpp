// Form1 as the operator meets it: its layout and hints, its first showing, the refresh and
// settings buttons, and a directory listing shown in its grid.
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

#include <map>

#include "event_wait.h"
#include "fakes.h"
#include "pseudo_terminal.h"
#include "shell_fixture.h"

namespace brimsel::testing {
namespace {

using MainWindowTest = ShellTest;

TEST_F(MainWindowTest, ControlsSitWhereTheLayoutPutsThem) {
    Start();
    EXPECT_EQ(form1->size(), QSize(735, 496));
    EXPECT_EQ(form1->minimumSize(), form1->maximumSize()) << "the user cannot resize";
    EXPECT_FALSE(form1->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(form1->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form1->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0xD5));

    const struct {
        QWidget* control;
        QRect place;
    } places[] = {
        {form1->ToolBar1, {0, 0, 735, 28}},
        {form1->StringGrid1, {0, 29, 735, 434}},
        {form1->ProgressBar1, {120, 464, 577, 16}},
        {form1->StatusBar1, {0, 477, 735, 19}},
    };
    for (const auto& expected : places) {
        EXPECT_EQ(expected.control->geometry(), expected.place) << expected.control->objectName().toStdString();
    }
    EXPECT_EQ(form1->Label3->pos(), QPoint(8, 464));
    EXPECT_EQ(form1->Label4->pos(), QPoint(704, 464));
    EXPECT_EQ(form1->Label3->text(), Text("Очередь команд:"));
    EXPECT_TRUE(form1->Label3->font().bold());
    EXPECT_TRUE(form1->Label4->font().bold());
}

TEST_F(MainWindowTest, LayoutRuleSizesTheColumnsAndRewritesTheHeadings) {
    Start();
    TStringGrid& grid = *form1->StringGrid1;
    // What an operator's dragging and a stray write leave behind is undone by the rule.
    grid.setColumnWidth(1, 100);
    grid.SetCellText(2, 0, QStringLiteral("x"));
    form1->FormResize();

    const struct {
        int width;
        const char* heading;
    } columns[] = {{29, "№№"}, {367, "Название файла"}, {279, "Тип файла"}, {51, "Размер"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(grid.columnWidth(i), columns[i].width) << "column " << i;
        EXPECT_EQ(grid.CellText(i, 0), Text(columns[i].heading)) << "column " << i;
    }
}

TEST_F(MainWindowTest, ToolbarHoldsItsButtonsAndSeparatorsInOrder) {
    Start();
    const QString windowHint = Text("Записать основную программу");
    const struct {
        const char* name;
        int width;
        const char* hint;  // null: the window's own
        bool button;
    } toolbar[] = {
        {"ToolButton11", 8, nullptr, false},   {"ToolButton12", 23, "Пульт ЛУМ-9", true},
        {"ToolButton13", 23, "Орбис-5 (19200)", true}, {"ToolButton14", 23, "Орбис-5 (9600)", true},
        {"ToolButton2", 51, nullptr, false},   {"ToolButton1", 23, "Настройки", true},
        {"ToolButton3", 50, nullptr, false},   {"ToolButton4", 23, "Обновить информацию", true},
        {"ToolButton5", 57, nullptr, false},   {"ToolButton10", 23, nullptr, true},
        {"ToolButton9", 8, nullptr, false},    {"ToolButton6", 23, "Очистить пульт", true},
        {"ToolButton7", 9, nullptr, false},    {"ToolButton8", 23, "Добавить файл", true},
    };
    int left = 0;
    for (const auto& slot : toolbar) {
        SCOPED_TRACE(slot.name);
        auto* control = form1->ToolBar1->findChild<QWidget*>(QString::fromLatin1(slot.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->x(), left);
        EXPECT_EQ(control->width(), slot.width);
        EXPECT_EQ(control->toolTip(), slot.hint ? Text(slot.hint) : windowHint);
        auto* button = qobject_cast<QToolButton*>(control);
        EXPECT_EQ(button != nullptr, slot.button);
        if (button) {
            EXPECT_FALSE(button->icon().isNull());
            EXPECT_EQ(button->icon().actualSize(QSize(16, 16)), QSize(16, 16));
        }
        left += slot.width;
    }
}

TEST_F(MainWindowTest, PartsWithoutAHintOfTheirOwnShowTheWindowsHint) {
    Start();
    const QString windowHint = Text("Записать основную программу");
    const std::vector<QWidget*> parts = {form1.get(), form1->ToolBar1, form1->Label3, form1->Label4,
                                         form1->ProgressBar1, form1->StatusBar1};
    for (QWidget* part : parts) {
        EXPECT_EQ(part->toolTip(), windowHint) << part->objectName().toStdString();
    }
    EXPECT_EQ(form1->StringGrid1->toolTip(), Text("Удаление-двойной клик"));
}

TEST_F(MainWindowTest, StartsWithNoDeviceAnEmptyGridAndNothingQueued) {
    Start();
    EXPECT_EQ(form1->windowTitle(), Text("ЛУМ-9. Менеджер файлов"));
    for (QToolButton* device : {form1->ToolButton12, form1->ToolButton13, form1->ToolButton14}) {
        EXPECT_FALSE(device->isChecked());
        EXPECT_TRUE(device->isEnabled());
    }
    EXPECT_EQ(form1->Comm321.BaudRate(), 9600);
    EXPECT_EQ(form1->StringGrid1->RowCount(), 2);
    EXPECT_EQ(form1->StringGrid1->CurrentRow(), 1);
    EXPECT_EQ(form1->Label4->text(), QStringLiteral("0"));
    EXPECT_EQ(form1->StatusText(), QString());
    EXPECT_EQ(form1->ProgressBar1->value(), 0);
    EXPECT_FALSE(form1->Timer1.Enabled());
}

TEST_F(MainWindowTest, FirstShowingWithAPortThatWillNotOpenQueuesNothing) {
    Start();  // nothing stored: the port box reads "ComboBox1"
    form1->show();
    EXPECT_EQ(form1->StatusText(), Text("Невозможно открыть порт!"));
    EXPECT_EQ(form1->Label4->text(), QStringLiteral("0"));
    EXPECT_FALSE(form1->Timer1.Enabled());

    // A refresh that cannot open the port leaves nothing behind to run at a later opening.
    form1->ToolButton4->click();
    form1->ToolButton4->click();
    EXPECT_EQ(form1->Label4->text(), QStringLiteral("0"));
    EXPECT_TRUE(form1->session.link.Queue().empty());
}

TEST_F(MainWindowTest, SettingsButtonReportsASaveOnlyWhenClosedWithOk) {
    const struct {
        const char* how;
        std::function<void(TForm2&)> close;
        QString status;
        bool stored;
    } cases[] = {
        {"OK", [](TForm2& dialog) { dialog.Button1->click(); }, Text("Измененные настройки сохранены"), true},
        {"close box", [](TForm2& dialog) { dialog.close(); }, Text("как было"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QTemporaryDir caseSettings;  // a store of this case's own
        SettingsStore::UseDirectory(caseSettings.path());
        Start();
        form1->SetStatusText("как было");
        modal.dialogAnswer = [&](QDialog& dialog) {
            dialog.show();
            form2->ComboBox1->setEditText(QStringLiteral("COM7"));
            c.close(*form2);
            EXPECT_FALSE(dialog.isVisible());
            return dialog.result();
        };
        form1->ToolButton1->click();
        EXPECT_EQ(form1->StatusText(), c.status);
        EXPECT_EQ(Stored("ComPort").isValid(), c.stored);
        Stop();
    }
}

// The answers a console gives to a listing, as frames.
Frame DirectoryCount(std::uint8_t n) { return MakeFrame(cmdDirectory, {n}); }
Frame DirectoryEntry(std::uint8_t index, std::uint16_t type, std::uint16_t size, std::vector<std::uint8_t> name) {
    std::vector<std::uint8_t> payload = {index, 0, std::uint8_t(type), std::uint8_t(type >> 8), std::uint8_t(size),
                                         std::uint8_t(size >> 8), std::uint8_t(name.size())};
    payload.insert(payload.end(), name.begin(), name.end());
    return MakeFrame(cmdDirectoryEntry, payload);
}
Frame FreeMemory(std::uint16_t bytes) { return MakeFrame(cmdFreeSpace, {std::uint8_t(bytes), std::uint8_t(bytes >> 8)}); }

TEST_F(MainWindowTest, ListingFillsTheGridWithCyrillicNames) {
    Start();
    form1->session.store.RequestDirectory();
    const auto feed = [&](const Frame& frame) { form1->session.link.Comm321ReceiveData(frame.data(), frame.size()); };
    feed(DirectoryCount(2));
    // "Перекрёсток.x0" and "План" in code page 1251.
    feed(DirectoryEntry(0, 0x5A17, 1234, {0xCF, 0xE5, 0xF0, 0xE5, 0xEA, 0xF0, 0xB8, 0xF1, 0xF2, 0xEE, 0xEA, '.', 'x', '0'}));
    feed(DirectoryEntry(1, 0x8000, 0, {0xCF, 0xEB, 0xE0, 0xED}));
    feed(FreeMemory(500));
    // The last answer ended the operation; its final state is up after one more turn.
    ASSERT_TRUE(RunEventsUntil([&] { return !form1->presenter.Pending(); }, 5000));

    const TStringGrid& grid = *form1->StringGrid1;
    ASSERT_EQ(grid.RowCount(), 4);
    const QStringList rows[] = {
        {QStringLiteral("1"), Text("Перекрёсток.x0"), Text("Организация перекрестка ВИРТ-6"), Text("1234 б.")},
        {QStringLiteral("2"), Text("План"), Text("Программа"), Text("0 б.")},
        {QString(), Text("Свободно - 500 байт"), QString(), QString()},
    };
    for (int row = 1; row <= 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(grid.item(row - 1, column)->text(), rows[row - 1][column]) << row << ", " << column;
        }
    }
    EXPECT_EQ(grid.CellText(1, 0), Text("Название файла")) << "the heading row stays";
    EXPECT_EQ(form1->StatusText(), Text("Операция успешно завершена."));
    EXPECT_EQ(form1->Label4->text(), QStringLiteral("0"));
    EXPECT_EQ(form1->ProgressBar1->value(), 0);
}

TEST_F(MainWindowTest, QueueCounterAndProgressBarFollowTheQueue) {
    Start();
    for (int i = 0; i < 4; ++i) form1->session.store.RequestDirectory();
    form1->presenter.Flush();
    EXPECT_EQ(form1->Label4->text(), QStringLiteral("4"));
    EXPECT_EQ(form1->ProgressBar1->maximum(), 4);
    EXPECT_EQ(form1->ProgressBar1->value(), 4);

    const Frame answer = DirectoryCount(0);  // each answer queues one free-memory request
    form1->session.link.Comm321ReceiveData(answer.data(), answer.size());
    form1->presenter.Flush();
    EXPECT_EQ(form1->Label4->text(), QStringLiteral("4"));
    EXPECT_EQ(form1->ProgressBar1->maximum(), 5);
    EXPECT_EQ(form1->ProgressBar1->value(), 4);

    // An empty queue shows an empty bar, not Qt's busy animation.
    form1->session.link.AbortQueue();
    form1->presenter.SetProgressMax(0);
    form1->presenter.Flush();
    EXPECT_GT(form1->ProgressBar1->maximum(), form1->ProgressBar1->minimum());
    EXPECT_EQ(form1->ProgressBar1->value(), 0);
    EXPECT_EQ(form1->Label4->text(), QStringLiteral("0"));
}

// Counts the paintings of the widgets it watches.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(std::initializer_list<QWidget*> widgets) {
        for (QWidget* w : widgets) {
            w->installEventFilter(this);
            counts[w] = 0;
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++counts[watched];
        return false;
    }
    std::map<QObject*, int> counts;
};

TEST_F(MainWindowTest, ABurstOfDisplayChangesPaintsOnce) {
    Start();
    form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form1.get()));
    ASSERT_TRUE(RunEventsUntil([&] { return !form1->presenter.Pending(); }, 5000));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    PaintCounter paints{form1->StatusBar1->findChild<QLabel*>(QStringLiteral("StatusPanel")), form1->Label4,
                        form1->ProgressBar1};
    const std::size_t appliedBefore = form1->presenter.Applied();

    // What a chunk of answers does within one turn of the event loop.
    DisplayPresenter& display = form1->presenter;
    display.SetProgressMax(300);
    for (int i = 300; i > 100; --i) {
        display.SetStatusText("Идет программирование по адресу " + std::to_string(i) + "h");
        display.SetQueueCounter(std::size_t(i));
        display.SetProgressPosition(std::size_t(i));
    }
    EXPECT_EQ(form1->Label4->text(), QStringLiteral("0")) << "nothing applied inside the turn";
    ASSERT_TRUE(RunEventsUntil([&] {
        for (const auto& [widget, count] : paints.counts)
            if (count == 0) return false;
        return true;
    }, 5000));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();

    EXPECT_EQ(form1->presenter.Applied(), appliedBefore + 1);
    for (const auto& [widget, count] : paints.counts) EXPECT_EQ(count, 1) << widget->objectName().toStdString();
    EXPECT_EQ(form1->Label4->text(), QStringLiteral("101"));
    EXPECT_EQ(form1->StatusText(), Text("Идет программирование по адресу 101h"));
    EXPECT_EQ(form1->ProgressBar1->value(), 101);
}

TEST_F(MainWindowTest, ProgressBarRepaintsForEveryStepOfALongQueue) {
    Start();
    form1->show();
    DisplayPresenter& display = form1->presenter;
    display.SetProgressMax(4097);
    display.SetProgressPosition(4097);
    display.Flush();
    ASSERT_TRUE(RunEventsUntil([&] { return !display.Pending(); }, 5000));
    QCoreApplication::processEvents();
    PaintCounter paints{form1->ProgressBar1};
    // One step of 4097 is less than a pixel; the bar must follow all the same.
    display.SetProgressPosition(4096);
    display.Flush();
    ASSERT_TRUE(RunEventsUntil([&] { return paints.counts[form1->ProgressBar1] > 0; }, 5000));
    EXPECT_EQ(form1->ProgressBar1->value(), 4096);
}

TEST_F(MainWindowTest, DoubleClickDeletesTheFileUnderThePointerOnly) {
    PseudoTerminal line;
    Start();
    form2->ComboBox1->setEditText(QString::fromStdString(line.Path()));
    form1->show();
    // Four files listed, the entry of the fourth not come yet: rows 1-3 files, 4 empty,
    // 5 free memory.
    const auto feed = [&](const Frame& frame) { form1->session.link.Comm321ReceiveData(frame.data(), frame.size()); };
    feed(DirectoryCount(4));
    for (std::uint8_t i = 0; i < 3; ++i) feed(DirectoryEntry(i, 0x8000, 10, {'F', std::uint8_t('0' + i)}));
    form1->session.link.AbortQueue();
    form1->presenter.Flush();
    TStringGrid& grid = *form1->StringGrid1;
    ASSERT_EQ(grid.RowCount(), 6);

    const struct {
        const char* where;
        int selectRow;   // the row clicked first (selected), grid rows
        QPoint pointer;  // where the double click lands
        int index;       // entry index deleted, -1 for none
    } cases[] = {
        {"selected row itself", 2, grid.visualRect(grid.model()->index(1, 1)).center(), 1},
        {"number cell of another row", 2, grid.visualRect(grid.model()->index(2, 0)).center(), 2},
        {"name cell of another row", 1, grid.visualRect(grid.model()->index(0, 2)).center(), 0},
        {"row whose entry has not come", 2, grid.visualRect(grid.model()->index(3, 1)).center(), -1},
        {"free-memory row", 2, grid.visualRect(grid.model()->index(4, 1)).center(), -1},
        {"empty area below the rows", 2, QPoint(100, grid.viewport()->height() - 5), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(c.selectRow - 1, 1)).center());
        ASSERT_EQ(grid.CurrentRow(), c.selectRow);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, c.pointer);
        const auto& queue = form1->session.link.Queue();
        if (c.index < 0) {
            EXPECT_TRUE(queue.empty());
        } else {
            ASSERT_EQ(queue.size(), 2u);
            EXPECT_EQ(queue[0].Code, cmdDeleteFile);
            EXPECT_EQ(int(queue[0].Payload[0]), c.index);
            EXPECT_EQ(queue[1].Code, cmdDirectory);
        }
        form1->session.link.AbortQueue();
    }
}

TEST_F(MainWindowTest, DestructiveQuestionsDefaultToNo) {
    PseudoTerminal line;
    Start();
    form2->ComboBox1->setEditText(QString::fromStdString(line.Path()));
    struct Case {
        const char* name;
        QToolButton* button;
    };
    const Case cases[] = {{"erase all", form1->ToolButton6}, {"write the main program", form1->ToolButton10}};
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
        EXPECT_TRUE(form1->session.link.Queue().empty());
        EXPECT_FALSE(form1->Comm321.PortOpen());
    }
}

TEST_F(MainWindowTest, ErrorBoxesShowNamesAsPlainText) {
    Start();
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    ScopedModalAnswer look([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            shown = box->text();
            format = box->textFormat();
        }
        return int(QMessageBox::Ok);
    });
    form1->Dialogs.ShowError("Невозможно открыть файл /tmp/<h1>OK</h1>.fwb");
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, Text("Невозможно открыть файл /tmp/<h1>OK</h1>.fwb"));
}

}  // namespace
}  // namespace brimsel::testing
