/*
 * Words the note about a slow line: the measured delay in milliseconds, then advice chosen by the
 * cause. An adapter gets a fix for the platform built for, a network port either its round trip or
 * a server fix, and other ports the delay alone.
 */
#include "shell/slow_adapter_text.h"

#include <string_view>

#include "window_words/filled_text.h"
#include "window_words/slow_line_words.h"

namespace brimsel {

// Checked while compiling, so rewording the Russian note without its separately kept opening stops
// the build.
static_assert(std::string_view(slow_line_words::kLineDelay.In(Language::Russian))
                  .starts_with(slow_adapter_text::kLineDelayBefore),
              "the note's opening is the note's own");

std::string SlowAdapterText(std::chrono::milliseconds delay, const SlowLineCause& cause, Language language) {
    using namespace slow_line_words;
    const std::string ms = std::to_string(delay.count());
    const std::string lineDelay = Filled(kLineDelay.In(language), ms);
    switch (cause.kind) {
        case SlowLineCause::Kind::UsbAdapter: {
#ifdef _WIN32
            const std::string fix = kWindowsFix.In(language);
#else
            const std::string fix = cause.latencyFile.empty()
                                        ? std::string(kLinuxRuleFix.In(language))
                                        : std::string(kLinuxFix.In(language)) + "\n\necho 1 > " + cause.latencyFile;
#endif
            return Filled(kAdapterDelay.In(language), ms) + " " + fix;
        }
        case SlowLineCause::Kind::NetworkPort: {
            if (cause.NetworkIsTheDelay(delay)) {
                // Rounds to the nearest millisecond, where a plain cast would cut: 2.7 ms reads as
                // 3. The dereference needs roundTrip set whenever NetworkIsTheDelay says yes.
                const auto roundTrip = std::chrono::round<std::chrono::milliseconds>(*cause.roundTrip);
                return lineDelay + " " + Filled(kRoundTrip.In(language), std::to_string(roundTrip.count()));
            }
            return lineDelay + " " + kServerFix.In(language);
        }
        case SlowLineCause::Kind::OtherPort: break;
    }
    return lineDelay;
}

}  // namespace brimsel
