#pragma once
// Telling "no such port" from "that is not a serial port". QSerialPort reports a device
// that is no terminal (/dev/null, a regular file) with the same error code as a port that
// refuses the line settings, so the component asks the system itself.
#include <QSerialPort>

#include <string>

namespace brimsel {

enum class PortProbe {
    Unreachable,  // absent, in use or no access
    NotSerial,    // exists but cannot be a serial port
    MaybeSerial,  // worth trying; only opening it tells more
    Serial,       // a terminal device that opened
};

// Looks at the path without opening it: a regular file, a directory or a pipe is
// NotSerial before any lock file is made or any open is tried. Windows cannot tell
// without opening and always answers MaybeSerial.
PortProbe ProbeWithoutOpening(const std::string& systemPath);

// Opens the device for a moment and asks the driver whether it is a serial line
// (isatty on Unix, GetCommState on Windows). Only used after QSerialPort failed, to
// choose the message; never on the success path, where an extra open would wiggle the
// modem lines of a real port. A device that exists but will not open again answers
// MaybeSerial on Unix.
PortProbe ProbeByOpening(const std::string& systemPath);

// Whether an error QSerialPort reported on an open port means the device is gone. Qt
// files a full output queue (EAGAIN) under the same ResourceError as a pulled adapter,
// so on Unix the answer comes from the line itself: a hung-up terminal polls with
// POLLHUP or POLLERR. On Windows Qt reports a removed device as ResourceError.
bool DeviceVanished(QSerialPort& port, QSerialPort::SerialPortError error);

// Whether the open port is a pseudo-terminal (the simulated device). A pseudo-terminal has
// no parity bit: Linux drops PARENB and may refuse a change that only touches parity.
bool IsPseudoTerminal(QSerialPort& port);

}  // namespace brimsel
