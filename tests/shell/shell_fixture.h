#pragma once
// The main window as main() builds it from the stored settings, over a settings store of
// the test's own, with every modal window (the settings dialog among them) answered by the
// test instead of a person.
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakes.h"
#include "platform/dialogs/modal_seam.h"
#include "child_widget.h"
#include "platform/settings/per_user_store.h"
#include "platform/settings/load_save.h"
#include "shell/main_window.h"
#include "shell/settings_dialog.h"
#include "shell/start_up.h"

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
    // The boxes' texts, readable in a failure's message.
    std::string Said() const {
        std::string all;
        for (const QString& text : messages) all += "[" + text.toStdString() + "] ";
        return all;
    }
    QMessageBox::StandardButton messageAnswer = QMessageBox::Ok;
    std::function<int(QDialog&)> dialogAnswer;

private:
    ScopedModalAnswer answer_;
};

class ShellTest : public ::testing::Test {
protected:
    ShellTest() { SettingsStore::UseDirectory(settingsDir_.path()); }
    ~ShellTest() override { Stop(); }

    // Start-up up to the message loop: the settings loaded, the window built from them.
    // The settings dialog's probe tries `probeNames` only, never the ports of the machine.
    // `chosen` is the language given on the command line.
    void Start(std::optional<Language> chosen = std::nullopt) {
        stored_ = std::make_unique<StoredSettings>();
        window = BuildMainWindow(*stored_, chosen);
        window->Probe().SetCandidates([this] { return probeNames; });
    }
    // Shut-down after the message loop: what the window holds saved quietly, then the
    // window gone.
    void Stop() {
        if (window) stored_->SaveQuietly(window->settings());
        window.reset();
        stored_.reset();
    }
    // The port the window holds, as the port box would show it.
    QString PortName() const { return QString::fromStdString(window->settings().port); }
    // The technician opens the settings, types `port` over the port box and presses OK.
    void ConfirmPort(const QString& port) {
        modal.dialogAnswer = [port](QDialog& dialog) {
            dialog.show();
            Child<QComboBox>(dialog, "portBox")->setEditText(port);
            Child<QPushButton>(dialog, "okButton")->click();
            return dialog.result();
        };
        Child<QToolButton>(*window, "settingsButton")->click();
        modal.dialogAnswer = nullptr;
    }
    // The settings as stored, read the way the program reads them.
    static QVariant Stored(const char* name) { return SettingsStore().Settings().value(QString::fromLatin1(name)); }
    static void Store(const char* name, const QVariant& value) {
        SettingsStore store;
        store.Settings().setValue(QString::fromLatin1(name), value);
        store.Settings().sync();
    }
    QString SettingsPath() const { return settingsDir_.path(); }

    // Declared before the window, so boxes shown while it goes away are answered too.
    ModalScript modal;
    QStringList probeNames;
    std::unique_ptr<MainWindow> window;

private:
    QTemporaryDir settingsDir_;
    std::unique_ptr<StoredSettings> stored_;
};

inline QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// The settings dialog a modal answer was handed.
inline SettingsDialog& AsSettingsDialog(QDialog& dialog) {
    auto* settings = qobject_cast<SettingsDialog*>(&dialog);
    if (settings == nullptr) throw std::logic_error("not the settings dialog");
    return *settings;
}

// The answers a console gives to a listing, as frames.
inline Frame DirectoryCount(std::uint8_t n) { return MakeFrame(CommandCode::Directory, {n}); }
inline Frame DirectoryEntry(std::uint8_t index, std::uint16_t type, std::uint16_t size, std::vector<std::uint8_t> name) {
    std::vector<std::uint8_t> payload = {index, 0, std::uint8_t(type), std::uint8_t(type >> 8), std::uint8_t(size),
                                         std::uint8_t(size >> 8), std::uint8_t(name.size())};
    payload.insert(payload.end(), name.begin(), name.end());
    return MakeFrame(CommandCode::DirectoryEntry, payload);
}
inline Frame FreeMemory(std::uint16_t bytes) { return MakeFrame(CommandCode::FreeSpace, {std::uint8_t(bytes), std::uint8_t(bytes >> 8)}); }

}  // namespace brimsel::testing

namespace brimsel {

// A failed comparison shows the settings, not their bytes.
inline void PrintTo(const Settings& settings, std::ostream* out) {
    *out << "{port \"" << settings.port << "\", device ";
    if (settings.device)
        *out << int(*settings.device);
    else
        *out << "none";
    *out << ", folders \"" << settings.addFileFolder << "\", \"" << settings.imageFolder << "\"}";
}

}  // namespace brimsel
