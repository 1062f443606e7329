// The real window against the simulated console on a pseudo-terminal, through the window's
// own wiring: start-up lists the device's files, Cyrillic names included, and the refresh
// button lists them again; a line that hangs up or falls silent ends the operation.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QToolButton>

#include <QTemporaryDir>

#include <csignal>
#include <fstream>
#include <mutex>

#include "event_wait.h"
#include "fakes.h"
#include "shell/quit_signals.h"
#include "actions/technician_actions.h"
#include "shell_fixture.h"
#include "store/cp1251.h"
#include "store/file_store.h"
#include "link/frame_trace.h"
#include "sim/pty_simulator.h"
#include "file_table_grid.h"

namespace brimsel::testing {
namespace {

constexpr int kWaitMs = 30000;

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
                return Child<QLabel>(*window, "queueCounter")->text() == "0" && !window->SerialPort().IsOpen() &&
                       !window->Presenter().Pending();
            },
            kWaitMs);
    }
    void ExpectListing() {
        const auto files = device->Files();
        ASSERT_EQ(GridRowCount(*Child<FileTable>(*window, "fileTable")), static_cast<int>(files.size()) + 2);
        for (std::size_t i = 0; i < files.size(); ++i) {
            const int row = static_cast<int>(i) + 1;
            EXPECT_EQ(GridCell(*Child<FileTable>(*window, "fileTable"), 0, row), std::to_string(row));
            EXPECT_EQ(GridCell(*Child<FileTable>(*window, "fileTable"), 1, row), Cp1251ToUtf8(files[i].name.data(), files[i].name.size()));
            EXPECT_EQ(GridCell(*Child<FileTable>(*window, "fileTable"), 2, row), FileTypeName(files[i].type));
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
    EXPECT_TRUE(modal.messages.empty());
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
                                     Text("\" не может быть сохранено в пульте: в кодировке Windows-1251 нет символов "
                                          "中 (U+4E2D), 文 (U+6587). Переименуйте файл."));
    EXPECT_EQ(Requests().size(), requests);

    const std::string longName = std::string(246, 'n') + ".ypl";
    const QString cut = make(QString::fromStdString(longName));
    const QString question = Text("Имя файла слишком длинное и будет сохранено в пульте укороченным:\n\r") +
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
    ASSERT_TRUE(RunEventsUntil([this] { return window->StatusText() == Text("Нет связи с устройством!"); }, kWaitMs / 3));
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(window->Watchdog().Enabled());
    EXPECT_EQ(Requests(), (std::vector<std::string>{Wire(MakeFrame(CommandCode::Directory))}));
    EXPECT_TRUE(modal.messages.empty());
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
}

// A window part-way through an upload to a device that has gone quiet: the command on the
// line will never be answered.
class WindowPartWay : public WindowWithDevice {
protected:
    void StartUploadThatStalls() {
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
        ASSERT_TRUE(RunEventsUntil([this] { return device->CommandsReceived() >= 5; }, kWaitMs));
        // The stored device differs from the window's, so a save shows.
        Store("Device", 1);
    }
    bool Closed() {
        return RunEventsUntil([this] { return !window->isVisible(); }, kWaitMs);
    }
    void ExpectEndedAndSaved() {
        EXPECT_FALSE(window->SerialPort().IsOpen());
        EXPECT_TRUE(window->Session().link.Queue().empty());
        EXPECT_EQ(Stored("Device").toInt(), 0);
        EXPECT_TRUE(window->StatusText().startsWith(Text("Операция прервана! Файл")))
            << window->StatusText().toStdString();
    }
    QTemporaryDir files;
    std::string path;
};

TEST_F(WindowPartWay, ClosingAsksFirstNamingTheFileAndAConfirmedCloseEndsTheOperation) {
    StartUploadThatStalls();
    const std::string name = path;
    const QString question =
        Text(("Идет запись файла \"" + name + "\": файл № 1 останется в устройстве неполным!\n\rЗакрыть программу?").c_str());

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

}  // namespace
}  // namespace brimsel::testing
