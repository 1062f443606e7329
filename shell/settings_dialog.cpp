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

TForm2::TForm2(TForm1& form1)
    : QDialog(nullptr, look::FixedWindowFlags(Qt::Dialog)), form1_(form1), probeCandidates_(&DefaultProbeCandidates) {
    connect(&probe_, &PortScan::Opened, this, &TForm2::AddProbedPort);
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Настройки"));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(look::WindowFont());
    look::FillBackground(*this, look::kPaleGreen);

    Label1 = new QLabel(QStringLiteral("COM-порт"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(look::WindowFont(true));
    Label1->move(16, 11);
    Label1->adjustSize();

    // Created first, so it is first in the keyboard order.
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // A typed name is used as typed; it does not join the list of probed ports.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setGeometry(88, 8, 105, 21);
    ComboBox1->setEditText(QStringLiteral("ComboBox1"));

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFont(look::WindowFont(true));
    Button1->setGeometry(112, 96, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);

    form1_.AttachSettingsDialog(this);
    LoadSettings();
}

TForm2::~TForm2() {
    // The main window saved them as it closed; this covers a run that ends otherwise.
    SaveSettings(true);
    form1_.AttachSettingsDialog(nullptr);
}

QString TForm2::PortName() const { return ComboBox1->currentText(); }

void TForm2::SetProbeCandidates(std::function<QStringList()> candidates) {
    probeCandidates_ = std::move(candidates);
}

void TForm2::SetProbeOpener(PortScan::Opener opener) { probeOpener_ = std::move(opener); }

QStringList TForm2::DefaultProbeCandidates() { return brimsel::ProbeCandidates(); }

QStringList TForm2::ProbeCandidates(QStringList reported) { return brimsel::ProbeCandidates(std::move(reported)); }

void TForm2::LoadSettings() {
    unloadedPortText_ = ComboBox1->currentText();
    const SettingsStore store;
    // A store that cannot be read holds nothing, as far as this run is concerned.
    if (!store.Readable()) return;
    // A damaged line costs only itself: every value that can still be read is used.
    if (store.Damaged())
        form1_.Dialogs.ShowError(QStringLiteral("Файл настроек повреждён: %1\nПрочитаны уцелевшие значения.")
                                     .arg(QDir::toNativeSeparators(store.Location()))
                                     .toStdString());

    const QString comPort = QString::fromLatin1(settings_value::kComPort);
    const QString device = QString::fromLatin1(settings_value::kDevice);
    // A value of the wrong kind is reported and then treated as absent: the program must
    // still start, or one damaged value would lock the technician out of it.
    if (store.ValueExists(comPort)) {
        try {
            ComboBox1->setEditText(store.ReadString(comPort));
            unloadedPortText_.reset();
        } catch (const ESettingsError& error) {
            form1_.Dialogs.ShowError(error.what());
        }
    }
    if (store.ValueExists(device)) {
        try {
            switch (store.ReadInteger(device)) {
            case 0: form1_.ToolButton12Click(form1_.ToolButton12); break;
            case 1: form1_.ToolButton12Click(form1_.ToolButton13); break;
            default: break;
            }
        } catch (const ESettingsError& error) {
            form1_.Dialogs.ShowError(error.what());
        }
    }
}

bool TForm2::SaveSettings(bool quietly) {
    try {
        SettingsStore store;
        const QString text = ComboBox1->currentText();
        if (!(unloadedPortText_ && *unloadedPortText_ == text)) {
            store.WriteString(QString::fromLatin1(settings_value::kComPort), text);
            unloadedPortText_.reset();
        }
        // The 9600 timer has no stored number: while it is chosen the stored one stays.
        const QString device = QString::fromLatin1(settings_value::kDevice);
        if (form1_.ToolButton12->isChecked()) store.WriteInteger(device, 0);
        if (form1_.ToolButton13->isChecked()) store.WriteInteger(device, 1);
        return true;
    } catch (const std::exception& error) {
        if (quietly)
            std::fprintf(stderr, "brimsel: %s\n", error.what());
        else
            form1_.Dialogs.ShowError(error.what());
        return false;
    }
}

void TForm2::Button1Click() {
    // After a failed save the dialog stays open: closing it with OK would make the main
    // window report the settings as saved.
    if (SaveSettings()) accept();
}

void TForm2::FormShow() {
    ISerialPort& port = form1_.Comm321;
    // Only the port is closed: a running operation keeps its queue and its watchdog,
    // which ends it if the device is not heard from again.
    if (port.PortOpen()) port.ClosePort();
    if (port.PortOpen()) return;

    const QString text = ComboBox1->currentText();
    ComboBox1->clear();
    ComboBox1->setEditText(text);
    port.SetParity(TParity::pOdd);
    probe_.Start(probeCandidates_, probeOpener_ ? probeOpener_ : PortScan::SerialOpener(port.BaudRate()));
}

void TForm2::AddProbedPort(const QString& name) {
    // The first item of an editable combo box would replace the text.
    QLineEdit* edit = ComboBox1->lineEdit();
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    ComboBox1->addItem(name);
    if (edit->text() != text) {
        edit->setText(text);
        edit->setCursorPosition(cursor);
    }
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    // Kept above the main window and off the task bar, without making it Form1's child:
    // Form1 must not delete it, since it saves the settings from Form1's buttons.
    if (windowHandle()) windowHandle()->setTransientParent(form1_.windowHandle());
    look::CentreOnScreen(*this);
    ComboBox1->setFocus();
    FormShow();
}

void TForm2::hideEvent(QHideEvent* event) {
    // A probe still running could hold, for a moment, the very port the main window is
    // about to open; the list it would fill is gone from sight anyway.
    if (!event->spontaneous()) probe_.Stop();
    QDialog::hideEvent(event);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    // Without a cancel button, Escape closes nothing; only the close box leaves without OK.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace brimsel
