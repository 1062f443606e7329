// The main window as the technician meets it: its layout and hints, its first showing, the refresh and
// settings buttons, and a directory listing shown in its file table.
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <fstream>
#include <map>

#include "event_wait.h"
#include "fakes.h"
#include "shell_fixture.h"
#include "file_table_grid.h"
#include "platform/files/read_file.h"

namespace brimsel::testing {
namespace {

using MainWindowTest = ShellTest;

TEST_F(MainWindowTest, ControlsSitWhereTheLayoutPutsThem) {
    Start();
    EXPECT_EQ(window->size(), QSize(735, 496));
    // Qt clamps a resize to these two limits, so making them equal is what fixes the size;
    // removing the maximize button would not do it alone.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "the user cannot resize";
    // The mask names both buttons, so either one coming back makes the result non-zero and fails
    // the check.
    EXPECT_FALSE(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0xD5));

    // Each place is x, y, width and height in the parent's coordinates. The numbers hang together
    // downwards: the table ends at 29 + 434 = 463, one pixel above the progress bar at 464, and
    // the status bar ends at 477 + 19 = 496, the window's height. Moving one part means checking
    // its neighbours.
    const struct {
        QWidget* control;
        QRect place;
    } places[] = {
        {Child<QWidget>(*window, "toolBar"), {0, 0, 735, 28}},
        {Child<FileTable>(*window, "fileTable"), {0, 29, 735, 434}},
        {Child<QProgressBar>(*window, "progressBar"), {120, 464, 577, 16}},
        {Child<QStatusBar>(*window, "statusBar"), {0, 477, 735, 19}},
    };
    for (const auto& expected : places) {
        EXPECT_EQ(expected.control->geometry(), expected.place) << expected.control->objectName().toStdString();
    }
    // The two labels are held to their top left corner alone, so a change of their size passes
    // here.
    EXPECT_EQ(Child<QLabel>(*window, "queueCaption")->pos(), QPoint(8, 464));
    EXPECT_EQ(Child<QLabel>(*window, "queueCounter")->pos(), QPoint(704, 464));
    EXPECT_EQ(Child<QLabel>(*window, "queueCaption")->text(), Text("Очередь команд:"));
    EXPECT_TRUE(Child<QLabel>(*window, "queueCaption")->font().bold());
    EXPECT_TRUE(Child<QLabel>(*window, "queueCounter")->font().bold());
}

TEST_F(MainWindowTest, CarriesTheProgramIconDrawnAtEachSize) {
    Start();
    const QIcon icon = window->windowIcon();
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QImage drawn = icon.pixmap(QSize(size, size)).toImage();
        // QIcon does not enlarge a drawing that is too small but hands back a smaller pixmap, so a
        // missing large size shows up as a wrong size here.
        EXPECT_EQ(drawn.size(), QSize(size, size)) << size;
        // The tile's centre is opaque and its corner clear, in every drawing of it.
        EXPECT_EQ(qAlpha(drawn.pixel(size / 2, size / 2)), 255) << size;
        EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0) << size;
    }
}

