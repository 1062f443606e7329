#include "platform/wiring/port_by_name.h"

#include "platform/network/network_address.h"
#include "platform/ports/slow_line_cause.h"

namespace brimsel {

void PortByName::OpenPort() {
    if (active_->IsOpen()) throw PortError(PortFailure::AlreadyOpen);
    const bool network = IsNetworkPortName(serial_.PortName());
    active_ = network ? static_cast<ISerialPort*>(&network_) : &serial_;
    active_->OpenPort();
    // A delay on a port whose cause has no name is more often the machine's own load.
    floor_ = network || CauseOfSlowLine(serial_.PortName(), std::nullopt).kind == SlowLineCause::Kind::UsbAdapter
                 ? TurnaroundMeter::kFloor
                 : TurnaroundMeter::kSlow;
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
