#pragma once
// Why a technician's file could not be read, as the window's boxes say it. %1 is the
// file's path, %2 the system's reason, filled by Filled (window_words/filled_text.h).
#include "window_words/language.h"

namespace brimsel::file_read_words {

inline constexpr Said kNotFound{"Файл \"%1\" не найден.", "The file \"%1\" was not found."};
inline constexpr Said kChanged{
    "Файл \"%1\" изменился, пока его читали. Дождитесь, когда файл будет сохранен, и повторите.",
    "The file \"%1\" changed while it was being read. Wait until the file is saved, then try again."};
inline constexpr Said kNotRegular{"Невозможно открыть файл \"%1\": это не обычный файл (папка, канал или устройство).",
                                  "Cannot open the file \"%1\": it is not a regular file (a folder, a pipe or a device)."};
inline constexpr Said kCannotOpen{"Невозможно открыть файл \"%1\": %2", "Cannot open the file \"%1\": %2"};

}  // namespace brimsel::file_read_words
