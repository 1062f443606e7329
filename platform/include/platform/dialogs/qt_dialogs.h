#pragma once
// IDialogs over Qt's message boxes and file dialogs. Every box opens through RunModal
// (platform/dialogs/modal_seam.h).
#include <map>
#include <string>
#include <vector>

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
    // Only files that exist can be picked; a name typed beside them that names no file
    // comes back too, in its place, for reading the file to name it.
    std::vector<std::string> OpenFiles(const OpenFileRequest& request) override;
    // Captioned with the application's name, like every error box of the program.
    void ShowError(const std::string& text) override;
    void ShowWarning(const std::string& caption, const std::string& text) override;

    // The Qt form of a filter: the description, then the patterns in parentheses, which
    // the dialog keeps out of sight. "*.*" means every file, as it does on Windows.
    static QString NameFilter(const FileFilter& filter);

private:
    // The file dialog in `mode` (a QFileDialog::FileMode); the chosen paths, none when
    // cancelled.
    std::vector<std::string> Choose(const OpenFileRequest& request, int mode);

    QWidget* parent_;
    // The filter each file dialog last used, by its name, as the same dialog object on
    // Windows would keep it between showings. Its folder is the request's.
    std::map<std::string, int> rememberedFilter_;
};

}  // namespace brimsel
