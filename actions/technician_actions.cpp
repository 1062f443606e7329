#include "actions/technician_actions.h"

#include "platform/files/read_file.h"
#include "platform/files/stored_name_place.h"
#include "link/cp1251.h"

namespace brimsel {
namespace {

// The text with %1, %2 and %3 replaced in one pass, so a path holding "%2" stays as it is.
std::string Filled(const std::string& text, const std::string& one, const std::string& two = {},
                   const std::string& three = {}) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '3') {
            const char which = text[++i];
            out += which == '1' ? one : which == '2' ? two : three;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

void AddFile(IDialogs& dialogs, FileStore& store) {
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
    const auto path = dialogs.OpenFile(request);
    if (!path) return;
    // The dialog lets a name be typed that no file has; reading it says so.
    UploadFile(dialogs, store, *path);
}

void UploadFile(IDialogs& dialogs, FileStore& store, const std::string& path) {
    const StoredName stored = MakeStoredName(path);
    const StoredNamePlace place = PlaceOfStoredName(path, stored);
    if (!stored.outsideCp1251.empty()) {
        const char* advice = !place.outsideInFolder ? action_text::kRenameFile
                             : place.outsideInFile  ? action_text::kRenameFileAndFolder
                                                    : action_text::kRenameFolder;
        dialogs.ShowError(
            Filled(action_text::kNameOutsideCp1251, path, NameCharacters(stored.outsideCp1251), advice));
        return;
    }
    std::string error;
    auto content = ReadFilePrefix(path, kUploadReadLimit, error);
    if (!content) {
        dialogs.ShowError(error);
        return;
    }
    if (content->bytes.empty()) {
        dialogs.ShowError(Filled(action_text::kEmptyFile, path));
        return;
    }
    if (stored.cut || place.lastPartOnly) {
        const char* question = stored.cut ? action_text::kNameCutQuestion : action_text::kLastPartQuestion;
        if (!dialogs.AskWarningYesNo(action_text::kWarningCaption, Filled(question, place.shown))) return;
    }
    store.QueueUpload(path, std::move(content->bytes));
}

void EraseAll(IDialogs& dialogs, FileStore& store) {
    if (!dialogs.AskWarningYesNo(action_text::kWarningCaption, action_text::kEraseAllQuestion)) return;
    store.QueueEraseAll();
}

void WriteImage(IDialogs& dialogs, FirmwareWriter& firmware) {
    if (!dialogs.AskWarningYesNo(action_text::kWarningCaption, action_text::kWriteImageQuestion)) return;
    OpenFileRequest request;
    request.dialogName = "imageDialog";
    request.filters = {{"Зашифрованные прошивки", "*.fwb"}};
    request.defaultExtension = "fwb";
    const auto path = dialogs.OpenFile(request);
    if (!path) return;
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
