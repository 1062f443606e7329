// The real window against the simulated console on a pseudo-terminal, through the window's
// own wiring: start-up lists the device's files, Cyrillic names included, and the refresh
// button lists them again; a line that hangs up or falls silent ends the operation.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <functional>
#include <fstream>
#include <mutex>

#include "event_wait.h"
#include "fakes.h"
#include "shell/quit_signals.h"
#include "actions/technician_actions.h"
#include "shell_fixture.h"
#include "link/cp1251.h"
#include "store/file_store.h"
#include "link/frame_trace.h"
#include "sim/pty_simulator.h"
#include "window_words/listing_words.h"
#include "file_table_grid.h"
#include "scoped_file_settle.h"
#include "shell/transfer_bar.h"

namespace brimsel::testing {
namespace {

constexpr int kWindowWaitMs = 30000;

class WindowWithDevice : public ShellTest {
protected:
    // The device's thread writes the trace below; it stops before the trace goes.
    ~WindowWithDevice() override {
        if (device) device->Stop();
    }

    static sim::SimOptions Options() {
        sim::SimOptions options;
        options.samples = true;
        options.readyInterval = std::chrono::milliseconds(20);
        return options;
    }
    // Starts the device on the window's stored port; its trace keeps the frames it receives.
    void StartDevice(sim::SimOptions options) {
        options.trace = true;
        options.traceSink = [this](const std::string& line) {
            if (line.rfind("<- ", 0) != 0) return;
            std::lock_guard guard(requestsLock_);
            requests_.push_back(line.substr(3));
        };
        device = std::make_unique<sim::PtySimulator>(options);
        device->Start();
        Store("ComPort", QString::fromStdString(device->SlavePath()));
        Store("Device", 0);
    }
    // The frames the device received, in order; a command sent again at once (a ready
    // that crossed it on the line) counts once.
    std::vector<std::string> Requests() {
        std::lock_guard guard(requestsLock_);
        std::vector<std::string> distinct;
        for (const std::string& frame : requests_)
            if (distinct.empty() || distinct.back() != frame) distinct.push_back(frame);
        return distinct;
    }
    static std::string Wire(const Frame& frame) { return HexBytes(frame.data(), frame.size()); }
    // What a listing of `files` files sends.
    static std::vector<std::string> ListingRequests(std::size_t files) {
        std::vector<std::string> frames = {Wire(MakeFrame(CommandCode::Directory))};
        for (std::size_t i = 0; i < files; ++i)
            frames.push_back(Wire(MakeFrame(CommandCode::DirectoryEntry, {static_cast<std::uint8_t>(i)})));
        frames.push_back(Wire(MakeFrame(CommandCode::FreeSpace)));
        return frames;
    }

