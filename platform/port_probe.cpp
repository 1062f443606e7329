/*
 * Forwards each question unchanged to the one SerialSystem that HostSerialSystem() returns, so
 * callers need no object of their own and no state is kept here.
 */
#include "platform/port_probe.h"

namespace brimsel {

PortProbe ProbeWithoutOpening(const std::string& systemPath) {
    return HostSerialSystem().ProbeWithoutOpening(systemPath);
}

PortProbe ProbeByOpening(const std::string& systemPath) { return HostSerialSystem().ProbeByOpening(systemPath); }

bool DeviceVanished(QSerialPort& port, QSerialPort::SerialPortError error) {
    return HostSerialSystem().DeviceVanished(port, error);
}

bool IsPseudoTerminal(QSerialPort& port) { return HostSerialSystem().IsPseudoTerminal(port); }

}  // namespace brimsel
