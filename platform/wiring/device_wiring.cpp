#include "platform/wiring/device_wiring.h"

namespace brimsel {

DeviceWiring::DeviceWiring(ILinkDisplay& display, IListingView& listingView, IDialogs& dialogs,
                           std::function<std::string()> portName)
    : SessionWiring(serialPort, watchdog, display, listingView, dialogs, std::move(portName)) {
    serialPort.onBytesReceived = [this](const std::uint8_t* data, std::uint16_t n) { OnBytesReceived(data, n); };
    serialPort.onLineLost = [this] { OnLineLost(); };
    watchdog.onTimer = [this] { OnWatchdogExpired(); };
}

DeviceWiring::~DeviceWiring() {
    // A chunk or an expiry that arrives while the members go away has nobody to serve it.
    serialPort.onBytesReceived = nullptr;
    serialPort.onLineLost = nullptr;
    watchdog.onTimer = nullptr;
}

}  // namespace brimsel
