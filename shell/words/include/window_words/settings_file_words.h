#pragma once
// What the window says of a settings file it could not use whole, in the box shown before
// the window opens. %1 is the file's path, %2 why it was refused, filled by Filled
// (window_words/filled_text.h).
#include "window_words/language.h"

namespace brimsel::settings_file_words {

inline constexpr Said kRefused{
    "Файл настроек не прочитан: %1\n%2 Использованы значения по умолчанию; в этот файл настройки не сохраняются.",
    "The settings file was not read: %1\n%2 The default values are used; no settings are saved to this file."};
inline constexpr Said kNotAFile{"Это не обычный файл.", "It is not a regular file."};
inline constexpr Said kTooLarge{"Он больше 1 МБ.", "It is larger than 1 MB."};
inline constexpr Said kDamaged{"Файл настроек поврежден: %1\nИспользованы значения, которые удалось прочитать.",
                               "The settings file is damaged: %1\nThe values that could be read are used."};

}  // namespace brimsel::settings_file_words