    // The operation has ended and the window shows how: the port closed, the counter at
    // zero and nothing left for the presenter to paint (the counter's zero may still be the
    // one painted before the operation, the ending's texts not painted yet).
    bool Settled() {
        return RunEventsUntil(
            [this] {
                return Child<QLabel>(*window, "queueCounter")->text() == "0" && !window->Port().IsOpen() &&
                       !window->Presenter().Pending();
            },
            kWindowWaitMs);
    }
    void ExpectListing() {
        const auto files = device->Files();
        ASSERT_EQ(GridRowCount(*Child<FileTable>(*window, "fileTable")), static_cast<int>(files.size()) + 2);
        for (std::size_t i = 0; i < files.size(); ++i) {
            const int row = static_cast<int>(i) + 1;
            EXPECT_EQ(GridCell(*Child<FileTable>(*window, "fileTable"), 0, row), std::to_string(row));
            EXPECT_EQ(GridCell(*Child<FileTable>(*window, "fileTable"), 1, row), Cp1251ToUtf8(files[i].name.data(), files[i].name.size()));
            EXPECT_EQ(GridCell(*Child<FileTable>(*window, "fileTable"), 2, row), FileTypeText(files[i].type));
            EXPECT_EQ(GridCell(*Child<FileTable>(*window, "fileTable"), 3, row), std::to_string(files[i].data.size()) + " б.");
        }
        EXPECT_EQ(GridCell(*Child<FileTable>(*window, "fileTable"), 1, static_cast<int>(files.size()) + 1),
                  "Свободно - " + std::to_string(device->FreeSpace()) + " байт");
    }
    std::unique_ptr<sim::PtySimulator> device;

private:
    std::mutex requestsLock_;
    std::vector<std::string> requests_;
};

TEST_F(WindowWithDevice, StartUpListsTheFilesAndRefreshListsThemAgain) {
    StartDevice(Options());
    Start();
    window->show();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(window->StatusText(), Text("Операция успешно завершена."));
    ExpectListing();
    bool cyrillic = false;
    for (int row = 1; row < GridRowCount(*Child<FileTable>(*window, "fileTable")); ++row)
        cyrillic |= GridCellText(*Child<FileTable>(*window, "fileTable"), 1, row) == Text("Перекресток.x1");
    EXPECT_TRUE(cyrillic);
    const std::size_t files = device->Files().size();
    EXPECT_EQ(Requests(), ListingRequests(files));

    // The device changes behind the program's back; refresh shows the change.
    device->WithDevice([](sim::SimDevice& d) {
        sim::SimFile file;
        file.type = TypeCode(FileType::YearPlan);
        const std::string name = Utf8ToCp1251("Новый план.ypl");
        file.name.assign(name.begin(), name.end());
        file.data.assign(40, 0x11);
        d.AddFile(file);
    });
    Child<QToolButton>(*window, "refreshButton")->click();
    ASSERT_TRUE(Settled());
    ExpectListing();
    EXPECT_EQ(GridCellText(*Child<FileTable>(*window, "fileTable"), 1, GridRowCount(*Child<FileTable>(*window, "fileTable")) - 2), Text("Новый план.ypl"));
    auto twice = ListingRequests(files);
    const auto again = ListingRequests(files + 1);
    twice.insert(twice.end(), again.begin(), again.end());
    EXPECT_EQ(Requests(), twice);
    EXPECT_TRUE(modal.messages.empty()) << modal.Said();
}

// Adding a file whose name the device cannot hold as it is: a character outside code page
// 1251 is refused in the error box, naming it, with nothing sent; a name longer than the
// device keeps is stored cut only once the technician agrees to the name shown.
TEST_F(WindowWithDevice, ANameTheDeviceCannotHoldIsNeverStoredUnsaid) {
    StartDevice(Options());
    Start();
    window->show();
    ASSERT_TRUE(Settled());
    QTemporaryDir folder;
    const auto make = [&](const QString& name) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0123456789");
        return path;
    };
    const auto add = [&](const QString& path, QMessageBox::StandardButton answer) {
        modal.messages.clear();
        modal.messageAnswer = answer;
        modal.dialogAnswer = [path](QDialog& dialog) {
            dynamic_cast<QFileDialog&>(dialog).selectFile(path);
            return int(QDialog::Accepted);
        };
        Child<QToolButton>(*window, "addFileButton")->click();
        modal.dialogAnswer = nullptr;
        return Settled();
    };
    const std::size_t files = device->Files().size();
    const std::size_t requests = Requests().size();

    const QString chinese = make(Text("план中文.ypl"));
    ASSERT_TRUE(add(chinese, QMessageBox::Ok));
    ASSERT_EQ(modal.messages.size(), 1u);
    EXPECT_EQ(modal.messages[0], Text("Имя файла \"") + QDir::toNativeSeparators(chinese) +
                                     Text("\" не может быть сохранено в устройстве: в кодировке Windows-1251 нет символов "
                                          "中 (U+4E2D), 文 (U+6587). Переименуйте файл."));
    EXPECT_EQ(Requests().size(), requests);

    const std::string longName = std::string(246, 'n') + ".ypl";
    const QString cut = make(QString::fromStdString(longName));
    const QString question = Text("Имя файла слишком длинное и будет сохранено в устройстве укороченным:\n\r") +
                             QString::fromStdString(longName.substr(0, 241)) + Text("\n\rПродолжить?");
    ASSERT_TRUE(add(cut, QMessageBox::No));
    EXPECT_EQ(modal.messages, std::vector<QString>{question});
    EXPECT_EQ(Requests().size(), requests);
    EXPECT_EQ(device->Files().size(), files);

