/*
 * Turns a network trouble into one message in the asked language. The trouble's kind picks a
 * template, which is filled with the host and port first, then with up to two details such as the
 * seconds or the rate and parity.
 */
#include "shell/network_trouble_text.h"

#include "window_words/filled_text.h"
#include "window_words/network_trouble_words.h"

namespace brimsel {
namespace {

std::string ParityText(std::uint8_t parity, Language language) {
    using namespace network_trouble_words;
    switch (parity) {
        case 1: return kNoParity.In(language);
        case 2: return kOddParity.In(language);
        case 3: return kEvenParity.In(language);
        // to_string promotes the byte to int, so a parity of 5 is shown as the digit 5.
        default: return Filled(kOtherParity.In(language), std::to_string(parity));
    }
}

}  // namespace

std::string NetworkTroubleText(const NetworkTrouble& t, Language language) {
    using namespace network_trouble_words;
    using Kind = NetworkTrouble::Kind;
    const auto said = [&](const Said& text, const std::string& two = {}, const std::string& three = {}) {
        return Filled(text.In(language), t.hostPort, two, three);
    };
    const std::string seconds = std::to_string(t.seconds);
    switch (t.kind) {
        case Kind::Refused: return said(kRefused);
        case Kind::NoSuchHost: return said(kNoSuchHost);
        case Kind::NoAnswer: return said(kNoAnswer, seconds);
        case Kind::SpeaksTelnet: return said(kSpeaksTelnet);
        case Kind::NoComPortControl: return said(kNoComPortControl);
        case Kind::SettingsRefused: return said(kSettingsRefused, std::to_string(t.rate), ParityText(t.parity, language));
        case Kind::SettingsUnconfirmed: return said(kSettingsUnconfirmed, seconds);
        // Without system text a sentence that has no place for it is chosen.
        case Kind::Closed: return t.systemText.empty() ? said(kClosed) : said(kClosedSaying, t.systemText);
        case Kind::Failed: return said(kFailed, t.systemText);
    }
    // Reached only by a kind with no case above; leaving out a default lets compilers warn about
    // one.
    return t.systemText;
}

}  // namespace brimsel
