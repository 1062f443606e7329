#pragma once
// Dialogs answered by the test instead of a person: every question and file request is
// noted, and answered with what the test set beforehand.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialogs/dialogs.h"

namespace brimsel::testing {

class FakeDialogs : public IDialogs {
public:
    bool AskWarningYesNo(const std::string& caption, const std::string& text) override {
        questions.push_back({caption, text});
        return answerYes;
    }
    std::optional<std::string> OpenFile(const OpenFileRequest& request) override {
        fileRequests.push_back(request);
        return chosenFile;
    }
    // Several files when the test chose several, else the one file.
    std::vector<std::string> OpenFiles(const OpenFileRequest& request) override {
        fileRequests.push_back(request);
        if (!chosenFiles.empty()) return chosenFiles;
        if (chosenFile) return {*chosenFile};
        return {};
    }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void ShowWarning(const std::string& caption, const std::string& text) override {
        warnings.push_back({caption, text});
    }

    bool answerYes = true;
    std::optional<std::string> chosenFile;
    std::vector<std::string> chosenFiles;
    std::vector<std::pair<std::string, std::string>> questions;
    std::vector<OpenFileRequest> fileRequests;
    std::vector<std::string> errors;
    std::vector<std::pair<std::string, std::string>> warnings;
};

}  // namespace brimsel::testing
