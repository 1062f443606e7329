#pragma once
// The main window. It owns everything the device work needs for the whole run (the file
// table, and the DeviceWiring that joins the serial port and the watchdog to the session)
// and turns the technician's clicks into calls on the session. Its widgets are its own;
// tests find them by their object names (toolBar, consoleButton, refreshButton, fileTable,
// queueCounter…).
//
// It is built from the loaded Settings and holds them for the run: the port the link opens,
// the device of the pressed button (one exclusive group of three), the folders its file
// dialogs open in, and the language every text of it is in, its boxes' and its settings
// dialog's included (window_words/). Files dropped on it from the file manager are added as several chosen
// at once (shell/file_drop.h). The settings button
// opens the settings dialog over a copy (while a write is under way, only once the
// technician agrees to stop it, as a device button then asks before it changes the line
// rate); OK hands the dialog's settings to the save
// function the window was given, and however the dialog closes the window takes its port.
// Closing the window saves what it holds while it can still carry a failure's box; main()
// saves once more, quietly, after the event loop.
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "actions/dropped_files.h"
#include "link/device_profile.h"
#include "link/link_display.h"
#include "link/running_write.h"
#include "platform/wiring/device_wiring.h"
#include "platform/ports/port_finder.h"
#include "platform/dialogs/qt_dialogs.h"
#include "platform/settings/settings.h"
#include "shell/display_presenter.h"
#include "shell/file_table.h"
#include "shell/settle_serving_the_line.h"
#include "window_words/language.h"

class QButtonGroup;
class QLabel;
class QStatusBar;
class QToolButton;

namespace brimsel {

class TransferBar;

namespace main_window_text {
// The opening of the Russian delete question (main_window_words::kDeleteQuestion), by
// which the tests that answer the window's boxes tell that question from the others.
inline constexpr const char* kDeleteQuestion = "Удалить файл № ";
}  // namespace main_window_text

// The box's text for a port the user may not open; `group` empty when joining none helps.
std::string PortAccessDeniedText(const std::string& port, const std::string& group,
                                 Language language = Language::Russian);

// The questions asked before closing the window, opening the settings, or choosing
// another device, while a write is under way: what stopping it would leave on the device
// and the uploads queued behind it that would never begin (RunningWriteText), then the
// question (the lines joined by LF then CR).
std::string CloseQuestion(const RunningWrite& write, Language language = Language::Russian);
std::string SettingsQuestion(const RunningWrite& write, Language language = Language::Russian);
std::string DeviceQuestion(const RunningWrite& write, DeviceProfile device, Language language = Language::Russian);
// Escape's question: the same description first while a write is under way, else the bare
// question (a listing or a delete cut short leaves the device whole).
std::string StopQuestion(const RunningWrite& write, Language language = Language::Russian);
// Delete's question for the file shown as `number` and `name` (UTF-8).
std::string DeleteQuestion(const std::string& number, const std::string& name, Language language = Language::Russian);
// The error box's text for what a handler let through: a port's failure in the window's
// words, anything else as it was raised.
std::string ErrorText(const std::exception& error, Language language = Language::Russian);

class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 735;
    static constexpr int kClientHeight = 496;

    // Stores the settings it is handed; raises (SettingsError or another std::exception)
    // when they could not be stored.
    using SettingsSaver = std::function<void(const Settings&)>;

