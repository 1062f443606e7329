#include "shell/settings_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <exception>

#include "platform/port_info.h"
#include "platform/settings_store.h"
#include "shell/look.h"
#include "shell/main_window.h"

namespace brimsel {

SettingsDialog::SettingsDialog(MainWindow& window)
    : QDialog(nullptr, look::FixedWindowFlags(Qt::Dialog)), mainWindow_(window), probeCandidates_(&DefaultProbeCandidates) {
    connect(&probe_, &PortScan::Opened, this, &SettingsDialog::AddProbedPort);
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral("Настройки"));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(look::WindowFont());
    look::FillBackground(*this, look::kPaleGreen);

    portCaption_ = new QLabel(QStringLiteral("COM-порт"), this);
    portCaption_->setObjectName(QStringLiteral("portCaption"));
    portCaption_->setFont(look::WindowFont(true));
    portCaption_->move(16, 11);
    portCaption_->adjustSize();

    // Created first, so it is first in the keyboard order.
    portBox_ = new QComboBox(this);
    portBox_->setObjectName(QStringLiteral("portBox"));
    portBox_->setEditable(true);
    // A typed name is used as typed; it does not join the list of probed ports.
    portBox_->setInsertPolicy(QComboBox::NoInsert);
    portBox_->setGeometry(88, 8, 105, 21);
    portBox_->setEditText(QStringLiteral("ComboBox1"));

    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setFont(look::WindowFont(true));
    okButton_->setGeometry(112, 96, 75, 25);
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &SettingsDialog::Confirm);

    mainWindow_.AttachSettingsDialog(this);
    LoadSettings();
}

SettingsDialog::~SettingsDialog() {
    // The main window saved them as it closed; this covers a run that ends otherwise.
    SaveSettings(true);
    mainWindow_.AttachSettingsDialog(nullptr);
}

QString SettingsDialog::PortName() const { return portBox_->currentText(); }

void SettingsDialog::SetProbeCandidates(std::function<QStringList()> candidates) {
    probeCandidates_ = std::move(candidates);
}

void SettingsDialog::SetProbeOpener(PortScan::Opener opener) { probeOpener_ = std::move(opener); }

QStringList SettingsDialog::DefaultProbeCandidates() { return brimsel::ProbeCandidates(); }

QStringList SettingsDialog::ProbeCandidates(QStringList reported) { return brimsel::ProbeCandidates(std::move(reported)); }

void SettingsDialog::LoadSettings() {
    unloadedPortText_ = portBox_->currentText();
    const SettingsStore store;
    // A store that cannot be read holds nothing, as far as this run is concerned.
    if (!store.Readable()) return;
    // A damaged line costs only itself: every value that can still be read is used.
    if (store.Damaged())
        mainWindow_.Dialogs().ShowError(QStringLiteral("Файл настроек повреждён: %1\nПрочитаны уцелевшие значения.")
                                     .arg(QDir::toNativeSeparators(store.Location()))
                                     .toStdString());

    const QString comPort = QString::fromLatin1(settings_value::kComPort);
    const QString device = QString::fromLatin1(settings_value::kDevice);
    // A value of the wrong kind is reported and then treated as absent: the program must
    // still start, or one damaged value would lock the technician out of it.
    if (store.ValueExists(comPort)) {
        try {
            portBox_->setEditText(store.ReadString(comPort));
            unloadedPortText_.reset();
        } catch (const SettingsError& error) {
            mainWindow_.Dialogs().ShowError(error.what());
        }
    }
    if (store.ValueExists(device)) {
        try {
            if (const auto profile = ProfileFromStored(store.ReadInteger(device))) mainWindow_.ChooseDevice(*profile);
        } catch (const SettingsError& error) {
            mainWindow_.Dialogs().ShowError(error.what());
        }
    }
}

bool SettingsDialog::SaveSettings(bool quietly) {
    try {
        SettingsStore store;
        const QString text = portBox_->currentText();
        if (!(unloadedPortText_ && *unloadedPortText_ == text)) {
            store.WriteString(QString::fromLatin1(settings_value::kComPort), text);
            unloadedPortText_.reset();
        }
        // The 9600 timer has no stored number: while it is chosen the stored one stays.
        const QString device = QString::fromLatin1(settings_value::kDevice);
        if (const auto profile = mainWindow_.ChosenDevice())
            if (const auto number = StoredNumber(*profile)) store.WriteInteger(device, *number);
        return true;
    } catch (const std::exception& error) {
        if (quietly)
            std::fprintf(stderr, "brimsel: %s\n", error.what());
        else
            mainWindow_.Dialogs().ShowError(error.what());
        return false;
    }
}

void SettingsDialog::Confirm() {
    // After a failed save the dialog stays open: closing it with OK would make the main
    // window report the settings as saved.
    if (SaveSettings()) accept();
}

void SettingsDialog::StartProbe() {
    ISerialPort& port = mainWindow_.SerialPort();
    // Only the port is closed: a running operation keeps its queue and its watchdog,
    // which ends it if the device is not heard from again.
    if (port.PortOpen()) port.ClosePort();
    if (port.PortOpen()) return;

    const QString text = portBox_->currentText();
    portBox_->clear();
    portBox_->setEditText(text);
    port.SetParity(Parity::Odd);
    probe_.Start(probeCandidates_, probeOpener_ ? probeOpener_ : PortScan::SerialOpener(port.BaudRate()));
}

void SettingsDialog::AddProbedPort(const QString& name) {
    // The first item of an editable combo box would replace the text.
    QLineEdit* edit = portBox_->lineEdit();
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    portBox_->addItem(name);
    if (edit->text() != text) {
        edit->setText(text);
        edit->setCursorPosition(cursor);
    }
}

void SettingsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    // Kept above the main window and off the task bar, without making it Form1's child:
    // Form1 must not delete it, since it saves the settings from Form1's buttons.
    if (windowHandle()) windowHandle()->setTransientParent(mainWindow_.windowHandle());
    look::CentreOnScreen(*this);
    portBox_->setFocus();
    StartProbe();
}

void SettingsDialog::hideEvent(QHideEvent* event) {
    // A probe still running could hold, for a moment, the very port the main window is
    // about to open; the list it would fill is gone from sight anyway.
    if (!event->spontaneous()) probe_.Stop();
    QDialog::hideEvent(event);
}

void SettingsDialog::keyPressEvent(QKeyEvent* event) {
    // Without a cancel button, Escape closes nothing; only the close box leaves without OK.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace brimsel
