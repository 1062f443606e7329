#pragma once
// The caption of every warning box, the questions' among them: the same English word in
// either language, as the device's own tools always had it.
#include "window_words/language.h"

namespace brimsel {

inline constexpr Said kWarningCaption{"Warning", "Warning"};

}  // namespace brimsel