    ASSERT_TRUE(add(cut, QMessageBox::Yes));
    EXPECT_EQ(modal.messages, std::vector<QString>{question});
    const auto held = device->Files();
    ASSERT_EQ(held.size(), files + 1);
    const auto& stored = held.back().name;
    EXPECT_EQ(std::string(stored.begin(), stored.end()), longName.substr(0, 241));
    ExpectListing();
}

// Two files chosen at once in the add dialog both reach the device, in the order given.
TEST_F(WindowWithDevice, TwoFilesAddedAtOnceAreBothHeld) {
    StartDevice(Options());
    Start();
    window->show();
    ASSERT_TRUE(Settled());
    const std::size_t files = device->Files().size();
    QTemporaryDir folder;
    for (const char* name : {"второй.ypl", "первый.ypl"}) {
        QFile file(folder.filePath(Text(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(50, 'x'));
    }
    modal.dialogAnswer = [&](QDialog& dialog) {
        auto& chooser = dynamic_cast<QFileDialog&>(dialog);
        chooser.setDirectory(folder.path());
        Child<QLineEdit>(chooser, "fileNameEdit")->setText(Text("\"второй.ypl\" \"первый.ypl\""));
        return int(QDialog::Accepted);
    };
    Child<QToolButton>(*window, "addFileButton")->click();
    modal.dialogAnswer = nullptr;
    ASSERT_TRUE(Settled());
    EXPECT_EQ(window->StatusText(), Text("Операция успешно завершена."));
    const auto held = device->Files();
    ASSERT_EQ(held.size(), files + 2);
    for (std::size_t i = 0; i < 2; ++i) {
        const QString path = QDir::toNativeSeparators(folder.filePath(Text(i == 0 ? "второй.ypl" : "первый.ypl")));
        EXPECT_EQ(QString::fromStdString(Cp1251ToUtf8(held[files + i].name.data(), held[files + i].name.size())).trimmed(),
                  path);
        EXPECT_EQ(held[files + i].data.size(), 50u);
    }
    ExpectListing();
    EXPECT_TRUE(modal.messages.empty()) << modal.Said();
}

struct LineEnd {
    const char* name;
    bool hangUp;      // else the device falls silent
    int watchdogMs;   // the watchdog's interval for the test
};
void PrintTo(const LineEnd& end, std::ostream* out) { *out << end.name; }

class WindowWhenTheLineEnds : public WindowWithDevice, public ::testing::WithParamInterface<LineEnd> {};

// The device stops after the first command of the start-up listing. A hang-up reaches the
// window through the adapter's lost line, long before its 20-second watchdog; a silent
// device through the watchdog's expiry. Either ends the operation, with no error box.
TEST_P(WindowWhenTheLineEnds, TheOperationEndsWithNoConnection) {
    sim::SimOptions options = Options();
    (GetParam().hangUp ? options.hangupAfter : options.silenceAfter) = 1;
    StartDevice(options);
    Start();
    window->Watchdog().SetInterval(GetParam().watchdogMs);
    window->show();
    ASSERT_TRUE(RunEventsUntil([this] { return window->StatusText() == Text("Нет связи с устройством!"); }, kWindowWaitMs / 3));
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(window->Watchdog().Enabled());
    EXPECT_EQ(Requests(), (std::vector<std::string>{Wire(MakeFrame(CommandCode::Directory))}));
    EXPECT_TRUE(modal.messages.empty()) << modal.Said();
}

INSTANTIATE_TEST_SUITE_P(Window, WindowWhenTheLineEnds,
                         ::testing::Values(LineEnd{"HangUp", true, kWatchdogIntervalMs}, LineEnd{"Silence", false, 300}),
                         [](const ::testing::TestParamInfo<LineEnd>& info) { return std::string(info.param.name); });

// A device whose directory is full acknowledges the upload but keeps nothing: the window
// says so, naming the file, instead of reporting success.
TEST_F(WindowWithDevice, AnUploadTheDeviceDidNotStoreIsNamedInTheStatusLine) {
    sim::SimOptions options = Options();
    options.fullDirectory = true;
    StartDevice(options);
    Start();
    window->show();
    ASSERT_TRUE(Settled());
    QTemporaryDir files;
    std::string path = files.filePath(QStringLiteral("plan.ypl")).toStdString();
    std::ofstream(path, std::ios::binary) << std::string(100, 'x');
    UploadFile(window->Dialogs(), window->Session().store, path);
    ASSERT_TRUE(Settled());
    // Named as the technician knows it, without the space the device pads the name with.
    EXPECT_EQ(window->StatusText(), Text(("Файл \"" + path + "\" не сохранен в устройстве!").c_str()));
    EXPECT_EQ(device->Files().size(), 255u);
    // The next operation's success will overwrite the status line: a box says it too.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(modal.messages, std::vector<QString>{window->StatusText()});
}

// Two uploads in quick succession into a device with room for one: the second is refused
// while the first runs, and the first one's success, which overwrites the status line,
// must not leave the technician believing both are stored.
TEST_F(WindowWithDevice, ARefusalWhileAnUploadRunsIsShownInABox) {
    sim::SimOptions options = Options();
    options.samples = false;
    options.capacity = 2000;
    StartDevice(options);
    Start();
    window->show();
    ASSERT_TRUE(Settled());
    QTemporaryDir folder;
    const auto make = [&](const char* name) {
        const std::string path = folder.filePath(QString::fromLatin1(name)).toStdString();
        std::ofstream(path, std::ios::binary) << std::string(1200, 'x');
        return path;
    };
    const std::string first = make("first.dat");
    const std::string second = make("second.dat");
    // The second is added while the first still goes out: its reading lets the line on for
    // no pause of its own.
    ScopedFileSettle noPause([] {});
    UploadFile(window->Dialogs(), window->Session().store, first);
    UploadFile(window->Dialogs(), window->Session().store, second);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(window->StatusText(), Text("Операция успешно завершена."));
    EXPECT_EQ(modal.messages, std::vector<QString>{Text("Файл слишком большой")});
    EXPECT_EQ(device->Files().size(), 1u);
}

// A window part-way through an upload to a device that has gone quiet: the command on the
// line will never be answered.
class WindowPartWay : public WindowWithDevice {
protected:
    // The files named in `behind` are queued after the upload, as a batch queues them.
    void StartUploadThatStalls(const std::vector<const char*>& behind = {}) {
        sim::SimOptions options = Options();
        options.samples = false;
        options.silenceAfter = 2 + 3;  // the start-up listing, then the create and two chunks
        StartDevice(options);
        Start();
        window->show();
        ASSERT_TRUE(Settled());
        path = files.filePath(QStringLiteral("plan.ypl")).toStdString();
        std::ofstream(path, std::ios::binary) << std::string(500, 'x');
        UploadFile(window->Dialogs(), window->Session().store, path);
        for (const char* name : behind) {
            queued.push_back(files.filePath(Text(name)).toStdString());
            std::ofstream(queued.back(), std::ios::binary) << std::string(100, 'y');
            UploadFile(window->Dialogs(), window->Session().store, queued.back());
        }
        ASSERT_TRUE(RunEventsUntil([this] { return device->CommandsReceived() >= 5; }, kWindowWaitMs));
        // The stored device differs from the window's, so a save shows.
        Store("Device", 1);
    }
    bool Closed() {
        return RunEventsUntil([this] { return !window->isVisible(); }, kWindowWaitMs);
    }
    void ExpectEndedAndSaved() {
        EXPECT_FALSE(window->Port().IsOpen());
        EXPECT_TRUE(window->Session().link.Queue().empty());
        EXPECT_EQ(Stored("Device").toInt(), 0);
        EXPECT_TRUE(window->StatusText().startsWith(Text("Операция прервана! Файл")))
            << window->StatusText().toStdString();
    }
    QToolButton* DeviceButton(const char* word) { return Child<QToolButton>(*window, (std::string(word) + "Button").c_str()); }
    // What stopping the upload leaves, as every question begins.
    QString CutWarning() const {
        return Text(("Идет запись файла \"" + path + "\": файл останется в устройстве неполным, найдите его в списке файлов!")
                        .c_str());
    }
    QTemporaryDir files;
    std::string path;
    std::vector<std::string> queued;
};

TEST_F(WindowPartWay, ClosingAsksFirstNamingTheFileAndAConfirmedCloseEndsTheOperation) {
    StartUploadThatStalls();
    // The name without the device's padding space; no number, as no listing was read on
    // the opening of the port the upload went out on.
    const QString question = Text(("Идет запись файла \"" + path +
                                   "\": файл останется в устройстве неполным, найдите его в списке файлов!\n\rЗакрыть программу?")
                                      .c_str());

    modal.messageAnswer = QMessageBox::No;
    window->close();
    ASSERT_EQ(modal.messages.size(), 1u);
    EXPECT_EQ(modal.messages[0], question);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->Session().link.Queue().empty());
    EXPECT_EQ(Stored("Device").toInt(), 1);

    modal.messageAnswer = QMessageBox::Yes;
    window->close();
    ASSERT_TRUE(Closed());
    EXPECT_EQ(modal.messages.size(), 2u);
    ExpectEndedAndSaved();
}

// The settings dialog would take the port from under the upload: the technician is asked
// first. No opens nothing and leaves the upload running; Yes stops it as an interruption,
// shows the whole ending in a box (the settings' own text will overwrite the status line),
// then opens the dialog.
TEST_F(WindowPartWay, SettingsDuringAnUploadAskFirstAndAYesShowsWhatWasCut) {
    StartUploadThatStalls();
    const QString question = Text(("Идет запись файла \"" + path +
                                   "\": файл останется в устройстве неполным, найдите его в списке файлов!\n\r"
                                   "Прервать операцию и открыть настройки?")
                                      .c_str());
    int opened = 0;
    std::size_t boxesBeforeDialog = 0;
    modal.dialogAnswer = [&](QDialog& dialog) {
        ++opened;
        boxesBeforeDialog = modal.messages.size();
        EXPECT_TRUE(window->Session().link.Queue().empty());
        return dialog.result();
    };

    modal.messageAnswer = QMessageBox::No;
    Child<QToolButton>(*window, "settingsButton")->click();
    EXPECT_EQ(modal.messages, std::vector<QString>{question});
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(window->Session().link.Queue().empty());
    EXPECT_TRUE(window->Port().IsOpen());

    modal.messageAnswer = QMessageBox::Yes;
    Child<QToolButton>(*window, "settingsButton")->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(boxesBeforeDialog, 3u);
    ASSERT_EQ(modal.messages.size(), 3u);
    EXPECT_EQ(modal.messages[1], question);
    EXPECT_TRUE(modal.messages[2].startsWith(Text("Операция прервана! Файл \"") + QString::fromStdString(path)))
        << modal.messages[2].toStdString();
    EXPECT_EQ(modal.messages[2], window->StatusText()) << "the box holds the whole ending";
    EXPECT_FALSE(window->Port().IsOpen());
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(modal.messages.size(), 3u) << "one box for one ending";
}

// Another line rate cuts the upload as the settings' probe would: the device button asks
// first, default No. No leaves the device chosen before, its rate and the upload as they
// were; Yes stops the upload as an interruption, shows its whole ending, then switches.
TEST_F(WindowPartWay, ADeviceButtonDuringAnUploadAsksFirstAndAYesStopsItThenSwitches) {
    StartUploadThatStalls();
    const QString question = CutWarning() + Text("\n\rПрервать операцию и выбрать устройство \"Орбис-5 (9600)\"?");
    const auto expectChosen = [this](const char* word, std::int32_t rate) {
        for (const DeviceRow& row : kDevices)
            EXPECT_EQ(DeviceButton(std::string(row.word).c_str())->isChecked(), row.word == word) << row.word;
        EXPECT_EQ(window->Port().BaudRate(), rate);
        EXPECT_EQ(window->settings().device, ProfileFromWord(word));
    };

    modal.messageAnswer = QMessageBox::No;
    DeviceButton("timer9600")->click();
    EXPECT_EQ(modal.messages, std::vector<QString>{question});
    expectChosen("console", 1000000);
    EXPECT_EQ(window->windowTitle(), Text("Пульт ЛУМ-9. Менеджер файлов."));
    EXPECT_FALSE(window->Session().link.Queue().empty());
    EXPECT_TRUE(window->Port().IsOpen());

    modal.messageAnswer = QMessageBox::Yes;
    DeviceButton("timer9600")->click();
    ASSERT_EQ(modal.messages.size(), 3u);
    EXPECT_EQ(modal.messages[1], question);
    EXPECT_TRUE(modal.messages[2].startsWith(Text("Операция прервана! Файл \"") + QString::fromStdString(path)))
        << modal.messages[2].toStdString();
    EXPECT_EQ(modal.messages[2], window->StatusText()) << "the box holds the whole ending";
    expectChosen("timer9600", 9600);
    EXPECT_EQ(window->windowTitle(), Text("Орбис-5 (9600). Менеджер файлов."));
    EXPECT_TRUE(window->Session().link.Queue().empty());
    EXPECT_FALSE(window->Port().IsOpen());

    // A listing cut short leaves the device whole: the rate changes under it, unasked.
    modal.messages.clear();
    Child<QToolButton>(*window, "refreshButton")->click();
    ASSERT_FALSE(window->Session().link.Queue().empty());
    DeviceButton("console")->click();
    EXPECT_TRUE(modal.messages.empty()) << modal.Said();
    expectChosen("console", 1000000);
    EXPECT_FALSE(window->Session().link.Queue().empty());
}

// The files queued behind the one being written will not be written either: every
// question that would stop the batch names them, as the box after Escape's stop does.
TEST_F(WindowPartWay, EveryQuestionDuringABatchNamesTheFilesQueuedBehind) {
    StartUploadThatStalls({"второй.ypl", "третий.vmd"});
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QString left = CutWarning() + Text(("\n\rФайлы \"" + queued[0] + "\" и \"" + queued[1] + "\" не будут записаны.\n\r").c_str());
    const struct {
        const char* what;
        std::function<void()> ask;
        const char* question;
    } cases[] = {
        {"closing", [this] { window->close(); }, "Закрыть программу?"},
        {"the settings", [this] { Child<QToolButton>(*window, "settingsButton")->click(); },
         "Прервать операцию и открыть настройки?"},
        {"another device", [this] { DeviceButton("timer19200")->click(); },
         "Прервать операцию и выбрать устройство \"Орбис-5 (19200)\"?"},
        {"Escape", [this] { QTest::keyClick(window.get(), Qt::Key_Escape); }, "Прервать операцию?"},
    };
    modal.messageAnswer = QMessageBox::No;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        modal.messages.clear();
        c.ask();
        EXPECT_EQ(modal.messages, std::vector<QString>{left + Text(c.question)});
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->Session().link.Queue().empty());
    }

