#pragma once
// Why a network port would not open or stopped carrying the line, as a value: the window
// and brimsel-cli each put it in their own words. The link hears only "port not opened"
// or "line lost", exactly as for a serial port.
#include <cstdint>
#include <string>

namespace brimsel {

struct NetworkTrouble {
    enum class Kind {
        Refused,           // nothing listens at HOST:PORT
        NoSuchHost,        // the name resolves to nothing
        NoAnswer,          // no connection within `seconds`
        SpeaksTelnet,      // a socket:// port met a telnet server's negotiation
        NoComPortControl,  // an rfc2217:// server refused the COM port option, or never took it up within `seconds`
        SettingsRefused,   // the server keeps another rate (`rate`) or parity (`parity`, RFC 2217's number)
        SettingsUnconfirmed,  // the server did not confirm the line settings within `seconds`
        Closed,            // the server closed or reset the connection (`systemText`: the line of text it sent first, if any)
        Failed,            // any other network error: `systemText` says which
    };
    Kind kind = Kind::Failed;
    std::string hostPort;  // HOST:PORT as typed
    int seconds = 0;
    std::uint32_t rate = 0;
    std::uint8_t parity = 0;
    std::string systemText;
};

}  // namespace brimsel
