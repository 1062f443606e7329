#pragma once
// What a write cut part-way leaves on the device, in the window's words (UTF-8): after it
// happened, as the status line says it, and before, as the questions that would cut it say
// it. Both read the same CutWrite, so they name the same file, number and stage.
#include <string>

#include "link/outcome.h"
#include "link/running_write.h"
#include "window_words/language.h"

namespace brimsel {

// What the end of an operation cut, appended to its outcome's text: empty when it cut
// nothing, else one sentence after a space.
std::string CutText(const CutWrite& cut, Language language = Language::Russian);

// What stopping `write` now would leave on the device, for a question asked before: the
// write itself, then, on a line of their own, the uploads it keeps from beginning.
std::string RunningWriteText(const RunningWrite& write, Language language = Language::Russian);

}  // namespace brimsel