    // Stopped, the ending names them too.
    modal.messageAnswer = QMessageBox::Yes;
    modal.messages.clear();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(window->StatusText().endsWith(
        Text((" Файлы \"" + queued[0] + "\" и \"" + queued[1] + "\" не записаны.").c_str())))
        << window->StatusText().toStdString();
}

// A signal ends the window as a confirmed close, without a question.
TEST_F(WindowPartWay, QuitSignalsEndItAsAConfirmedClose) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        StartUploadThatStalls();
        EndOnQuitSignals([this] { window->CloseWithoutAsking(); });
        std::raise(signal);
        ASSERT_TRUE(Closed()) << signal;
        for (const int s : {SIGTERM, SIGINT, SIGHUP}) std::signal(s, SIG_DFL);
        EXPECT_TRUE(modal.messages.empty()) << signal;
        ExpectEndedAndSaved();
        device->Stop();
        Stop();
        QCoreApplication::processEvents();
    }
}

// --- the window under a fault at every kind of moment ---------------------------------------
// An upload, an image write and the start-up listing, each with a fault struck at command N
// of the operation, held against what the device then holds (docs/RELIABILITY.md): success
// is exactly what was promised; any other ending leaves the device as it was, as promised,
// or as the status line says, and names what happened; a number the status line gives is
// the file's number in the device's listing; the grid shows no file under another's number.

