#pragma once
// IDialogs over Qt's message boxes and file dialogs. Every box opens through RunModal
// (platform/dialogs/modal_seam.h).
#include <map>
#include <string>

#include <QString>

#include "platform/dialogs/dialogs.h"

class QWidget;

namespace brimsel {

class QtDialogs : public IDialogs {
public:
    // `parent` owns the boxes on screen (centres them, keeps them above it); may be null.
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}

    bool AskWarningYesNo(const std::string& caption, const std::string& text) override;
    std::optional<std::string> OpenFile(const OpenFileRequest& request) override;
    // Captioned with the application's name, like every error box of the program.
    void ShowError(const std::string& text) override;
    // A warning box with OK alone: what the technician must read, not answer.
    void ShowWarning(const std::string& caption, const std::string& text);

    // The Qt form of a filter: the description, then the patterns in parentheses, which
    // the dialog keeps out of sight. "*.*" means every file, as it does on Windows.
    static QString NameFilter(const FileFilter& filter);

private:
    // What a file dialog keeps between showings, as the same dialog object on Windows
    // would: the folder and the filter last used.
    struct Remembered {
        QString directory;
        int filter = 0;
    };

    QWidget* parent_;
    std::map<std::string, Remembered> remembered_;
};

}  // namespace brimsel
