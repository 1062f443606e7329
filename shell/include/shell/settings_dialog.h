#pragma once
// The settings dialog: the port name. It is built from a Settings value, shows its
// port in the editable port box and gives back settings(): the same value with the port as
// the box reads now. It speaks the value's language; the language is not chosen here, so
// the dialog keeps its one box and its one button. It reads and writes no store and knows no main window; whoever opens
// it decides, through onConfirm, whether OK may close it.
//
// Each showing probes the ports with the port probe it is lent
// (platform/ports/port_finder.h), at the rate of the settings' device, on the probe's
// thread; the ports that open fill the list while the dialog is in use, and the probe
// stops when the dialog hides.
#include <functional>

#include <QDialog>

#include "platform/settings/settings.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace brimsel {

class PortFinder;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 207;
    static constexpr int kClientHeight = 125;

    // Shows `settings`. `probe` must outlive the dialog. `parent` is the window it is opened
    // over: the dialog stays above it and off the task bar.
    SettingsDialog(Settings settings, PortFinder& probe, QWidget* parent = nullptr);
    // Stops a probe still running, without waiting for the port being tried.
    ~SettingsDialog() override;

    // The settings given, with the port as the port box reads now (as typed, blanks and all).
    Settings settings() const;

    // Asked on OK with settings(): the dialog closes, accepted, only when it returns true.
    // Without one, OK always closes.
    std::function<bool(const Settings&)> onConfirm;

    // The probe started by this showing has not yet tried every name.
    bool Probing() const;

public slots:
    void Confirm();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Empties the list, keeping the text, and starts the probe. Returns at once.
    void StartProbe();
    // Adds a port the probe found, leaving what the operator typed as it was.
    void AddProbedPort(const QString& name);

    QLabel* portCaption_;
    QComboBox* portBox_;
    QPushButton* okButton_;

    Settings settings_;
    PortFinder& probe_;
};

}  // namespace brimsel