enum class WindowOp { Listing, Upload, Image };
enum class WindowFault { HangUp, SilentAfterPull, AnswerLost };

struct StruckCase {
    WindowOp op;
    WindowFault fault;
    std::uint64_t moment;  // the operation's command, from 1
};

std::string StruckName(const StruckCase& c) {
    static const char* const ops[] = {"Listing", "Upload", "Image"};
    static const char* const faults[] = {"HangUp", "SilentAfterPull", "AnswerLost"};
    return std::string(ops[static_cast<int>(c.op)]) + "_" + faults[static_cast<int>(c.fault)] + "_" +
           std::to_string(c.moment);
}
void PrintTo(const StruckCase& c, std::ostream* out) { *out << StruckName(c); }

class WindowStruck : public WindowWithDevice, public ::testing::WithParamInterface<StruckCase> {
protected:
    // The start-up listing of the five sample files: the directory, five entries, the free
    // memory.
    static constexpr std::uint64_t kStartUpCommands = 7;
    static constexpr std::size_t kBytes = 100;

    static std::vector<std::uint8_t> Content() {
        std::vector<std::uint8_t> bytes(kBytes);
        for (std::size_t i = 0; i < kBytes; ++i) bytes[i] = static_cast<std::uint8_t>(0x21 + i * 7);
        return bytes;
    }
    // Every grid row that names a file names the device's file of that number (a cut
    // listing leaves the rows of entries it did not read empty).
    void ExpectGridNumbersHold(const std::vector<sim::SimFile>& files) {
        const FileTable& grid = *Child<FileTable>(*window, "fileTable");
        for (int row = 1; row + 1 < GridRowCount(grid); ++row) {
            if (GridCell(grid, 1, row).empty()) continue;
            ASSERT_LE(static_cast<std::size_t>(row), files.size()) << "the grid lists a file № " << row << " the device lacks";
            const auto& name = files[static_cast<std::size_t>(row) - 1].name;
            EXPECT_EQ(GridCell(grid, 1, row), Cp1251ToUtf8(name.data(), name.size())) << "grid row " << row;
        }
    }
};

