/*
 * Turns a network failure into one line for the user. The kind picks the sentence, and the host
 * and port, the waiting time, the line settings or the system's own text fill it in, so the fields
 * that matter differ from kind to kind.
 */
#include "network_message.h"

namespace brimsel::cli {
namespace {

// The numbers are those of RFC 2217's parity option, which count from 1, so a 0 reads "unknown
// (0)".
std::string ParityName(std::uint8_t parity) {
    switch (parity) {
        case 1: return "none";
        case 2: return "odd";
        case 3: return "even";
        case 4: return "mark";
        case 5: return "space";
        default: return "unknown (" + std::to_string(parity) + ")";
    }
}

}  // namespace

std::string NetworkTroubleMessage(const NetworkTrouble& t) {
    using Kind = NetworkTrouble::Kind;
    const std::string within = " within " + std::to_string(t.seconds) + " s";
    switch (t.kind) {
        case Kind::Refused: return "connection refused by " + t.hostPort;
        case Kind::NoSuchHost: return "no such host: " + t.hostPort;
        case Kind::NoAnswer: return "no answer from " + t.hostPort + within;
        case Kind::SpeaksTelnet: return "the server speaks telnet: use rfc2217://" + t.hostPort;
        case Kind::NoComPortControl:
            return "the server at " + t.hostPort +
                   " does not take RFC 2217 port control: use socket://" + t.hostPort +
                   " for a raw TCP port, or give the port a telnet(rfc2217) accepter";
        case Kind::SettingsRefused:
            return "the server at " + t.hostPort + " keeps " + std::to_string(t.rate) + " baud, parity " +
                   ParityName(t.parity);
        case Kind::SettingsUnconfirmed:
            return "the server at " + t.hostPort + " did not confirm the line settings" + within;
        // Without a system text the sentence ends at "connection", with no empty quotes after it.
        case Kind::Closed:
            return "the server at " + t.hostPort + " closed the connection" +
                   (t.systemText.empty() ? std::string() : " saying \"" + t.systemText + "\"");
        case Kind::Failed: return t.hostPort + ": " + t.systemText;
    }
    // Reached when the kind equals none of the cases above, since each of them returns.
    return t.systemText;
}

}  // namespace brimsel::cli
