#pragma once
// Form2, the settings dialog: the port name and, through the main window's device
// buttons, the device choice; loading them at start-up and storing them on OK and at exit.
//
// The port name lives nowhere but in portBox_'s text: every opening of the port reads it
// anew. Showing the dialog probes the ports and offers those that open right now; the
// probe runs on a thread of its own and the list fills in while the dialog is in use.
#include <functional>
#include <optional>

#include <QDialog>
#include <QStringList>

#include "platform/port_scan.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace brimsel {

class MainWindow;

namespace settings_value {
inline constexpr const char* kComPort = "ComPort";
inline constexpr const char* kDevice = "Device";
}  // namespace settings_value

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 207;
    static constexpr int kClientHeight = 125;

    // Attaches itself to `window` as its settings dialog, then loads the stored settings,
    // which may choose a device on `window`. `window` must outlive this dialog.
    explicit SettingsDialog(MainWindow& window);
    // Saves the settings, reading the device buttons of the still existing main window.
    ~SettingsDialog() override;

    QString PortName() const;

    void LoadSettings();
    // False, after the error box, when a value could not be stored. `quietly` reports a
    // failure on standard error instead, for when no window is left to show a box over.
    bool SaveSettings(bool quietly = false);
    // The port probe; runs each time the dialog is shown. Returns at once: the ports that
    // open join the list as they are found.
    void StartProbe();
    // A probe started by StartProbe has not yet tried every name.
    bool Probing() const { return probe_.Running(); }

    // The names the probe tries, in order. By default DefaultProbeCandidates. Called on
    // the probe's thread.
    void SetProbeCandidates(std::function<QStringList()> candidates);
    // How the probe tries one name, on the probe's thread. By default the link's own
    // opening at the current rate (PortScan::SerialOpener).
    void SetProbeOpener(PortScan::Opener opener);
    // COM1 to COM9, then the ports the system reports (HostSerialSystem).
    static QStringList DefaultProbeCandidates();
    // COM1 to COM9, then those of `reported` not among them, in natural order (COM2 before
    // COM10, /dev/ttyUSB2 before /dev/ttyUSB10).
    static QStringList ProbeCandidates(QStringList reported);

public slots:
    void Confirm();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* portCaption_;
    QComboBox* portBox_;
    QPushButton* okButton_;

    // Adds a port the probe found, leaving what the operator typed as it was.
    void AddProbedPort(const QString& name);

    MainWindow& mainWindow_;
    std::function<QStringList()> probeCandidates_;
    PortScan::Opener probeOpener_;
    PortScan probe_;
    // Set when no port name was loaded (none stored, or one that could not be read): the
    // text portBox_ had then. Until the operator changes that text nothing is written, so
    // neither the placeholder nor a damaged entry's stand-in replaces what is stored.
    std::optional<QString> unloadedPortText_;
};

}  // namespace brimsel