TEST_P(WindowStruck, SaysWhatTheDeviceHolds) {
    const StruckCase c = GetParam();
    sim::SimOptions options = Options();
    const std::uint64_t at = c.moment + (c.op == WindowOp::Listing ? 0 : kStartUpCommands);
    switch (c.fault) {
        case WindowFault::HangUp: options.hangupAfter = at; break;
        case WindowFault::SilentAfterPull: options.silentAfterPull = at; break;
        case WindowFault::AnswerLost: options.loseAnswer = at; break;
    }
    StartDevice(options);
    Start();
    // A silent device ends on the watchdog; a short one keeps the case short, and a ready
    // frame comes every 20 ms while the device lives.
    window->Watchdog().SetInterval(1000);
    window->show();
    ASSERT_TRUE(Settled());
    const std::vector<sim::SimFile> before = device->Files();
    const std::vector<std::uint8_t> imageBefore = device->Image();

    QTemporaryDir folder;
    const std::vector<std::uint8_t> content = Content();
    std::string path;
    if (c.op != WindowOp::Listing) {
        path = folder.filePath(c.op == WindowOp::Upload ? QStringLiteral("plan.ypl") : QStringLiteral("main.fwb"))
                   .toStdString();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                                    static_cast<std::streamsize>(content.size()));
        if (c.op == WindowOp::Upload) UploadFile(window->Dialogs(), window->Session().store, path);
        else WriteImageFile(window->Dialogs(), window->Session().firmware, path);
        ASSERT_TRUE(Settled());
    }
    const QString status = window->StatusText();
    const std::vector<sim::SimFile> after = device->Files();
    const std::vector<std::uint8_t> image = device->Image();
    SCOPED_TRACE("status: " + status.toStdString());

    std::vector<sim::SimFile> promised = before;
    std::string name = path;
    if (name.size() % 2 == 0) name += ' ';
    if (c.op == WindowOp::Upload) promised.push_back({TypeCode(FileType::YearPlan), {name.begin(), name.end()}, content});
    std::vector<std::uint8_t> imagePromised = imageBefore;
    if (c.op == WindowOp::Image) std::copy(content.begin(), content.end(), imagePromised.begin());

    const bool succeeded = status == Text("Операция успешно завершена.") ||
                           status == Text("Программирование успешно завершено");
    if (succeeded) {
        EXPECT_EQ(after, promised);
        EXPECT_EQ(image, imagePromised);
        ExpectListing();
        return;
    }
    // The ending is named for what happened; one lost answer is recovered from.
    if (c.fault == WindowFault::AnswerLost) ADD_FAILURE() << "a lost answer ended the operation";
    else EXPECT_TRUE(status.startsWith(Text("Нет связи с устройством!")));

    // As before, as promised, or as said.
    const QRegularExpressionMatch number = QRegularExpression(Text("№ (\\d+)")).match(status);
    if (after != before && after != promised) {
        ASSERT_EQ(c.op, WindowOp::Upload) << "the files changed";
        ASSERT_EQ(after.size(), before.size() + 1);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << "a file that was there changed";
        const sim::SimFile& cut = after.back();
        EXPECT_EQ(std::string(cut.name.begin(), cut.name.end()), name);
        // A number only where a listing on this opening of the port tells it; otherwise the
        // file is named and looked up in the listing.
        if (number.hasMatch())
            EXPECT_EQ(number.captured(1).toULongLong(), after.size()) << "the number is not the file's";
        else
            EXPECT_TRUE(status.contains(Text("спис")) && status.contains(QString::fromStdString(path)))
                << "the device holds an incomplete file the status line neither numbers nor names";
        const QRegularExpressionMatch went = QRegularExpression(Text("\\((\\d+) из (\\d+) байт\\)")).match(status);
        if (went.hasMatch()) {
            const std::size_t bytes = went.captured(1).toULongLong();
            ASSERT_LE(bytes, content.size());
            EXPECT_TRUE(std::equal(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(bytes), cut.data.begin()))
                << "fewer bytes went than the status line says";
        }
    } else if (number.hasMatch() && number.captured(1).toULongLong() <= after.size()) {
        // A number for a file the device holds whole must still be that file.
        const auto& named = after[number.captured(1).toULongLong() - 1].name;
        EXPECT_EQ(std::string(named.begin(), named.end()), name) << "the number points at another file";
    }
    if (image != imageBefore && image != imagePromised) {
        const QRegularExpressionMatch programmed =
            QRegularExpression(Text("записано (\\d+) из (\\d+) байт")).match(status);
        ASSERT_TRUE(programmed.hasMatch()) << "the console holds part of the image and the status line does not say so";
        const std::size_t bytes = programmed.captured(1).toULongLong();
        EXPECT_TRUE(std::equal(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(std::min(bytes, kBytes)),
                               image.begin()));
    }
    EXPECT_EQ(Child<QLabel>(*window, "queueCounter")->text(), "0");
    ExpectGridNumbersHold(after);
}

