#include "shell/settings_dialog.h"

#include <QComboBox>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QWindow>
#include <utility>

#include "platform/ports/port_finder.h"
#include "look.h"
#include "window_words/settings_dialog_words.h"

namespace brimsel {

SettingsDialog::SettingsDialog(Settings settings, PortFinder& probe, QWidget* parent)
    : QDialog(parent, look::FixedWindowFlags(Qt::Dialog)), settings_(std::move(settings)), probe_(probe) {
    connect(&probe_, &PortFinder::Found, this, &SettingsDialog::AddProbedPort);
    setObjectName(QStringLiteral("settingsDialog"));
    const Language language = settings_.language;
    setWindowTitle(QString::fromUtf8(settings_dialog_words::kTitle.In(language)));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(look::WindowFont());
    look::FillBackground(*this, look::kPaleGreen);

    portCaption_ = new QLabel(QString::fromUtf8(settings_dialog_words::kPortCaption.In(language)), this);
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
    portBox_->setEditText(QString::fromStdString(settings_.port));

    okButton_ = new QPushButton(QString::fromUtf8(settings_dialog_words::kOk.In(language)), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setFont(look::WindowFont(true));
    okButton_->setGeometry(112, 96, 75, 25);
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &SettingsDialog::Confirm);
}

SettingsDialog::~SettingsDialog() {
    // A dialog destroyed while shown gets no hide event of its own. The probe's thread is
    // left to finish on its own time: a port hanging in its opening holds up nobody.
    probe_.Stop();
}

Settings SettingsDialog::settings() const {
    Settings edited = settings_;
    edited.port = portBox_->currentText().toStdString();
    return edited;
}

bool SettingsDialog::Probing() const { return probe_.Running(); }

void SettingsDialog::Confirm() {
    // After a failed save the dialog stays open: closing it with OK would make the main
    // window report the settings as saved.
    if (!onConfirm || onConfirm(settings())) accept();
}

void SettingsDialog::StartProbe() {
    const QString text = portBox_->currentText();
    portBox_->clear();
    portBox_->setEditText(text);
    probe_.Start(LineRate(settings_));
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
    // Kept above the window it was opened over and off the task bar.
    if (windowHandle() && parentWidget()) windowHandle()->setTransientParent(parentWidget()->window()->windowHandle());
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
