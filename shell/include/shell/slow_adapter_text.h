#pragma once
// The box that tells, once a run, that the line holds each exchange back
// (Outcome::adapterDelay), and what does it, by the kind of port (SlowLineCause): a USB
// adapter's latency timer, whose fix reads differently on each system (on Windows the
// timer in the port's properties; on Linux the kernel's file for it where the driver has
// one, else a udev rule or the driver's setting); a device server's buffering, or the
// network's round trip; for any other port only the delay. The words are
// window_words/slow_line_words.h.
#include <chrono>
#include <string>

#include "platform/ports/slow_line_cause.h"
#include "window_words/language.h"

namespace brimsel {

namespace slow_adapter_text {
// The opening of the Russian note for a network port or any other
// (slow_line_words::kLineDelay), by which the tests on a slow line tell the note from other
// boxes.
inline constexpr const char* kLineDelayBefore = "Линия задерживает данные примерно на ";
}  // namespace slow_adapter_text

// The box's text for a line that delays each exchange by `delay`, for the cause.
std::string SlowAdapterText(std::chrono::milliseconds delay, const SlowLineCause& cause,
                            Language language = Language::Russian);

}  // namespace brimsel