TEST_F(MainWindowTest, LayoutRuleSizesTheColumnsUnderTheirHeadings) {
    Start();
    FileTable& table = *Child<FileTable>(*window, "fileTable");
    // What an operator's dragging leaves behind is undone by the rule.
    table.setColumnWidth(1, 100);
    // Without this call column 1 would still be 100 wide, not the 367 expected below. The four
    // widths add up to 29 + 367 + 279 + 51 = 726 of the table's 735 pixels.
    window->LayOutFileTable();

    const struct {
        int width;
        const char* heading;
    } columns[] = {{29, "№№"}, {367, "Название файла"}, {279, "Тип файла"}, {51, "Размер"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(table.columnWidth(i), columns[i].width) << "column " << i;
        // Row 0 of the grid helpers is the heading row; the files start at row 1.
        EXPECT_EQ(GridCellText(table, i, 0), Text(columns[i].heading)) << "column " << i;
    }
}

TEST_F(MainWindowTest, ToolbarHoldsItsButtonsAndSeparatorsInOrder) {
    Start();
    const QString windowHint = Text("Записать основную программу");
    const struct {
        const char* name;
        int width;
        // The write button has null here as well as the gaps, because its own hint and the
        // window's are the same text.
        const char* hint;  // null: the window's own
        bool button;
    } toolbar[] = {
        {"gapBeforeDevices", 8, nullptr, false},   {"consoleButton", 23, "Пульт ЛУМ-9", true},
        {"timer19200Button", 23, "Орбис-5 (19200)", true}, {"timer9600Button", 23, "Орбис-5 (9600)", true},
        {"gapAfterDevices", 51, nullptr, false},   {"settingsButton", 23, "Настройки", true},
        {"gapAfterSettings", 50, nullptr, false},   {"refreshButton", 23, "Обновить информацию", true},
        {"gapAfterRefresh", 57, nullptr, false},   {"writeImageButton", 23, nullptr, true},
        {"gapAfterWriteImage", 8, nullptr, false},    {"eraseAllButton", 23, "Очистить пульт", true},
        {"gapAfterEraseAll", 9, nullptr, false},    {"addFileButton", 23, "Добавить файл", true},
    };
    // The running left edge ties each control to the widths before it: the first gap takes 0 to 8,
    // the console button starts at 8, the next two at 31 and 54, and the gap after them at 77. One
    // changed width therefore shifts every later expectation.
    int left = 0;
    for (const auto& slot : toolbar) {
        SCOPED_TRACE(slot.name);
        auto* control = Child<QWidget>(*window, "toolBar")->findChild<QWidget*>(QString::fromLatin1(slot.name));
        // This has to stop the test, since the lines below dereference the pointer.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->x(), left);
        EXPECT_EQ(control->width(), slot.width);
        EXPECT_EQ(control->toolTip(), slot.hint ? Text(slot.hint) : windowHint);
        auto* button = qobject_cast<QToolButton*>(control);
        // Comparing the two truths catches both mistakes: a gap that has become a button and a
        // button that has become a plain widget.
        EXPECT_EQ(button != nullptr, slot.button);
        if (button) {
            EXPECT_FALSE(button->icon().isNull());
            // The actual size may be smaller than the one asked for, so equality shows that the
            // icon can fill 16 by 16.
            EXPECT_EQ(button->icon().actualSize(QSize(16, 16)), QSize(16, 16));
        }
        left += slot.width;
    }
}

TEST_F(MainWindowTest, PartsWithoutAHintOfTheirOwnShowTheWindowsHint) {
    Start();
    const QString windowHint = Text("Записать основную программу");
    const std::vector<QWidget*> parts = {window.get(), Child<QWidget>(*window, "toolBar"), Child<QLabel>(*window, "queueCaption"), Child<QLabel>(*window, "queueCounter"),
                                         Child<QProgressBar>(*window, "progressBar"), Child<QStatusBar>(*window, "statusBar")};
    for (QWidget* part : parts) {
        // toolTip() returns what was set on the widget itself. Qt passes a hover on to the parent
        // when a widget has no hint, but that would not satisfy this check: each part must carry
        // the text.
        EXPECT_EQ(part->toolTip(), windowHint) << part->objectName().toStdString();
    }
    EXPECT_EQ(Child<FileTable>(*window, "fileTable")->toolTip(), Text("Удаление-двойной клик"));
}

TEST_F(MainWindowTest, StartsWithNoDeviceAnEmptyGridAndNothingQueued) {
    Start();
    EXPECT_EQ(window->windowTitle(), Text("ЛУМ-9. Менеджер файлов"));
    for (QToolButton* device : {Child<QToolButton>(*window, "consoleButton"), Child<QToolButton>(*window, "timer19200Button"), Child<QToolButton>(*window, "timer9600Button")}) {
        EXPECT_FALSE(device->isChecked());
        EXPECT_TRUE(device->isEnabled());
    }
    // With no device chosen the port already has a speed, 9600, so opening it does not depend on a
    // device button being pressed first.
    EXPECT_EQ(window->Port().BaudRate(), 9600);
    // Two rows are the heading and one empty row below it, and the selection sits on that empty
    // row, number 1.
    EXPECT_EQ(GridRowCount(*Child<FileTable>(*window, "fileTable")), 2);
    EXPECT_EQ(GridCurrentRow(*Child<FileTable>(*window, "fileTable")), 1);
    EXPECT_EQ(Child<QLabel>(*window, "queueCounter")->text(), QStringLiteral("0"));
    EXPECT_EQ(window->StatusText(), QString());
    EXPECT_EQ(Child<QProgressBar>(*window, "progressBar")->value(), 0);
    // Nothing has been sent yet, so there is no answer whose absence could be timed.
    EXPECT_FALSE(window->Watchdog().Enabled());
}

TEST_F(MainWindowTest, FirstShowingWithAPortThatWillNotOpenLeavesTheListingWaiting) {
    Start();  // nothing stored: the port box reads "ComboBox1"
    window->show();
    EXPECT_EQ(window->StatusText(), Text("Невозможно открыть порт!"));
    // The first showing queues a listing before anything is known of the port, and the failed
    // opening leaves it in the queue: hence 1, not 0.
    EXPECT_EQ(Child<QLabel>(*window, "queueCounter")->text(), QStringLiteral("1"));
    EXPECT_FALSE(window->Watchdog().Enabled());

    // A refresh that cannot open the port waits too, counted, for the next opening: a
    // listing changes nothing on the device.
    Child<QToolButton>(*window, "refreshButton")->click();
    Child<QToolButton>(*window, "refreshButton")->click();
    // One listing from the showing and one from each click make 3. Equal listings are not merged,
    // and a failed opening does not clear those already waiting.
    EXPECT_EQ(Child<QLabel>(*window, "queueCounter")->text(), QStringLiteral("3"));
    const CommandQueue& queue = window->Session().link.Queue();
    // The size is asserted before the loop so that a wrong queue ends the test with its count.
    ASSERT_EQ(queue.size(), 3u);
    for (std::size_t i = 0; i < queue.size(); ++i) EXPECT_EQ(queue[i].code, CommandCode::Directory);
    // Commands that wait for a port must not start the watchdog, or it would report silence from a
    // device that was never asked.
    EXPECT_FALSE(window->Watchdog().Enabled());
}

TEST_F(MainWindowTest, SettingsButtonReportsASaveOnlyWhenClosedWithOk) {
    const struct {
        const char* how;
        std::function<void(QDialog&)> close;
        // The second case expects the text that is put on the status line before the dialog opens,
        // which shows that closing without OK writes nothing there.
        QString status;
        bool stored;
    } cases[] = {
        {"OK", [](QDialog& dialog) { Child<QPushButton>(dialog, "okButton")->click(); }, Text("Измененные настройки сохранены"), true},
        {"close box", [](QDialog& dialog) { dialog.close(); }, Text("как было"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The directory must outlive Stop() and the last look into the store, since both use it;
        // it is removed at the end of each round. Its own directory also keeps the port saved by
        // the OK case from making the close box case look stored.
        QTemporaryDir caseSettings;  // a store of this case's own
        SettingsStore::UseDirectory(caseSettings.path());
        Start();
        window->SetStatusText("как было");
        // This has to be set before the click, because the dialog runs inside the click and
        // returns through this function. The port is typed before the dialog is closed, so both
        // endings start from the same unsaved change.
        modal.dialogAnswer = [&](QDialog& dialog) {
            dialog.show();
            Child<QComboBox>(dialog, "portBox")->setEditText(QStringLiteral("COM7"));
            c.close(dialog);
            EXPECT_FALSE(dialog.isVisible());
            return dialog.result();
        };
        Child<QToolButton>(*window, "settingsButton")->click();
        EXPECT_EQ(window->StatusText(), c.status);
        // This look must come before Stop(), which stores the port in both cases and would hide
        // the difference between them.
        EXPECT_EQ(Stored("ComPort").isValid(), c.stored);
        // The window takes the typed port either way; the close box leaves it to the run's end.
        EXPECT_EQ(PortName(), QStringLiteral("COM7"));
        // Ending the window writes the port it holds. In the close box case the stored value goes
        // from absent to COM7 exactly here.
        Stop();
        EXPECT_EQ(Stored("ComPort").toString(), QStringLiteral("COM7"));
    }
}


// Counts the paintings of the widgets it watches.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(std::initializer_list<QWidget*> widgets) {
        for (QWidget* w : widgets) {
            w->installEventFilter(this);
            // The zero entry matters: loops over the counts then also see a widget that has not
            // been painted, instead of passing it by.
            counts[w] = 0;
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++counts[watched];
        // Returning false lets the event go on to the widget. Returning true would swallow the
        // painting that is being counted.
        return false;
    }
    // The keys are plain pointers that are not owned; a watched widget must live as long as the
    // counts are read through them.
    std::map<QObject*, int> counts;
};

// A file added while an operation runs is read twice, a pause apart; the pause is spent in
// the event loop, so what the line delivers meanwhile is answered, not kept waiting.
TEST_F(MainWindowTest, TheWindowsReadingOfAFileLeavesTheLineAnswered) {
    Start();
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("plan.ypl")).toStdString();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read.
    std::ofstream(path, std::ios::binary) << std::string(100, 'p');
    bool answered = false;
    // A timer of zero fires only when events are processed. Nothing but the reading below can do
    // that before the flag is checked, so the flag tells whether the reading ran the event loop.
    QTimer::singleShot(0, window.get(), [&] { answered = true; });
    std::string error;
    ASSERT_TRUE(ReadFilePrefix(path, 1000, error)) << error;
    EXPECT_TRUE(answered) << "an event that came during the reading waited for it";
}

TEST_F(MainWindowTest, ABurstOfDisplayChangesPaintsOnce) {
    Start();
    window->show();
    // The window's first paintings and the start-up changes have to be over before counting
    // starts, or they would be added to those of the burst. The extra turns let paintings already
    // posted run out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(RunEventsUntil([&] { return !window->Presenter().Pending(); }, 5000));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    PaintCounter paints{Child<QStatusBar>(*window, "statusBar")->findChild<QLabel*>(QStringLiteral("statusLine")), Child<QLabel>(*window, "queueCounter"),
                        Child<QProgressBar>(*window, "progressBar")};
    // A baseline is needed because showing the window has already applied changes of its own.
    const std::size_t appliedBefore = window->Presenter().Applied();
    const QString counterBefore = Child<QLabel>(*window, "queueCounter")->text();

    // What a chunk of answers does within one turn of the event loop.
    DisplayPresenter& display = window->Presenter();
    display.SetProgressMax(300);
    // The loop runs from 300 down to 101, so 200 rounds of three settings each, 600 in all, have
    // to end as one application. The values that survive are those of the last round: 101.
    for (int i = 300; i > 100; --i) {
        display.SetStatusText("Идет программирование по адресу " + std::to_string(i) + "h");
        display.SetQueueCounter(std::size_t(i));
        display.SetProgressPosition(std::size_t(i));
    }
    // The old text must still stand here, since no event has been processed since the burst began.
    // If each setter wrote to its widget at once, this would read 101.
    EXPECT_EQ(Child<QLabel>(*window, "queueCounter")->text(), counterBefore) << "nothing applied inside the turn";
    // Waiting for each widget to be painted at least once comes first; the turns after it give a
    // second, unwanted painting the chance to show up in the counts.
    ASSERT_TRUE(RunEventsUntil([&] {
        for (const auto& [widget, count] : paints.counts)
            if (count == 0) return false;
        return true;
    }, 5000));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();

    // Counting applications as well as paintings matters because Qt merges several updates of one
    // widget into one painting, which would hide repeated work.
    EXPECT_EQ(window->Presenter().Applied(), appliedBefore + 1);
    for (const auto& [widget, count] : paints.counts) EXPECT_EQ(count, 1) << widget->objectName().toStdString();
    EXPECT_EQ(Child<QLabel>(*window, "queueCounter")->text(), QStringLiteral("101"));
    EXPECT_EQ(window->StatusText(), Text("Идет программирование по адресу 101h"));
    EXPECT_EQ(Child<QProgressBar>(*window, "progressBar")->value(), 101);
}

