#include "shell/progress_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "window_words/filled_text.h"
#include "window_words/progress_words.h"

namespace brimsel {
namespace {

std::string Printed(const char* format, long long a, long long b = 0, long long c = 0) {
    char text[48];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// Control characters as \xNN, as brimsel-cli prints them; the rest of the name as it is.
std::string Escaped(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // C1 controls are U+0080 to U+009F: C2 80 to C2 9F.
        const bool c1 = byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
        if (byte < 0x20 || byte == 0x7F) out += Printed("\\x%02llx", byte);
        else if (c1) out += Printed("\\x%02llx", static_cast<unsigned char>(utf8[++i]));
        else out += utf8[i];
    }
    return out;
}

}  // namespace

std::string RateText(double bytesPerSecond, Language language) {
    using namespace progress_words;
    const double rate = std::max(bytesPerSecond, 0.0);
    if (rate < 1000) return Printed("%lld", static_cast<long long>(rate)) + kBytesPerSecond.In(language);
    if (rate < 10000) {
        // Tenths of a kilobyte, cut as the whole kilobytes are.
        const long long tenths = static_cast<long long>(rate / 100);
        return Printed("%lld", tenths / 10) + kDecimalMark.In(language) + Printed("%lld", tenths % 10) +
               kKilobytesPerSecond.In(language);
    }
    return Printed("%lld", static_cast<long long>(rate / 1000)) + kKilobytesPerSecond.In(language);
}

std::string TimeLeftText(double seconds) {
    const long long whole = static_cast<long long>(std::ceil(std::max(seconds, 0.0)));
    if (whole < 3600) return Printed("%lld:%02lld", whole / 60, whole % 60);
    return Printed("%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
}

ProgressWords ProgressTextOf(const DeviceSession::Progress& progress, Language language) {
    using namespace progress_words;
    using progress_text::kSeparator;
    const Transfer& transfer = progress.transfer;
    if (!transfer.Writing()) return {};
    ProgressWords words;
    switch (transfer.stage) {
        case Transfer::Stage::Programming: words.subject = kProgramming.In(language); break;
        case Transfer::Stage::Verifying: words.subject = kVerifying.In(language); break;
        // A name's control characters would break the words' one line: they show escaped.
        default: words.subject = Escaped(transfer.name); break;
    }
    // An image's share runs over both passes, as the bar that counts them does.
    const std::uint64_t done = transfer.Image() ? transfer.WriteDone() : transfer.done;
    const std::uint64_t total = transfer.Image() ? transfer.WriteTotal() : transfer.total;
    const std::uint64_t percent = total == 0 ? 0 : std::min<std::uint64_t>(done, total) * 100 / total;
    words.figures = kSeparator + Printed("%lld", static_cast<long long>(percent)) + kPercent.In(language);
    if (progress.bytesPerSecond && progress.secondsLeft) {
        words.figures += kSeparator + RateText(*progress.bytesPerSecond, language);
        words.figures += kSeparator + Filled(kTimeLeft.In(language), TimeLeftText(*progress.secondsLeft));
    }
    return words;
}

}  // namespace brimsel
