// Opening and closing the port, and the watchdog that ends an operation when the device
// falls silent. The connection lasts while the device keeps sending; 20 seconds after the
// last received chunk everything queued is dropped.
#include "link/device_link.h"

namespace brimsel {

bool DeviceLink::ActivateComm() {
    if (!port_.PortOpen()) {
        port_.SetCommPort(portName_ ? portName_() : std::string());
        port_.SetParity(Parity::Odd);
        try {
            port_.OpenPort();
            display_.SetStatusText(link_text::kPortOpened);
            assembler_.Clear();
            port_.SetDtr(true);
        } catch (const std::exception&) {
            display_.SetStatusText(link_text::kCannotOpen);
            return false;
        }
    }
    RestartWatchdog();
    return true;
}

void DeviceLink::CloseLink() {
    if (port_.PortOpen()) port_.ClosePort();
    watchdog_.SetEnabled(false);
}

void DeviceLink::RestartWatchdog() {
    if (!port_.PortOpen()) return;
    watchdog_.SetEnabled(false);
    watchdog_.SetEnabled(true);
}

void DeviceLink::OnWatchdogExpired() {
    AbortQueue();
    display_.SetStatusText(link_text::kNoConnection);
    watchdog_.SetEnabled(false);
}

void DeviceLink::OnLineLost() {
    // Nothing to end when no operation holds the port.
    if (!port_.PortOpen() && queue_.empty()) return;
    OnWatchdogExpired();
}

}  // namespace brimsel
