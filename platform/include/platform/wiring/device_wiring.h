#pragma once
// One device on one serial line, wired as a program drives it: the serial adapter
// (QtSerialPort) and the network one (QtNetworkPort) under the port the settings name
// (PortByName), the watchdog and the close wait (QtWatchdogTimer) owned here, their
// events routed to the link through SessionWiring. The window, brimsel-cli, the end-to-end
// tests and the transfer benchmark all drive a device through this one wiring; each passes
// in where the link reports (display), where the listing goes (listingView), where an error
// a handler lets through goes (the window's error box, the command line's failure), and the
// port-name setting, and may listen to afterEvent.
#include <functional>
#include <optional>
#include <string>

#include "platform/network/qt_network_port.h"
#include "platform/serial/qt_serial_port.h"
#include "platform/timer/qt_watchdog_timer.h"
#include "platform/wiring/port_by_name.h"
#include "platform/wiring/session_wiring.h"

namespace brimsel {

namespace wiring_parts {
// The adapters come first, so they exist when the session is built on them.
struct QtLineAdapters {
    QtSerialPort serialPort;
    QtNetworkPort networkPort;
    PortByName port{serialPort, networkPort};
    QtWatchdogTimer watchdog;
    QtWatchdogTimer closeWait;
};
}  // namespace wiring_parts

class DeviceWiring : private wiring_parts::QtLineAdapters, public SessionWiring {
public:
    DeviceWiring(ILinkDisplay& display, IListingView& listingView, ErrorReport reportError,
                 std::function<std::string()> portName);
    ~DeviceWiring();

    // The line's port, of whichever kind the name chose.
    PortByName& Port() noexcept { return port; }
    // The network adapter, which knows why a network port did not open or was lost.
    QtNetworkPort& NetworkPort() noexcept { return networkPort; }
    // Why the network port last failed to open or lost its line, once: each program says it
    // once, beside the outcome.
    std::optional<NetworkTrouble> TakeNetworkTrouble() { return networkPort.TakeTrouble(); }
    QtWatchdogTimer& Watchdog() noexcept { return watchdog; }
};

}  // namespace brimsel
