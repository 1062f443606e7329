// The window chosen to speak English, as a person reads it: the title, every hint, the
// captions, the table's headings, the settings dialog, the questions and the boxes say
// nothing in Russian, and what they say is the English of each.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <string>
#include <vector>

#include "english_window_fixture.h"
#include "file_table_grid.h"
#include "shell/network_trouble_text.h"
#include "shell/slow_adapter_text.h"

namespace brimsel::testing {
namespace {

using EnglishWindow = EnglishWindowTest;

TEST_F(EnglishWindow, ItsTitleHintsCaptionsAndHeadingsAreEnglish) {
    StartInEnglish();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("LUM-9. File manager"));
    EXPECT_EQ(Child<QLabel>(*window, "queueCaption")->text(), QStringLiteral("Queue:"));
    // Its English is no wider than the Russian was: the caption ends before the bar.
    EXPECT_LT(Child<QLabel>(*window, "queueCaption")->geometry().right(), Child<QProgressBar>(*window, "progressBar")->x());
    EXPECT_EQ(window->toolTip(), QStringLiteral("Write the main program"));
    EXPECT_EQ(Child<FileTable>(*window, "fileTable")->toolTip(), QStringLiteral("Delete: double click"));
    const struct {
        const char* button;
        const char* hint;
    } hints[] = {
        {"consoleButton", "LUM-9 console"}, {"timer19200Button", "Orbis-5 (19200)"}, {"timer9600Button", "Orbis-5 (9600)"},
        {"settingsButton", "Settings"},     {"refreshButton", "Refresh"},            {"writeImageButton", "Write the main program"},
        {"eraseAllButton", "Erase the console"}, {"addFileButton", "Add a file"},
    };
    for (const auto& h : hints) EXPECT_EQ(Child<QToolButton>(*window, h.button)->toolTip(), QString::fromUtf8(h.hint)) << h.button;
    const FileTable& table = *Child<FileTable>(*window, "fileTable");
    const char* const headings[] = {"No.", "File name", "File type", "Size"};
    for (int column = 0; column < kListingColumns; ++column)
        EXPECT_EQ(GridCellText(table, column, 0), QString::fromUtf8(headings[column])) << column;
    ExpectNoRussian(ReadableTexts(*window));

    Child<QToolButton>(*window, "timer19200Button")->click();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orbis-5 (19200). File manager."));
    Child<QToolButton>(*window, "consoleButton")->click();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("LUM-9 console. File manager."));
}

TEST_F(EnglishWindow, ItsSettingsDialogIsEnglish) {
    StartInEnglish();
    std::vector<std::string> texts;
    modal.dialogAnswer = [&](QDialog& dialog) {
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Settings"));
        EXPECT_EQ(Child<QLabel>(dialog, "portCaption")->text(), QStringLiteral("COM port"));
        EXPECT_EQ(Child<QPushButton>(dialog, "okButton")->text(), QStringLiteral("OK"));
        texts = ReadableTexts(dialog);
        Child<QPushButton>(dialog, "okButton")->click();
        return dialog.result();
    };
    Child<QToolButton>(*window, "settingsButton")->click();
    ExpectNoRussian(texts);
    EXPECT_EQ(window->StatusText(), QStringLiteral("Changed settings saved"));
}

