#pragma once
// The technician's modal questions and error boxes, behind a seam so that the actions that
// ask them and the tests never block on a real dialog (the core asks nothing). Plain C++:
// the Qt implementation is platform/dialogs/qt_dialogs.h, tests answer with a scripted fake.
#include <optional>
#include <string>
#include <vector>

namespace brimsel {

struct FileFilter {
    std::string description;  // "Известные типы"
    std::string patterns;     // "*.vmd;*.x0;*.x1;*.ypl"
};

struct OpenFileRequest {
    std::string dialogName;                  // "addFileDialog", "imageDialog": lets fakes and the
                                             // adapter tell the dialogs apart
    std::vector<FileFilter> filters;
    int initialFilter = 0;                   // index into filters, used the first time only
    std::string defaultExtension;            // without the dot, may be empty
    std::string directory;                   // the folder it opens in (UTF-8); empty, or one
                                             // that no longer exists: the user's home folder
};

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // Warning box with Yes and No; true only for Yes. Texts are UTF-8.
    virtual bool AskWarningYesNo(const std::string& caption, const std::string& text) = 0;
    // Open-file dialog; the chosen path (UTF-8), or nothing when cancelled. The name need
    // not exist.
    virtual std::optional<std::string> OpenFile(const OpenFileRequest& request) = 0;
    // The same dialog letting several files be chosen at once: their paths in the order
    // the dialog gives them, none when cancelled. A name typed that names no file comes
    // back as well: the caller says so when it reads it.
    virtual std::vector<std::string> OpenFiles(const OpenFileRequest& request) = 0;
    // The application's error box.
    virtual void ShowError(const std::string& text) = 0;
    // A warning box with OK alone: what the technician must read, not answer.
    virtual void ShowWarning(const std::string& caption, const std::string& text) = 0;
};

}  // namespace brimsel
