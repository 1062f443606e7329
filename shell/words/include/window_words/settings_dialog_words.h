#pragma once
// The settings dialog's texts: its title, the port's caption and its one button.
#include "window_words/language.h"

namespace brimsel::settings_dialog_words {

inline constexpr Said kTitle{"Настройки", "Settings"};
inline constexpr Said kPortCaption{"COM-порт", "COM port"};
inline constexpr Said kOk{"OK", "OK"};

}  // namespace brimsel::settings_dialog_words