    // Built from `settings`: its port is the one the link opens, its device is chosen. The
    // window saves through `save` on the settings dialog's OK and as it closes; without one
    // nothing is kept.
    explicit MainWindow(Settings settings, SettingsSaver save = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the window holds: the port it opens and the chosen device.
    Settings settings() const;
    // The port the link opens, read anew at every opening.
    std::string PortNameSetting() const { return port_; }

    // A message of the window's own, shown at once.
    void SetStatusText(std::string_view text);
    QString StatusText() const;

    // Chooses the device, unasked (the stored one at start-up among them): its button stays
    // pressed (and disabled), the port runs at its rate and the title names it. A port that
    // is open is reopened at the new rate (DeviceWiring::SetDevice).
    void ChooseDevice(DeviceProfile profile);
    // The device whose button is pressed; none before the first choice.
    std::optional<DeviceProfile> ChosenDevice() const;

    DeviceSession& Session() noexcept { return session_; }
    PortByName& Port() noexcept { return wiring_.Port(); }
    QtWatchdogTimer& Watchdog() noexcept { return wiring_.Watchdog(); }
    DisplayPresenter& Presenter() noexcept { return presenter_; }
    QtDialogs& Dialogs() noexcept { return dialogs_; }
    // The settings dialog's port probe; tests choose what it tries.
    PortFinder& Probe() noexcept { return probe_; }

public slots:
    void StartFirstListing();
    void LayOutFileTable();
    void Refresh();
    void OpenSettings();
    void AddFile();
    void EraseAll();
    void WriteImage();
    // What was dropped onto the window from the file manager (AddDropped).
    void AddDroppedFiles(const std::vector<DroppedItem>& items);
    // The file in the listing row under the pointer (0: the first file; -1: none).
    void DeleteFile(int row);
    // Delete: the file in the table's current row, once the technician agrees; a row
    // whose entry has not come asks nothing and deletes nothing, as a double click does.
    void DeleteCurrentFile();
    // Escape: while an operation runs, asks (default No), then stops it as a confirmed
    // close does, leaving the window as it was (StopLine).
    void StopOperation();
    // Ends the run as a confirmed close does, without asking: the command on the line is
    // answered, the port closed (DeviceWiring::Close), the settings saved. For SIGTERM,
    // SIGINT and SIGHUP.
    void CloseWithoutAsking();

protected:
    void showEvent(QShowEvent* event) override;
    // Asks first while a write is under way (default No); then the wiring closes the line
    // (DeviceWiring::Close: a write lets the command on the line be answered and drops the
    // rest, any other operation is dropped at once) and the window closes once it has.
    // Then the settings are saved while the window is still there to carry a failure's
    // box.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Set once, before any widget gets its text.
    const Language language_;

    void BuildToolBar();
    void BuildBottomRow();
    // Toolbar and status bar keep to their edges, as docked controls do.
    void PlaceDockedControls();
    void WireSignals();
    // The keys that do what the buttons do, and Tab's way through the controls.
    void WireKeys();
    // Ends the operation on the line (DeviceWiring::Close): a write lets the command on
    // the line be answered, the rest is dropped, the port closed; then `done` runs.
    void StopLine(std::function<void()> done);
    // Before something that takes the line from under a write under way (the settings'
    // probe, another line rate): asks `question` of the write, default No; Yes ends it at
    // once as interrupted and shows what it cut. False when the technician said No; true
    // at once when no write is under way.
    bool WriteStoppedFirst(const std::function<std::string(const RunningWrite&)>& question);
    // A device button pressed: the device is chosen, while a write is under way only once
    // the technician agrees to stop it (DeviceQuestion).
    void PressDevice(DeviceProfile profile);
    // Hands `settings` to the save function; false, after the error box, when that failed.
    bool SaveSettings(const Settings& settings);
    // Runs a handler; a failure it lets through reaches the operator in the error box,
    // which is where the application's default handler put it.
    template <class Handler>
    void Guarded(Handler&& handler);
    // A handler of the technician's: guarded, and its outcome shown at once.
    template <class Handler>
    void UserAction(Handler&& handler);
    // An opening the user had no right to makes a box saying why and how to mend it, once.
    void ReportDeniedPort();
    // The endings the presenter keeps for a box, each in a box of its own; none while the
    // window closes, whose question named what the close cuts.
    void ShowWarnings();

    QWidget* toolBar_ = nullptr;
    // The device buttons, one exclusive group; their ids are indices into kDevices.
    QButtonGroup* deviceGroup_ = nullptr;
    QToolButton* settingsButton_ = nullptr;
    QToolButton* refreshButton_ = nullptr;
    QToolButton* writeImageButton_ = nullptr;
    QToolButton* eraseAllButton_ = nullptr;
    QToolButton* addFileButton_ = nullptr;
    FileTable* fileTable_;
    QLabel* queueCaption_ = nullptr;
    TransferBar* progressBar_ = nullptr;
    QLabel* queueCounter_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* statusLine_ = nullptr;  // the status bar's one panel

    QtDialogs dialogs_;
    SettleServingTheLine settle_;
    // What the device work shows goes through here to the widgets.
    DisplayPresenter presenter_;
    // The port and the watchdog joined to the session; session_ names its part for the
    // handlers.
    DeviceWiring wiring_;
    DeviceSession& session_ = wiring_.Session();
    bool shown_ = false;
    // A close was confirmed (or needed no question): no box of an ending shows any more.
    bool closing_ = false;
    // The wiring has closed the line for the close under way; until then the window stays,
    // and closes again from the event loop once the wiring is done (waitingForLine_).
    bool lineClosed_ = false;
    bool waitingForLine_ = false;
    // A slow serial adapter is told about once a run: its fix is the same every time.
    bool adapterTold_ = false;

    // The settings the window holds besides the chosen device, and where they are saved.
    std::string port_;
    // Where the add dialog and the image dialog open; each becomes the folder of the file
    // last chosen in it (a drop changes neither).
    std::string addFileFolder_;
    std::string imageFolder_;
    SettingsSaver saveSettings_;
    PortFinder probe_;
};

}  // namespace brimsel