std::vector<StruckCase> StruckCases() {
    std::vector<StruckCase> cases;
    // The listing: its first command, an entry, the free memory. The upload: the create,
    // a chunk, the last chunk, the listing that follows and its end. The image: the first
    // and last chunk programmed, the first and last verified, and the listing after it.
    const std::pair<WindowOp, std::vector<std::uint64_t>> moments[] = {
        {WindowOp::Listing, {1, 4, 7}}, {WindowOp::Upload, {1, 3, 5, 6, 13}}, {WindowOp::Image, {1, 4, 5, 8, 9, 15}}};
    for (const auto& [op, at] : moments)
        for (const WindowFault fault : {WindowFault::HangUp, WindowFault::SilentAfterPull, WindowFault::AnswerLost})
            for (const std::uint64_t moment : at) cases.push_back({op, fault, moment});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Window, WindowStruck, ::testing::ValuesIn(StruckCases()),
                         [](const ::testing::TestParamInfo<StruckCase>& info) { return StruckName(info.param); });

// --- what a running write shows, and the stop key -------------------------------------------

class WindowWriting : public WindowWithDevice {
protected:
    // The device paced as a real line is, so a write takes long enough to be watched.
    void StartPaced() {
        sim::SimOptions options = Options();
        options.pace = true;
        StartDevice(options);
        Start();
        window->show();
        ASSERT_TRUE(Settled());
        bar = Child<TransferBar>(*window, "progressBar");
    }
    std::string MakeFile(const QString& name, std::size_t bytes) {
        const std::string path = folder.filePath(name).toStdString();
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
        return path;
    }
    // Waits until the bar's words match `pattern`, checking that every text it showed
    // meanwhile fits the bar in the bar's font.
    bool BarShows(const QRegularExpression& pattern) {
        return RunEventsUntil(
            [&] {
                const QString text = bar->text();
                if (!text.isEmpty() && (shown.empty() || shown.back() != text)) {
                    shown.push_back(text);
                    EXPECT_TRUE(bar->isTextVisible());
                    EXPECT_LE(QFontMetrics(bar->font()).horizontalAdvance(text), bar->width()) << text.toStdString();
                }
                return pattern.match(text).hasMatch();
            },
            kWindowWaitMs);
    }
    void ExpectNoWords() {
        EXPECT_TRUE(bar->text().isEmpty()) << bar->text().toStdString();
        EXPECT_FALSE(bar->isTextVisible());
    }

