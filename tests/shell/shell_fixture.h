#pragma once
// The two windows as main() builds them, over a settings store of the test's own, with
// every modal window answered by the test instead of a person.
#include <QDialog>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/modal_seam.h"
#include "tests/support/child_widget.h"
#include "platform/settings_store.h"
#include "shell/main_window.h"
#include "shell/settings_dialog.h"

namespace brimsel::testing {

// Answers every modal window. Message boxes are noted and closed with `messageAnswer`;
// other dialogs go to `dialogAnswer`, or are closed without OK.
class ModalScript {
public:
    ModalScript()
        : answer_([this](QDialog& dialog) {
              if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                  messages.push_back(box->text());
                  return int(messageAnswer);
              }
              return dialogAnswer ? dialogAnswer(dialog) : int(QDialog::Rejected);
          }) {}

    std::vector<QString> messages;
    QMessageBox::StandardButton messageAnswer = QMessageBox::Ok;
    std::function<int(QDialog&)> dialogAnswer;

private:
    ScopedModalAnswer answer_;
};

class ShellTest : public ::testing::Test {
protected:
    ShellTest() { SettingsStore::UseDirectory(settingsDir_.path()); }
    ~ShellTest() override { Stop(); }

    // Start-up up to the message loop: Form1, then Form2, which loads the settings.
    // The dialog's probe tries `probeNames` only, never the ports of the machine.
    void Start() {
        window = std::make_unique<MainWindow>();
        settingsDialog = std::make_unique<SettingsDialog>(*window);
        settingsDialog->SetProbeCandidates([this] { return probeNames; });
    }
    // Shut-down: Form2 first, which saves the settings.
    void Stop() {
        settingsDialog.reset();
        window.reset();
    }
    // The settings as stored, read the way the program reads them.
    static QVariant Stored(const char* name) { return SettingsStore().Settings().value(QString::fromLatin1(name)); }
    static void Store(const char* name, const QVariant& value) {
        SettingsStore store;
        store.Settings().setValue(QString::fromLatin1(name), value);
        store.Settings().sync();
    }
    QString SettingsPath() const { return settingsDir_.path(); }

    // Declared before the windows, so boxes they show while going away are answered too.
    ModalScript modal;
    QStringList probeNames;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<SettingsDialog> settingsDialog;

private:
    QTemporaryDir settingsDir_;
};

inline QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace brimsel::testing