TEST_F(MainWindowTest, ProgressBarRepaintsForEveryStepOfALongQueue) {
    Start();
    window->show();
    DisplayPresenter& display = window->Presenter();
    display.SetProgressMax(4097);
    display.SetProgressPosition(4097);
    display.Flush();
    // The painting of the full bar must be over before the counter is attached, or it would be
    // taken for the one caused by the single step.
    ASSERT_TRUE(RunEventsUntil([&] { return !display.Pending(); }, 5000));
    QCoreApplication::processEvents();
    PaintCounter paints{Child<QProgressBar>(*window, "progressBar")};
    // One step of 4097 is less than a pixel; the bar must follow all the same.
    display.SetProgressPosition(4096);
    display.Flush();
    // At 577 pixels for 4097 steps, one step is about 0.14 of a pixel. Qt's own bar leaves out a
    // repaint when the change is too small to show, so a painting here has to be asked for by the
    // program.
    ASSERT_TRUE(RunEventsUntil([&] { return paints.counts[Child<QProgressBar>(*window, "progressBar")] > 0; }, 5000));
    EXPECT_EQ(Child<QProgressBar>(*window, "progressBar")->value(), 4096);
}

// Qt's windows on X11 and on Windows show a title with the application's display name
// after it, once one has been set; with none set the display name follows the
// application's name. What the title bar shows is thus known without a window system.
QString ShownTitle(QWidget& widget) {
    // windowHandle() is null until the widget has a native window, so the widget must have been
    // shown before this is called.
    const QString own = widget.windowHandle()->title();
    const QString name = QCoreApplication::applicationName();
    // Qt returns the application's name when no display name is set, so the two being equal proves
    // nothing by itself. Changing the application's name for a moment tells them apart: a display
    // name that follows the change was not set.
    QCoreApplication::setApplicationName(QStringLiteral("brimsel-title-probe"));
    const bool displayNameSet = QGuiApplication::applicationDisplayName() != QCoreApplication::applicationName();
    // The name is put back before either return, since it belongs to the whole process and later
    // tests read it.
    QCoreApplication::setApplicationName(name);
    // Qt adds nothing to a title that already ends with the display name, so such a title is shown
    // as it stands.
    if (!displayNameSet || own.endsWith(QGuiApplication::applicationDisplayName())) return own;
    return own + QStringLiteral(" \u2014 ") + QGuiApplication::applicationDisplayName();
}

