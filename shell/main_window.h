#pragma once
// The main window. It owns everything the device work needs for the whole run (the file
// table, and the DeviceWiring that joins the serial port and the watchdog to the session)
// and turns the technician's clicks into calls on the session. Its widgets are its own;
// tests find them by their object names (toolBar, consoleButton, refreshButton, fileTable,
// queueCounter…).
#include <cstddef>
#include <optional>
#include <string>

#include <QWidget>

#include "link/device_profile.h"
#include "link/link_display.h"
#include "platform/device_wiring.h"
#include "platform/qt_dialogs.h"
#include "shell/display_presenter.h"
#include "shell/file_table.h"

class QLabel;
class QProgressBar;
class QStatusBar;
class QToolButton;

namespace brimsel {

class SettingsDialog;

namespace main_window_text {
inline constexpr const char* kTitle = "ЛУМ-9. Менеджер файлов";
// Follows the chosen device's hint in the title.
inline constexpr const char* kTitleAfterDevice = ". Менеджер файлов.";
// The window's own hint, shown by every part of it that has none.
inline constexpr const char* kWindowHint = "Записать основную программу";
inline constexpr const char* kGridHint = "Удаление-двойной клик";
inline constexpr const char* kSettingsSaved = "Измененные настройки сохранены";
}  // namespace main_window_text

class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 735;
    static constexpr int kClientHeight = 496;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The settings dialog whose port box names the port; SettingsDialog attaches itself while it
    // lives. Without one the port name is empty and no port opens.
    void AttachSettingsDialog(SettingsDialog* settingsDialog) { settingsDialog_ = settingsDialog; }
    std::string PortNameSetting() const;

    // A message of the window's own, shown at once.
    void SetStatusText(std::string_view text);
    QString StatusText() const;

    // Chooses the device: its button stays pressed, the port runs at its rate and the title
    // names it. A port that is open is reopened at the new rate.
    void ChooseDevice(DeviceProfile profile);
    // The device whose button is pressed; none before the first choice.
    std::optional<DeviceProfile> ChosenDevice() const;

    DeviceSession& Session() noexcept { return session_; }
    QtSerialPort& SerialPort() noexcept { return serialPort_; }
    QtWatchdogTimer& Watchdog() noexcept { return wiring_.Watchdog(); }
    DisplayPresenter& Presenter() noexcept { return presenter_; }
    QtDialogs& Dialogs() noexcept { return dialogs_; }

public slots:
    void StartFirstListing();
    void LayOutFileTable();
    void Refresh();
    void OpenSettings();
    void AddFile();
    void EraseAll();
    void WriteImage();
    void DeleteFile(int row);

protected:
    void showEvent(QShowEvent* event) override;
    // The settings are saved while the window is still there to carry a failure's box.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildToolBar();
    void BuildBottomRow();
    // Toolbar and status bar keep to their edges, as docked controls do.
    void PlaceDockedControls();
    void WireSignals();
    // Runs a handler; a failure it lets through reaches the operator in the error box,
    // which is where the application's default handler put it.
    template <class Handler>
    void Guarded(Handler&& handler);
    // A handler of the technician's: guarded, and its outcome shown at once.
    template <class Handler>
    void UserAction(Handler&& handler);

    QWidget* toolBar_ = nullptr;
    QToolButton* deviceButtons_[3] = {};  // in the order of kDeviceProfiles
    QToolButton* settingsButton_ = nullptr;
    QToolButton* refreshButton_ = nullptr;
    QToolButton* writeImageButton_ = nullptr;
    QToolButton* eraseAllButton_ = nullptr;
    QToolButton* addFileButton_ = nullptr;
    FileTable* fileTable_;
    QLabel* queueCaption_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* queueCounter_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* statusLine_ = nullptr;  // the status bar's one panel

    QtDialogs dialogs_;
    // What the device work shows goes through here to the widgets.
    DisplayPresenter presenter_;
    // The serial port and the watchdog joined to the session; session_ and serialPort_ name
    // its parts for the handlers.
    DeviceWiring wiring_;
    DeviceSession& session_ = wiring_.Session();
    QtSerialPort& serialPort_ = wiring_.SerialPort();
    SettingsDialog* settingsDialog_ = nullptr;
    bool shown_ = false;
};

}  // namespace brimsel