// The port stored names none, so the first listing waits, counted, for a port to open: a
// question to stop it, and each button's question and file dialog, come as they would
// while the line is down.
TEST_F(EnglishWindow, ItsQuestionsFileDialogsAndStatusAreEnglish) {
    StartInEnglish();
    window->show();
    EXPECT_EQ(window->StatusText(), QStringLiteral("Cannot open the port!"));

    NoteBoxes(QMessageBox::No);
    window->StopOperation();  // Escape
    Child<QToolButton>(*window, "eraseAllButton")->click();
    Child<QToolButton>(*window, "writeImageButton")->click();
    const std::vector<QString> yesNo = {QStringLiteral("&Yes"), QStringLiteral("&No")};
    ASSERT_EQ(boxes.size(), 3u);
    const char* const questions[] = {
        "Stop the operation?",
        "You are about to delete all files from the console's memory!\n\rPlease confirm:",
        "All data in the console will be lost!\n\rConfirm the operation",
    };
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(questions[i]);
        EXPECT_EQ(boxes[i].caption, QStringLiteral("Warning"));
        EXPECT_EQ(boxes[i].text, QString::fromUtf8(questions[i]));
        EXPECT_EQ(boxes[i].buttons, yesNo);
    }

    NoteBoxes(QMessageBox::Yes);
    Child<QToolButton>(*window, "writeImageButton")->click();
    EXPECT_EQ(filters, QStringList{QStringLiteral("Encrypted firmware (*.fwb)")});
    Child<QToolButton>(*window, "addFileButton")->click();
    EXPECT_EQ(filters, (QStringList{QStringLiteral("Encrypted modules (*.vmd)"),
                                    QStringLiteral("VIRT-6 intersection organisation (*.x0)"),
                                    QStringLiteral("VIRT-6 intersection organisation (slave) (*.x1)"),
                                    QStringLiteral("Timer plan \"VELNORA\" (*.ypl)"),
                                    QStringLiteral("Known types (*.vmd *.x0 *.x1 *.ypl)"),
#ifdef Q_OS_WIN
                                    QStringLiteral("All files (*.*)")}));
#else
                                    // Elsewhere "*.*" would hide every file without a dot in its name.
                                    QStringLiteral("All files (*)")}));
#endif
}

