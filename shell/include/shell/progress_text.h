#pragma once
// The words the progress bar carries while a write runs: what is being written, the share
// done, the rate and the time left, as the core counts them (DeviceSession::Progress).
// Nothing is reckoned here but the figures' form; outside a write there is no text.
#include <string>
#include <string_view>

#include "session/device_session.h"

namespace brimsel {

namespace progress_text {
// Between the parts: two spaces, a middle dot, two spaces.
inline constexpr const char* kSeparator = "  \xC2\xB7  ";
// The image's two passes, named where an upload names its file.
inline constexpr const char* kProgramming = "программирование";
inline constexpr const char* kVerifying = "верификация";
inline constexpr const char* kPercent = " %";
inline constexpr const char* kBytesPerSecond = " Б/с";
inline constexpr const char* kKilobytesPerSecond = " КБ/с";
inline constexpr const char* kTimeLeft = "осталось ";
}  // namespace progress_text

// What the bar says: the subject (the file's name, or the image's pass) and the figures
// after it. Both empty outside a write.
struct ProgressWords {
    std::string subject;
    std::string figures;  // starting with the separator

    bool Empty() const noexcept { return subject.empty() && figures.empty(); }
    std::string Whole() const { return subject + figures; }
};
ProgressWords ProgressTextOf(const DeviceSession::Progress& progress);

// The rate as the bar shows it: under 1000 B/s in bytes, under 10 000 in kilobytes with one
// decimal (a comma), above in whole kilobytes; a kilobyte is 1000 bytes.
std::string RateText(double bytesPerSecond);
// "m:ss", or "h:mm:ss" from an hour on; whole seconds, rounded up, so the last second
// reads 0:01 rather than 0:00 while the write still runs.
std::string TimeLeftText(double seconds);

}  // namespace brimsel
