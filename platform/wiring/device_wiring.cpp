/*
 * Connects the serial port, the network port and the two timers to the session's event handlers,
 * and disconnects them on destruction. Both ports feed the same handlers, so the session does not
 * see which kind of line is in use.
 */
#include "platform/wiring/device_wiring.h"

#include <cstdint>
#include <utility>

namespace brimsel {

DeviceWiring::DeviceWiring(ILinkDisplay& display, IListingView& listingView, ErrorReport reportError,
                           std::function<std::string()> portName)
    : SessionWiring(port, watchdog, closeWait, display, listingView, std::move(reportError), std::move(portName)) {
    // Only the length is set here; SessionWiring::Close enables the timer when it has to wait for
    // an answer.
    closeWait.SetInterval(kCloseWaitMs);
    serialPort.onBytesReceived = [this](const std::uint8_t* data, std::uint16_t n) { OnBytesReceived(data, n); };
    serialPort.onLineLost = [this] { OnLineLost(); };
    networkPort.onBytesReceived = [this](const std::uint8_t* data, std::uint16_t n) { OnBytesReceived(data, n); };
    networkPort.onLineLost = [this] { OnLineLost(); };
    watchdog.onTimer = [this] { OnWatchdogExpired(); };
    closeWait.onTimer = [this] { OnCloseWaitExpired(); };
}

// The callbacks capture this, so one added in the constructor must be cleared here too.
DeviceWiring::~DeviceWiring() {
    // A chunk or an expiry that arrives while the members go away has nobody to serve it.
    serialPort.onBytesReceived = nullptr;
    serialPort.onLineLost = nullptr;
    networkPort.onBytesReceived = nullptr;
    networkPort.onLineLost = nullptr;
    watchdog.onTimer = nullptr;
    closeWait.onTimer = nullptr;
}

}  // namespace brimsel