TEST_F(EnglishWindow, ItsBoxesAboutFilesAreEnglish) {
    StartInEnglish();
    QTemporaryDir folder;
    const std::string missing = QDir::toNativeSeparators(folder.filePath(QStringLiteral("gone.ypl"))).toStdString();
    const std::string empty = QDir::toNativeSeparators(folder.filePath(QStringLiteral("empty.ypl"))).toStdString();
    {
        QFile file(QString::fromStdString(empty));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const std::string dir = QDir::toNativeSeparators(folder.path()).toStdString();
    const struct {
        const char* what;
        std::vector<DroppedItem> dropped;
        Box box;
    } cases[] = {
        {"a file that is not there", {{missing, DroppedItem::Kind::File}},
         {QCoreApplication::applicationName(), QString::fromStdString("The file \"" + missing + "\" was not found."), {"OK"}}},
        {"an empty file", {{empty, DroppedItem::Kind::File}},
         {QCoreApplication::applicationName(),
          QString::fromStdString("The file \"" + empty + "\" is empty: there is nothing to write to the device."), {"OK"}}},
        {"a folder", {{dir, DroppedItem::Kind::Folder}},
         {"Warning", QString::fromStdString("\"" + dir + "\" is a folder, not a file: only files can be added."), {"OK"}}},
        {"an image among other files", {{"a.fwb", DroppedItem::Kind::File}, {"b.ypl", DroppedItem::Kind::File}},
         {"Warning",
          "Only one main program can be written, and with no other files: drag the *.fwb file on its own.",
          {"OK"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        NoteBoxes(QMessageBox::Ok);
        window->AddDroppedFiles(c.dropped);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, c.box.caption);
        EXPECT_EQ(boxes[0].text, c.box.text);
        EXPECT_EQ(boxes[0].buttons, c.box.buttons);
    }
}

// The boxes built from what the network or the line reported: each fills its places with
// the server, the figures and the system's words.
TEST(EnglishBoxes, SayWhatTheNetworkAndTheLineDid) {
    using Kind = NetworkTrouble::Kind;
    const auto trouble = [](Kind kind, std::uint8_t parity = 0, std::string said = {}) {
        return NetworkTrouble{kind, "srv:4001", 5, 19200, parity, std::move(said)};
    };
    const struct {
        NetworkTrouble trouble;
        const char* text;
    } network[] = {
        {trouble(Kind::Refused), "The port server srv:4001 refused the connection: this port takes no connections."},
        {trouble(Kind::NoSuchHost), "The port server srv:4001 was not found on the network: there is no such name."},
        {trouble(Kind::NoAnswer), "No answer from srv:4001 within 5 s."},
        {trouble(Kind::SpeaksTelnet), "The port server srv:4001 speaks telnet: give the port as rfc2217://srv:4001."},
        {trouble(Kind::NoComPortControl),
         "The port server srv:4001 does not control the COM port by RFC 2217: give the port as socket://srv:4001 or "
         "turn RFC 2217 on at the server."},
        {trouble(Kind::SettingsRefused, 1),
         "The port server srv:4001 kept the rate of 19200 baud with no parity: the port's settings were not set."},
        {trouble(Kind::SettingsRefused, 2),
         "The port server srv:4001 kept the rate of 19200 baud with odd parity: the port's settings were not set."},
        {trouble(Kind::SettingsRefused, 3),
         "The port server srv:4001 kept the rate of 19200 baud with even parity: the port's settings were not set."},
        {trouble(Kind::SettingsRefused, 5),
         "The port server srv:4001 kept the rate of 19200 baud with parity 5: the port's settings were not set."},
        {trouble(Kind::SettingsUnconfirmed), "The port server srv:4001 did not confirm the port's settings within 5 s."},
        {trouble(Kind::Closed), "The port server srv:4001 closed the connection."},
        {trouble(Kind::Closed, 0, "port in use"), "The port server srv:4001 closed the connection: \"port in use\"."},
        {trouble(Kind::Failed, 0, "Network unreachable"), "Network error (srv:4001): Network unreachable"},
    };
    for (const auto& c : network) EXPECT_EQ(NetworkTroubleText(c.trouble, Language::English), c.text);

    using std::chrono::milliseconds;
    const std::string lineDelay = "The line holds data back by about 16 ms: writing will be slow.";
#ifdef _WIN32
    const std::string adapterFix = "Lower the Latency Timer in the port's properties (Device Manager → Ports (COM & LPT) → the port → Port Settings → Advanced) to 1 ms.";
    const std::string ruleFix = adapterFix;
#else
    const std::string adapterFix = "Lower the adapter's latency to 1 ms (as root):\n\necho 1 > /sys/latency_timer";
    const std::string ruleFix = "Lower the adapter's latency to 1 ms with a udev rule or in its driver's settings.";
#endif
    const std::string adapterDelay = "The COM port adapter holds data back by about 16 ms: writing will be slow. ";
    const std::string gathering = lineDelay + " The port server gathers data before sending it: for ser2net set "
                                              "chardelay: false and a tcp(nodelay) accepter, and lower the latency of "
                                              "the server's USB adapter to 1 ms.";
    const std::string farServer =
        lineDelay + " The network's round trip to the server takes about 9 ms: no setting of the server shortens it.";
    const std::string usbWithFile = adapterDelay + adapterFix;
    const std::string usbWithoutFile = adapterDelay + ruleFix;
    // Plain rows, the cause built in the loop: an array of causes, each holding a string,
    // makes GCC 12 warn of its unwinding.
    const struct {
        const char* what;
        SlowLineCause::Kind kind;
        const char* latencyFile;
        int roundTripUs;  // negative: none
        const std::string& text;
    } line[] = {
        {"a USB adapter", SlowLineCause::Kind::UsbAdapter, "/sys/latency_timer", -1, usbWithFile},
        {"a USB adapter without its file", SlowLineCause::Kind::UsbAdapter, "", -1, usbWithoutFile},
        {"a server that gathers data", SlowLineCause::Kind::NetworkPort, "", 1000, gathering},
        {"a far server", SlowLineCause::Kind::NetworkPort, "", 9000, farServer},
        {"any other port", SlowLineCause::Kind::OtherPort, "", -1, lineDelay},
    };
    for (const auto& c : line) {
        SlowLineCause cause;
        cause.kind = c.kind;
        cause.latencyFile = c.latencyFile;
        if (c.roundTripUs >= 0) cause.roundTrip = std::chrono::microseconds(c.roundTripUs);
        EXPECT_EQ(SlowAdapterText(milliseconds(16), cause, Language::English), c.text) << c.what;
    }

    EXPECT_EQ(PortAccessDeniedText("/dev/ttyS0", "dialout", Language::English),
              "No access to the port /dev/ttyS0: the user is not in the group dialout.\n\nAdd the user to the group and "
              "log in again:\n\nsudo usermod -aG dialout $USER");
    EXPECT_EQ(PortAccessDeniedText("/dev/ttyS0", "", Language::English),
              "No access to the port /dev/ttyS0: the user has no right to read and write this device.");
}

}  // namespace
}  // namespace brimsel::testing
