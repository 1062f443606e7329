#include "actions/technician_actions.h"

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "platform/files/read_file.h"
#include "store/stored_name.h"
#include "link/cp1251.h"
#include "store/file_kinds.h"
#include "window_words/file_kind_words.h"
#include "window_words/filled_text.h"
#include "window_words/outcome_words.h"
#include "window_words/warning_caption.h"

namespace brimsel {
namespace {

// The folder a chosen file lies in, where its dialog opens next time.
std::string FolderOf(const std::string& path) {
    const std::u8string folder = std::filesystem::path(std::u8string(path.begin(), path.end())).parent_path().u8string();
    return std::string(folder.begin(), folder.end());
}

// One file through every check: nothing when it stopped before the store (an error box
// said why, or the technician declined the name it would get), else what the store made
// of it.
std::optional<QueueOutcome> Upload(IDialogs& dialogs, FileStore& store, const std::string& path, Language language) {
    using namespace action_words;
    const StoredName stored = MakeStoredName(path);
    const StoredNamePlace place = PlaceOfStoredName(path, stored);
    if (!stored.outsideCp1251.empty()) {
        const Said& advice = !place.outsideInFolder ? kRenameFile
                             : place.outsideInFile  ? kRenameFileAndFolder
                                                    : kRenameFolder;
        dialogs.ShowError(Filled(kNameOutsideCp1251.In(language), path, NameCharacters(stored.outsideCp1251),
                                 advice.In(language)));
        return std::nullopt;
    }
    std::string error;
    auto content = ReadFilePrefix(path, kUploadReadLimit, error, language);
    if (!content) {
        dialogs.ShowError(error);
        return std::nullopt;
    }
    if (NothingToStore(path, content->bytes)) {
        dialogs.ShowError(Filled(kEmptyFile.In(language), path));
        return std::nullopt;
    }
    if (stored.cut || place.lastPartOnly) {
        const Said& question = stored.cut ? kNameCutQuestion : kLastPartQuestion;
        if (!dialogs.AskWarningYesNo(kWarningCaption.In(language), Filled(question.In(language), place.shown)))
            return std::nullopt;
    }
    return store.QueueUpload(path, std::move(content->bytes));
}

}  // namespace

void AddFile(IDialogs& dialogs, FileStore& store, std::string* folder, Language language) {
    using namespace action_words;
    OpenFileRequest request;
    request.dialogName = "addFileDialog";
    // A filter a kind, then all the kinds at once, which the dialog starts with, and any file.
    std::string known;
    for (const FileKindRow& row : kFileKinds) {
        const std::string pattern = "*" + std::string(row.extension);
        request.filters.push_back({kFileKindCaptions[static_cast<std::size_t>(row.kind)].said.In(language), pattern});
        known += (known.empty() ? "" : ";") + pattern;
    }
    request.initialFilter = static_cast<int>(request.filters.size());
    request.filters.push_back({kKnownKindsCaption.In(language), known});
    request.filters.push_back({kAllFilesCaption.In(language), "*.*"});
    if (folder) request.directory = *folder;
    const std::vector<std::string> paths = dialogs.OpenFiles(request);
    if (paths.empty()) return;
    if (folder) *folder = FolderOf(paths.front());
    // A name typed that names no file, a file gone since, or no regular file: reading says
    // so, naming it, as it does for a dropped one.
    UploadFiles(dialogs, store, paths, {}, language);
}

void UploadFile(IDialogs& dialogs, FileStore& store, const std::string& path, Language language) {
    Upload(dialogs, store, path, language);
}

void UploadFiles(IDialogs& dialogs, FileStore& store, const std::vector<std::string>& paths,
                 const std::vector<std::string>& refusedBefore, Language language) {
    std::vector<std::string> refused = refusedBefore;
    for (const std::string& path : paths) {
        const std::optional<QueueOutcome> outcome = Upload(dialogs, store, path, language);
        if (!outcome || outcome->Queued()) continue;
        // Nothing more can go; the status line says why the port did not open.
        if (outcome->PortNotOpened()) break;
        // The next file's outcome takes the status line: the refusal is kept for the box.
        refused.push_back(Filled(action_words::kFileNotAdded.In(language), path, NotQueuedText(*outcome, language)));
    }
    // One file alone keeps its refusal on the status line, as it always did.
    if (refused.empty() || (paths.size() < 2 && refusedBefore.empty())) return;
    std::string text;
    for (const std::string& line : refused) text += (text.empty() ? "" : "\n") + line;
    dialogs.ShowWarning(kWarningCaption.In(language), text);
}

void EraseAll(IDialogs& dialogs, FileStore& store, Language language) {
    if (!dialogs.AskWarningYesNo(kWarningCaption.In(language), action_words::kEraseAllQuestion.In(language))) return;
    store.QueueEraseAll();
}

void WriteImage(IDialogs& dialogs, FirmwareWriter& firmware, std::string* folder, Language language) {
    if (!dialogs.AskWarningYesNo(kWarningCaption.In(language), action_words::kWriteImageQuestion.In(language))) return;
    OpenFileRequest request;
    request.dialogName = "imageDialog";
    request.filters = {{action_words::kEncryptedImages.In(language), "*.fwb"}};
    request.defaultExtension = "fwb";
    if (folder) request.directory = *folder;
    const auto path = dialogs.OpenFile(request);
    if (!path) return;
    if (folder) *folder = FolderOf(*path);
    WriteImageFile(dialogs, firmware, *path, language);
}

void WriteImageFile(IDialogs& dialogs, FirmwareWriter& firmware, const std::string& path, Language language) {
    std::string error;
    const auto image = ReadFilePrefix(path, kMaxImageSize + 1, error, language);
    if (!image) {
        // Nothing of this command is queued and no port was opened for it.
        dialogs.ShowError(error);
        return;
    }
    firmware.QueueImage(image->bytes);
}

}  // namespace brimsel