// The program named as main() names it: every window and box shows its own title only.
TEST_F(MainWindowTest, TitleBarsShowTheProgramsOwnTitles) {
    NameApplication();
    Start();
    window->show();
    EXPECT_EQ(ShownTitle(*window), Text("ЛУМ-9. Менеджер файлов"));
    Child<QToolButton>(*window, "consoleButton")->click();
    // Choosing a device replaces the whole title, and the full stop at its end is part of the new
    // text.
    EXPECT_EQ(ShownTitle(*window), Text("Пульт ЛУМ-9. Менеджер файлов."));

    std::vector<QString> shown;
    ScopedModalAnswer answer([&](QDialog& dialog) {
        // Showing the dialog gives it the native window whose title is read on the next line.
        dialog.show();
        shown.push_back(ShownTitle(dialog));
        dialog.close();
        // Answering No keeps the erase question from going on to erase anything.
        return int(QMessageBox::No);
    });
    Child<QToolButton>(*window, "eraseAllButton")->click();
    Child<QToolButton>(*window, "settingsButton")->click();
    window->Dialogs().ShowWarning("Warning", "x");
    // The order is that of the three calls: the erase question, the settings dialog, then the
    // plain warning. A dialog that failed to open would shorten the list.
    EXPECT_EQ(shown, (std::vector<QString>{Text("Warning"), Text("Настройки"), Text("Warning")}));
}

