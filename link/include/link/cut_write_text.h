#pragma once
// What a write cut part-way leaves on the device, in the technician's words (UTF-8): after
// it happened, as the status line says it, and before, as the questions that would cut it
// say it. Both read the same CutWrite, so they name the same file, number and stage.
#include <string>

#include "link/outcome.h"
#include "link/running_write.h"

namespace brimsel {

namespace cut_write_text {
// An erase waiting in the queue, which stopping now would leave half done.
inline constexpr const char* kErasing = "Идет удаление всех файлов устройства!";
// Stopping now cuts an operation that leaves nothing incomplete.
inline constexpr const char* kNotFinished = "Операция не завершена!";
}  // namespace cut_write_text

// What the end of an operation cut, appended to its outcome's text: empty when it cut
// nothing, else one sentence after a space.
std::string CutText(const CutWrite& cut);

// What stopping `write` now would leave on the device, for a question asked before: the
// write itself, then, on a line of their own (LF then CR), the uploads it keeps from
// beginning.
std::string RunningWriteText(const RunningWrite& write);

}  // namespace brimsel
