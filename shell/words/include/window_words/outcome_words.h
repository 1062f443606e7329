#pragma once
// The window's words for what the core reports as values: how an operation ended, the
// status while it runs, a notice, a refusal, why a port would not open (UTF-8).
#include <string>

#include "link/outcome.h"
#include "link/queue_outcome.h"
#include "link/status.h"
#include "window_words/language.h"

namespace brimsel {

// The status line's text for an outcome: its kind's text, then what it cut, the notices
// and the uploads it kept from beginning.
std::string OutcomeText(const Outcome& outcome, Language language = Language::Russian);
std::string StatusText(const Status& status, Language language = Language::Russian);
std::string NoticeText(const Notice& notice, Language language = Language::Russian);
const char* RefusalText(RefusalReason reason, Language language = Language::Russian) noexcept;
const char* PortFailureText(PortFailure failure, Language language = Language::Russian) noexcept;
// What kept an operation from the queue: its notice, or the outcome that ended it there;
// empty when it was queued.
std::string NotQueuedText(const QueueOutcome& queued, Language language = Language::Russian);

}  // namespace brimsel
