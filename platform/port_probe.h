#pragma once
// Telling "no such port" from "that is not a serial port", and the other questions the
// serial adapter asks the system, as plain functions of the host's SerialSystem (see
// serial_system.h for what each answers).
#include <QSerialPort>

#include <string>

#include "platform/serial_system.h"

namespace brimsel {

PortProbe ProbeWithoutOpening(const std::string& systemPath);
PortProbe ProbeByOpening(const std::string& systemPath);
bool DeviceVanished(QSerialPort& port, QSerialPort::SerialPortError error);
bool IsPseudoTerminal(QSerialPort& port);

}  // namespace brimsel
