#pragma once
// brimsel-cli's words for the core's values that its messages name: a refusal's reason, a
// notice, a command left unanswered. One row a value, so a value added to the core
// without its words here does not build.
#include <cstddef>

#include "link/outcome.h"
#include "link/wire_frame.h"

namespace brimsel::cli {

// "refused: <reason>".
const char* RefusalWords(RefusalReason reason) noexcept;
// "<file>: <notice>".
const char* NoticeWords(Notice::Kind kind) noexcept;
// A command by what it asks: "directory entry request", "program chunk".
const char* CommandWords(CommandCode code) noexcept;

}  // namespace brimsel::cli
