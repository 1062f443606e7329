#pragma once
// What holds a slow line's exchanges back, by the kind of port, for the advice that comes
// with Outcome::adapterDelay: a USB adapter on this computer (its latency timer), a network
// port (the device server's buffering, or the network's own round trip), or another port
// (a pseudo-terminal, an on-board UART), of which only the measured delay can be said.
#include <chrono>
#include <optional>
#include <string>

namespace brimsel {

struct SlowLineCause {
    enum class Kind { UsbAdapter, NetworkPort, OtherPort };
    Kind kind = Kind::OtherPort;
    // UsbAdapter: the system's file for the adapter's latency timer, empty where there is
    // none to write (SerialSystem::LatencyTimerFile).
    std::string latencyFile;
    // NetworkPort: the network's round trip to the server (QtNetworkPort::RoundTrip).
    std::optional<std::chrono::microseconds> roundTrip;

    // A network whose round trip alone is most of the delay: no server setting helps.
    bool NetworkIsTheDelay(std::chrono::milliseconds delay) const {
        return roundTrip && *roundTrip * 2 >= delay;
    }
};

// The cause for the port the settings name; `roundTrip` is the network port's round trip to
// its server, when it was one.
SlowLineCause CauseOfSlowLine(const std::string& portName, std::optional<std::chrono::microseconds> roundTrip);

}  // namespace brimsel
