#include "actions/technician_actions.h"

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "filled_text.h"
#include "platform/files/read_file.h"
#include "store/stored_name.h"
#include "link/cp1251.h"
#include "window_words/outcome_words.h"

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
std::optional<QueueOutcome> Upload(IDialogs& dialogs, FileStore& store, const std::string& path) {
    const StoredName stored = MakeStoredName(path);
    const StoredNamePlace place = PlaceOfStoredName(path, stored);
    if (!stored.outsideCp1251.empty()) {
        const char* advice = !place.outsideInFolder ? action_text::kRenameFile
                             : place.outsideInFile  ? action_text::kRenameFileAndFolder
                                                    : action_text::kRenameFolder;
        dialogs.ShowError(
            Filled(action_text::kNameOutsideCp1251, path, NameCharacters(stored.outsideCp1251), advice));
        return std::nullopt;
    }
    std::string error;
    auto content = ReadFilePrefix(path, kUploadReadLimit, error);
    if (!content) {
        dialogs.ShowError(error);
        return std::nullopt;
    }
    if (NothingToStore(path, content->bytes)) {
        dialogs.ShowError(Filled(action_text::kEmptyFile, path));
        return std::nullopt;
    }
    if (stored.cut || place.lastPartOnly) {
        const char* question = stored.cut ? action_text::kNameCutQuestion : action_text::kLastPartQuestion;
        if (!dialogs.AskWarningYesNo(action_text::kWarningCaption, Filled(question, place.shown))) return std::nullopt;
    }
    return store.QueueUpload(path, std::move(content->bytes));
}

}  // namespace

void AddFile(IDialogs& dialogs, FileStore& store, std::string* folder) {
    OpenFileRequest request;
    request.dialogName = "addFileDialog";
    request.filters = {
        {"Зашифрованные модули", "*.vmd"},
        {"Организация перекрестка ВИРТ-6", "*.x0"},
        {"Органзация перекрестка ВИРТ-6 (ведомый)", "*.x1"},
        {"План таймера \"ВЕЛНОРА\"", "*.ypl"},
        {"Известные типы", "*.vmd;*.x0;*.x1;*.ypl"},
        {"Все файлы", "*.*"},
    };
    request.initialFilter = 4;
    if (folder) request.directory = *folder;
    const std::vector<std::string> paths = dialogs.OpenFiles(request);
    if (paths.empty()) return;
    if (folder) *folder = FolderOf(paths.front());
    // A name typed that names no file, a file gone since, or no regular file: reading says
    // so, naming it, as it does for a dropped one.
    UploadFiles(dialogs, store, paths);
}

void UploadFile(IDialogs& dialogs, FileStore& store, const std::string& path) { Upload(dialogs, store, path); }

void UploadFiles(IDialogs& dialogs, FileStore& store, const std::vector<std::string>& paths,
                 const std::vector<std::string>& refusedBefore) {
    std::vector<std::string> refused = refusedBefore;
    for (const std::string& path : paths) {
        const std::optional<QueueOutcome> outcome = Upload(dialogs, store, path);
        if (!outcome || outcome->Queued()) continue;
        // Nothing more can go; the status line says why the port did not open.
        if (outcome->PortNotOpened()) break;
        // The next file's outcome takes the status line: the refusal is kept for the box.
        refused.push_back(Filled(action_text::kFileNotAdded, path, NotQueuedText(*outcome)));
    }
    // One file alone keeps its refusal on the status line, as it always did.
    if (refused.empty() || (paths.size() < 2 && refusedBefore.empty())) return;
    std::string text;
    for (const std::string& line : refused) text += (text.empty() ? "" : "\n") + line;
    dialogs.ShowWarning(action_text::kWarningCaption, text);
}

void EraseAll(IDialogs& dialogs, FileStore& store) {
    if (!dialogs.AskWarningYesNo(action_text::kWarningCaption, action_text::kEraseAllQuestion)) return;
    store.QueueEraseAll();
}

void WriteImage(IDialogs& dialogs, FirmwareWriter& firmware, std::string* folder) {
    if (!dialogs.AskWarningYesNo(action_text::kWarningCaption, action_text::kWriteImageQuestion)) return;
    OpenFileRequest request;
    request.dialogName = "imageDialog";
    request.filters = {{"Зашифрованные прошивки", "*.fwb"}};
    request.defaultExtension = "fwb";
    if (folder) request.directory = *folder;
    const auto path = dialogs.OpenFile(request);
    if (!path) return;
    if (folder) *folder = FolderOf(*path);
    WriteImageFile(dialogs, firmware, *path);
}

void WriteImageFile(IDialogs& dialogs, FirmwareWriter& firmware, const std::string& path) {
    std::string error;
    const auto image = ReadFilePrefix(path, kMaxImageSize + 1, error);
    if (!image) {
        // Nothing of this command is queued and no port was opened for it.
        dialogs.ShowError(error);
        return;
    }
    firmware.QueueImage(image->bytes);
}

}  // namespace brimsel
