#pragma once
// The words the progress bar carries while a write runs: what is being written, the share
// done, the rate and the time left, as the core counts them (DeviceSession::Progress).
// Nothing is reckoned here but the figures' form; outside a write there is no text. The
// words themselves are window_words/progress_words.h.
#include <string>
#include <string_view>

#include "session/device_session.h"
#include "window_words/language.h"

namespace brimsel {

namespace progress_text {
// Between the parts: two spaces, a middle dot, two spaces.
inline constexpr const char* kSeparator = "  \xC2\xB7  ";
}  // namespace progress_text

// What the bar says: the subject (the file's name, or the image's pass) and the figures
// after it. Both empty outside a write.
struct ProgressWords {
    std::string subject;
    std::string figures;  // starting with the separator

    bool Empty() const noexcept { return subject.empty() && figures.empty(); }
    std::string Whole() const { return subject + figures; }
};
ProgressWords ProgressTextOf(const DeviceSession::Progress& progress, Language language = Language::Russian);

// The rate as the bar shows it: under 1000 B/s in bytes, under 10 000 in kilobytes with one
// decimal (a comma in Russian, a point in English), above in whole kilobytes; a kilobyte is
// 1000 bytes.
std::string RateText(double bytesPerSecond, Language language = Language::Russian);
// "m:ss", or "h:mm:ss" from an hour on; whole seconds, rounded up, so the last second
// reads 0:01 rather than 0:00 while the write still runs.
std::string TimeLeftText(double seconds);

}  // namespace brimsel
