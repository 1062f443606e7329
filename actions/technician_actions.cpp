#include "actions/technician_actions.h"

#include "platform/files/read_file.h"

namespace brimsel {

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
    if (!path || !IsExistingFile(*path)) return;
    UploadFile(dialogs, store, *path);
}

void UploadFile(IDialogs& dialogs, FileStore& store, const std::string& path) {
    std::string error;
    auto content = ReadFilePrefix(path, kUploadReadLimit, error);
    if (!content) {
        dialogs.ShowError(error);
        return;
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
