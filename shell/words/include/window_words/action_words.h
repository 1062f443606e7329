#pragma once
// The technician's actions' texts: the questions asked before a change that cannot be
// undone, the file dialogs' filters, and the boxes that refuse a file. %1, %2 and %3 are
// filled by Filled (window_words/filled_text.h).
#include "window_words/language.h"

namespace brimsel::action_words {

// Both questions join their two lines by LF then CR, as the device's own tools always did.
inline constexpr Said kEraseAllQuestion{"Вы собираетесь удалить все файлы из памяти пульта!\n\rПодтвердите Ваше желание:",
                                        "You are about to delete all files from the console's memory!\n\rPlease confirm:"};
inline constexpr Said kWriteImageQuestion{"Все данные в пульте будут утеряны!\n\rПодтвердите операцию",
                                          "All data in the console will be lost!\n\rConfirm the operation"};

// A name the device cannot hold is refused; %1 the path, %2 the characters, %3 where they
// stand and what to do (one of the three below).
inline constexpr Said kNameOutsideCp1251{
    "Имя файла \"%1\" не может быть сохранено в устройстве: в кодировке Windows-1251 нет символов %2. %3",
    "The file name \"%1\" cannot be stored in the device: the Windows-1251 code page has no characters %2. %3"};
inline constexpr Said kRenameFile{"Переименуйте файл.", "Rename the file."};
inline constexpr Said kRenameFolder{
    "Эти символы стоят в имени папки на пути к файлу: переименуйте папку или перенесите файл в другую папку.",
    "These characters are in the name of a folder on the file's path: rename the folder or move the file to "
    "another folder."};
inline constexpr Said kRenameFileAndFolder{
    "Эти символы стоят и в имени файла, и в имени папки на пути к нему: переименуйте их.",
    "These characters are in both the file's name and the name of a folder on its path: rename them."};
// A name longer than the device holds is stored cut; %1 the name as it will be stored.
inline constexpr Said kNameCutQuestion{
    "Имя файла слишком длинное и будет сохранено в устройстве укороченным:\n\r%1\n\rПродолжить?",
    "The file name is too long and will be stored in the device shortened:\n\r%1\n\rContinue?"};
// A path longer than the device keeps whole is stored under its file name alone; %1 that name.
inline constexpr Said kLastPartQuestion{
    "Путь к файлу длиннее 200 символов, и файл будет сохранен в устройстве под именем без папок:\n\r%1\n\r"
    "Продолжить?",
    "The path to the file is longer than 200 characters, and the file will be stored in the device under its name "
    "without folders:\n\r%1\n\rContinue?"};
// An empty file is refused; %1 the path.
inline constexpr Said kEmptyFile{"Файл \"%1\" пуст: записывать в устройство нечего.",
                                 "The file \"%1\" is empty: there is nothing to write to the device."};
// Of several files, one the store refused: %1 the path, %2 the refusal's status text. The
// refused are listed one a line in a single box after the rest have gone.
inline constexpr Said kFileNotAdded{"Файл \"%1\" не добавлен: %2", "The file \"%1\" was not added: %2"};

// A drop holding an image beside anything else, or two images: nothing of it is done.
inline constexpr Said kOneImageAlone{
    "Основную программу можно записать только одну и без других файлов: перетащите файл *.fwb отдельно.",
    "Only one main program can be written, and with no other files: drag the *.fwb file on its own."};
// Dropped things that are no file, each named on a line of the refusals' box; %1 the
// folder's path, or the address that names no file on this computer.
inline constexpr Said kFolderDropped{"\"%1\" - папка, а не файл: добавлять можно только файлы.",
                                     "\"%1\" is a folder, not a file: only files can be added."};
inline constexpr Said kNotLocalDropped{"\"%1\" - не файл на этом компьютере: добавлять можно только файлы.",
                                       "\"%1\" is not a file on this computer: only files can be added."};

// The add dialog's filters: a kind's own are file_kind_words.h's.
// The image dialog's one filter.
inline constexpr Said kEncryptedImages{"Зашифрованные прошивки", "Encrypted firmware"};

}  // namespace brimsel::action_words
