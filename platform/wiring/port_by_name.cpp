#include "platform/wiring/port_by_name.h"

#include "platform/network/network_address.h"

namespace brimsel {

void PortByName::OpenPort() {
    if (active_->IsOpen()) throw PortError(PortFailure::AlreadyOpen);
    active_ = IsNetworkPortName(serial_.PortName()) ? static_cast<ISerialPort*>(&network_) : &serial_;
    active_->OpenPort();
}

// Both kinds keep the settings, so the one chosen at the next opening has them.
void PortByName::SetBaudRate(std::int32_t rate) {
    serial_.SetBaudRate(rate);
    network_.SetBaudRate(rate);
}

void PortByName::SetParity(Parity parity) {
    serial_.SetParity(parity);
    network_.SetParity(parity);
}

void PortByName::SetPortName(const std::string& name) {
    serial_.SetPortName(name);
    network_.SetPortName(name);
}

}  // namespace brimsel
