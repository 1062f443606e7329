#pragma once
// The technician's actions that need a question answered or a file read before the core
// can be handed data: adding a file, erasing the device, writing a main program image.
// The questions go through IDialogs and the file is read here, so the file store and the
// firmware writer only ever see bytes. Plain C++: the window calls these with its Qt
// dialogs, the tests with scripted ones.
#include <string>
#include <vector>

#include "firmware/firmware_writer.h"
#include "platform/dialogs/dialogs.h"
#include "store/file_store.h"

namespace brimsel {

namespace action_text {
inline constexpr const char* kWarningCaption = "Warning";
// Both questions join their two lines by LF then CR, as the device's own tools always did.
inline constexpr const char* kEraseAllQuestion =
    "Вы собираетесь удалить все файлы из памяти пульта!\n\rПодтвердите Ваше желание:";
inline constexpr const char* kWriteImageQuestion = "Все данные в пульте будут утеряны!\n\rПодтвердите операцию";
// A name the device cannot hold is refused; %1 the path, %2 the characters, %3 where they
// stand and what to do (one of the three below).
inline constexpr const char* kNameOutsideCp1251 =
    "Имя файла \"%1\" не может быть сохранено в устройстве: в кодировке Windows-1251 нет символов %2. %3";
inline constexpr const char* kRenameFile = "Переименуйте файл.";
inline constexpr const char* kRenameFolder =
    "Эти символы стоят в имени папки на пути к файлу: переименуйте папку или перенесите файл в другую папку.";
inline constexpr const char* kRenameFileAndFolder =
    "Эти символы стоят и в имени файла, и в имени папки на пути к нему: переименуйте их.";
// A name longer than the device holds is stored cut; %1 the name as it will be stored.
inline constexpr const char* kNameCutQuestion =
    "Имя файла слишком длинное и будет сохранено в устройстве укороченным:\n\r%1\n\rПродолжить?";
// A path longer than the device keeps whole is stored under its file name alone; %1 that name.
inline constexpr const char* kLastPartQuestion =
    "Путь к файлу длиннее 200 символов, и файл будет сохранен в устройстве под именем без папок:\n\r%1\n\r"
    "Продолжить?";
// An empty file is refused; %1 the path.
inline constexpr const char* kEmptyFile = "Файл \"%1\" пуст: записывать в устройство нечего.";
// Of several files, one the store refused: %1 the path, %2 the refusal's status text. The
// refused are listed one a line in a single box after the rest have gone.
inline constexpr const char* kFileNotAdded = "Файл \"%1\" не добавлен: %2";
}  // namespace action_text

// Asks for files of the known kinds, one or several at once, and uploads them as
// UploadFiles does; a cancelled choice does nothing. `folder` (UTF-8; may be null) is
// where the dialog opens, and becomes the folder of the first file chosen.
void AddFile(IDialogs& dialogs, FileStore& store, std::string* folder = nullptr);
// Reads the file and hands it to the store; a file that cannot be read, changed while it
// was read, or is empty goes to the error box, naming it, and nothing is queued. So does a
// name the device cannot hold (a character outside code page 1251 would be stored as '?');
// a name the device keeps only cut, or a path it keeps only by its last part, is stored
// after the technician agrees to the name shown.
void UploadFile(IDialogs& dialogs, FileStore& store, const std::string& path);
// Uploads each file in the order given, as UploadFile does: its error box and its question
// are its own, and a cut name answered No skips that file alone. A file the store refuses
// (bad format, no room, counting the uploads queued before it) does not stop the rest;
// once all have gone, the refused are named in one warning box, after `refusedBefore`
// (lines of things refused before any upload). A single file keeps its refusal on the
// status line alone. A port that does not open ends the batch: nothing more could go.
void UploadFiles(IDialogs& dialogs, FileStore& store, const std::vector<std::string>& paths,
                 const std::vector<std::string>& refusedBefore = {});

// Erases every file after the technician confirms.
void EraseAll(IDialogs& dialogs, FileStore& store);

// Confirms, asks for the image file and queues it. `folder` as AddFile's, for its own dialog.
void WriteImage(IDialogs& dialogs, FirmwareWriter& firmware, std::string* folder = nullptr);
// Reads the image and hands it to the writer; a file that cannot be read goes to the
// error box, naming it, and nothing is queued.
void WriteImageFile(IDialogs& dialogs, FirmwareWriter& firmware, const std::string& path);

}  // namespace brimsel
