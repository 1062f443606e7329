#pragma once
// The words over the progress bar while a write runs: the image's two passes, named where
// an upload names its file, and the figures' units. %1 is filled by Filled
// (window_words/filled_text.h).
#include "window_words/language.h"

namespace brimsel::progress_words {

inline constexpr Said kProgramming{"программирование", "programming"};
inline constexpr Said kVerifying{"верификация", "verifying"};
inline constexpr Said kPercent{" %", "%"};
// Between a rate's whole kilobytes and its tenth.
inline constexpr Said kDecimalMark{",", "."};
inline constexpr Said kBytesPerSecond{" Б/с", " B/s"};
inline constexpr Said kKilobytesPerSecond{" КБ/с", " kB/s"};
// %1 the time, "m:ss" or "h:mm:ss".
inline constexpr Said kTimeLeft{"осталось %1", "%1 left"};

}  // namespace brimsel::progress_words