TEST(QuestionsBeforeStoppingAWrite, NameWhatItLeavesOnTheDeviceAndTheUploadsItKeepsFromBeginning) {
    const auto upload = [](const char* name, int number, bool created) {
        RunningWrite write;
        write.cut.what = CutWrite::What::Upload;
        write.cut.name = name;
        // Number 0 stands for a file whose number is not known, and the text then sends the user
        // to the file list instead of naming a number. An unacknowledged creation changes "will
        // remain" to "may remain".
        write.cut.number = number;
        write.cut.created = created;
        return write;
    };
    const auto image = [](CutWrite::Stage stage) {
        RunningWrite write;
        write.cut.what = CutWrite::What::Image;
        write.cut.stage = stage;
        return write;
    };
    RunningWrite erase;
    erase.erasing = true;
    // The write is taken by value, so the shared erase record can be used both alone and with
    // uploads behind it.
    const auto behind = [](RunningWrite write, std::vector<std::string> names) {
        write.notStarted = std::move(names);
        return write;
    };
    const struct {
        const char* name;
        RunningWrite write;
        // This is the part common to all four questions; each builder adds its own last line. A
        // new kind of write therefore needs one text here, not four.
        const char* text;
    } cases[] = {
        {"created, number known", upload("plan.ypl", 6, true),
         "Идет запись файла \"plan.ypl\": файл № 6 останется в устройстве неполным!"},
        {"create not acknowledged", upload("plan.ypl", 6, false),
         "Идет запись файла \"plan.ypl\": файл № 6 может остаться в устройстве неполным!"},
        {"number not known", upload("plan.ypl", 0, true),
         "Идет запись файла \"plan.ypl\": файл останется в устройстве неполным, найдите его в списке файлов!"},
        {"neither known nor acknowledged", upload("plan.ypl", 0, false),
         "Идет запись файла \"plan.ypl\": файл может остаться в устройстве неполным, найдите его в списке файлов!"},
        {"programming", image(CutWrite::Stage::Programming),
         "Идет запись основной программы: в пульте останется неполная программа!"},
        {"verifying", image(CutWrite::Stage::Verifying),
         "Идет верификация основной программы: программа останется непроверенной!"},
        {"erase", erase, "Идет удаление всех файлов устройства!"},
        // Uploads queued behind the write never begin either.
        {"one upload behind", behind(upload("plan.ypl", 6, true), {"b.ypl"}),
         "Идет запись файла \"plan.ypl\": файл № 6 останется в устройстве неполным!\n\rФайл \"b.ypl\" не будет записан."},
        {"two behind an image", behind(image(CutWrite::Stage::Verifying), {"b.ypl", "c.x0"}),
         "Идет верификация основной программы: программа останется непроверенной!\n\r"
         "Файлы \"b.ypl\" и \"c.x0\" не будут записаны."},
        {"three behind an erase", behind(erase, {"a", "b", "c"}),
         "Идет удаление всех файлов устройства!\n\rФайлы \"a\", \"b\" и \"c\" не будут записаны."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.write.UnderWay());
        EXPECT_EQ(CloseQuestion(c.write), std::string(c.text) + "\n\rЗакрыть программу?");
        EXPECT_EQ(SettingsQuestion(c.write), std::string(c.text) + "\n\rПрервать операцию и открыть настройки?");
        EXPECT_EQ(DeviceQuestion(c.write, DeviceProfile::Timer9600),
                  std::string(c.text) + "\n\rПрервать операцию и выбрать устройство \"Орбис-5 (9600)\"?");
        EXPECT_EQ(StopQuestion(c.write), std::string(c.text) + "\n\rПрервать операцию?");
    }
    // A default record must count as idle, or a program with nothing running would ask before
    // stopping.
    EXPECT_FALSE(RunningWrite{}.UnderWay());
}