    QTemporaryDir folder;
    TransferBar* bar = nullptr;
    std::vector<QString> shown;
};

// An image write: each pass named, its share of both, the rate and the time left while it
// runs; nothing before it or once it has ended.
TEST_F(WindowWriting, TheBarNamesAnImageWriteWithItsRateWhileItRuns) {
    StartPaced();
    ExpectNoWords();
    WriteImageFile(window->Dialogs(), window->Session().firmware, MakeFile(QStringLiteral("main.fwb"), 16384));
    const QString figures = Text("  ·  \\d+ %  ·  \\d+(,\\d)? К?Б/с  ·  осталось \\d+:\\d\\d$");
    ASSERT_TRUE(BarShows(QRegularExpression(Text("^программирование") + figures)));
    ASSERT_TRUE(BarShows(QRegularExpression(Text("^верификация") + figures)));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(window->StatusText(), Text("Операция успешно завершена."));
    ExpectNoWords();
}

// A long name gives way in its middle so the figures still show; Qt's placeholders in it
// are shown as they are.
TEST_F(WindowWriting, AnUploadsLongNameGivesWayToTheFigures) {
    StartPaced();
    const QString name = Text("100%value %p ") + QString(150, QLatin1Char('n')) + Text(" конец.ypl");
    const std::string path = MakeFile(name, 8000);
    UploadFile(window->Dialogs(), window->Session().store, path);
    ASSERT_TRUE(BarShows(QRegularExpression(Text("  ·  \\d+ %  ·  \\d+(,\\d)? К?Б/с  ·  осталось \\d+:\\d\\d$"))));
    const QString text = shown.back();
    EXPECT_TRUE(text.startsWith(QString::fromStdString(path).left(8))) << text.toStdString();
    EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
    EXPECT_TRUE(text.contains(Text(" конец.ypl  ·  "))) << text.toStdString();
    ASSERT_TRUE(Settled());
    ExpectNoWords();
}

// Escape and Yes stop an image write part-way: the command on the line is answered and
// no other goes out, the port is closed (the device's ready frames go unread), and the
// status line names what the console holds.
TEST_F(WindowWriting, EscapeStopsAnImageWritePartWay) {
    StartPaced();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const std::vector<std::uint8_t> before = device->Image();
    const std::uint64_t listing = device->CommandsReceived();
    WriteImageFile(window->Dialogs(), window->Session().firmware, MakeFile(QStringLiteral("main.fwb"), 16384));
    ASSERT_TRUE(RunEventsUntil([&] { return device->CommandsReceived() >= listing + 40; }, kWindowWaitMs));

    modal.messageAnswer = QMessageBox::Yes;
    QTest::keyClick(window.get(), Qt::Key_Escape);
    const std::uint64_t atAnswer = device->CommandsReceived();
    ASSERT_TRUE(Settled());
    ASSERT_FALSE(modal.messages.empty());
    EXPECT_EQ(modal.messages[0],
              Text("Идет запись основной программы: в пульте останется неполная программа!\n\rПрервать операцию?"));
    EXPECT_TRUE(window->StatusText().startsWith(Text("Операция прервана! В пульте неполная программа (программирование, адрес ")))
        << window->StatusText().toStdString();
    EXPECT_FALSE(window->Port().IsOpen());
    ExpectNoWords();

    // The device's side: its ready frames now go unread, and no command comes after the
    // one that was on the line.
    const std::uint64_t dropped = device->Stats().staleBytesDropped;
    ASSERT_TRUE(device->WaitFor([&](const sim::SimDevice&, const sim::SimStats& stats) { return stats.staleBytesDropped > dropped; },
                                std::chrono::milliseconds(kWindowWaitMs)));
    EXPECT_LE(device->CommandsReceived(), atAnswer + 1);
    const std::vector<std::uint8_t> image = device->Image();
    EXPECT_NE(image, before);
    EXPECT_NE(std::vector<std::uint8_t>(image.begin(), image.begin() + 16384), std::vector<std::uint8_t>(16384, 'x'))
        << "the whole image went";
}

}  // namespace
}  // namespace brimsel::testing
