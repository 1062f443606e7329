#include "shell/slow_adapter_text.h"

namespace brimsel {

std::string SlowAdapterText(std::chrono::milliseconds delay, const SlowLineCause& cause) {
    using namespace slow_adapter_text;
    const std::string ms = std::to_string(delay.count());
    switch (cause.kind) {
        case SlowLineCause::Kind::UsbAdapter: {
#ifdef _WIN32
            const std::string fix = kWindowsFix;
#else
            const std::string fix =
                cause.latencyFile.empty() ? std::string(kLinuxRuleFix) : std::string(kLinuxFix) + "\n\necho 1 > " + cause.latencyFile;
#endif
            return kDelayBefore + ms + kDelayAfter + " " + fix;
        }
        case SlowLineCause::Kind::NetworkPort: {
            if (cause.NetworkIsTheDelay(delay)) {
                const auto roundTrip = std::chrono::round<std::chrono::milliseconds>(*cause.roundTrip);
                return kLineDelayBefore + ms + kDelayAfter + " " + kRoundTripBefore +
                       std::to_string(roundTrip.count()) + kRoundTripAfter;
            }
            return kLineDelayBefore + ms + kDelayAfter + " " + kServerFix;
        }
        case SlowLineCause::Kind::OtherPort: break;
    }
    return kLineDelayBefore + ms + kDelayAfter;
}

}  // namespace brimsel