// An ending the status line alone would lose (cut off at the window's width, overwritten
// by the next operation) is also shown whole in a warning box: once, after the ending has
// been painted, never from inside the call that reported it.
TEST_F(MainWindowTest, EndingsThatMustBeSeenAreShownWholeInABoxOnce) {
    Start();
    window->show();
    // Each change is applied to a fresh outcome, so a case holds just the fields it sets.
    const auto with = [](Outcome::Kind kind, auto change) {
        Outcome o = Outcome::Of(kind);
        change(o);
        return o;
    };
    const auto nothing = [](Outcome&) {};
    const auto cutUpload = [](Outcome& o) {
        o.cut.what = CutWrite::What::Upload;
        o.cut.name = "plan.ypl";
        o.cut.number = 3;
        o.cut.created = true;
        o.cut.bytesDone = 64;
        o.cut.bytesTotal = 500;
    };
    const auto cutImage = [](Outcome& o) {
        o.cut.what = CutWrite::What::Image;
        o.cut.bytesDone = 32000;
        o.cut.bytesTotal = 65535;
    };
    const auto neverBegun = [](Outcome& o) { o.notStarted = {"a.ypl", "b.ypl"}; };
    const auto noRoom = [](Outcome& o) { o.refusal = RefusalReason::NoRoom; };
    const struct {
        const char* name;
        Outcome outcome;
        // The same refusal appears twice in the cases, with 0 and with 3 queued. With 0 the status
        // line is enough; with 3 a running operation would soon overwrite it, so a box is due.
        std::size_t queued;  // what the queue counter shows as it is reported
        bool box;
    } cases[] = {
        {"success", Outcome::Of(Outcome::Kind::Done), 0, false},
        {"programmed", Outcome::Of(Outcome::Kind::Programmed), 0, false},
        {"no connection, nothing cut", Outcome::Of(Outcome::Kind::NoConnection), 0, false},
        {"interrupted, nothing cut", Outcome::Of(Outcome::Kind::Interrupted), 0, false},
        {"refusal with nothing running", with(Outcome::Kind::Refused, noRoom), 0, false},
        {"upload cut by a lost line", with(Outcome::Kind::LineLost, cutUpload), 0, true},
        {"image cut by silence", with(Outcome::Kind::NoConnection, cutImage), 0, true},
        {"uploads never begun", with(Outcome::Kind::LineLost, neverBegun), 0, true},
        {"file not stored", with(Outcome::Kind::NotStored, [](Outcome& o) { o.file = "plan.ypl"; }), 0, true},
        {"listing not what the change leaves", with(Outcome::Kind::ListingMismatch, nothing), 0, true},
        {"refusal while another operation runs", with(Outcome::Kind::Refused, noRoom), 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QString> boxes;
        std::vector<QString> statusWhenShown;
        // The handler and both lists live for one case, so a box that came late could not be
        // counted for the next one.
        ScopedModalAnswer answer([&](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            EXPECT_NE(box, nullptr);
            if (box == nullptr) return int(QDialog::Rejected);
            EXPECT_EQ(box->windowTitle(), Text("Warning"));
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            boxes.push_back(box->text());
            statusWhenShown.push_back(window->StatusText());
            return int(QMessageBox::Ok);
        });
        DisplayPresenter& display = window->Presenter();
        // The counter is applied before the ending is reported, so that the window already shows
        // whether other work is queued when it decides about a box.
        display.SetQueueCounter(c.queued);
        display.Flush();
        display.ShowOutcome(c.outcome);
        display.Flush();
        EXPECT_TRUE(boxes.empty()) << "shown from inside the call that reported the ending";
        // The box comes from the event loop, hence the turns. The second flush and its turns show
        // that applying the display again does not bring the same box up twice.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        display.Flush();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        const QString text = QString::fromStdString(OutcomeText(c.outcome));
        EXPECT_EQ(boxes, c.box ? std::vector<QString>{text} : std::vector<QString>{});
        // The status line is read while the box is open, so equality shows that the ending had
        // reached the window before the box covered it.
        EXPECT_EQ(statusWhenShown, c.box ? std::vector<QString>{text} : std::vector<QString>{});
        display.SetQueueCounter(0);
    }
}

TEST_F(MainWindowTest, ErrorBoxesShowNamesAsPlainText) {
    Start();
    QString shown;
    // Starting from a format other than the expected one makes the test fail if no box appears at
    // all.
    Qt::TextFormat format = Qt::AutoText;
    ScopedModalAnswer look([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            shown = box->text();
            format = box->textFormat();
        }
        return int(QMessageBox::Ok);
    });
    window->Dialogs().ShowError("Невозможно открыть файл /tmp/<h1>OK</h1>.fwb");
    // The text reads back the same in either format, so this check is the one that notices a name
    // drawn as markup: with automatic detection the h1 tags could be taken for a heading.
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, Text("Невозможно открыть файл /tmp/<h1>OK</h1>.fwb"));
}

}  // namespace
}  // namespace brimsel::testing
