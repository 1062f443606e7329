#pragma once
// What the serial adapter asks of the operating system beyond what QSerialPort offers:
// telling a missing port from one that is no serial port, noticing a device that went
// away, asking the driver for low latency, and the list of ports the system knows. Each
// system has one implementation in a file of its own (serial_system_linux.cpp,
// serial_system_windows.cpp); CMake compiles the one for the system being built for.
#include <QSerialPort>
#include <QStringList>

#include <string>

namespace brimsel {

enum class PortProbe {
    Unreachable,  // absent, in use or no access
    NotSerial,    // exists but cannot be a serial port
    MaybeSerial,  // worth trying; only opening it tells more
    Serial,       // a terminal device that opened
};

class SerialSystem {
public:
    virtual ~SerialSystem() = default;

    // Looks at the path without opening it. Where the system can tell (Linux), a regular
    // file, a directory or a pipe is NotSerial before any lock file is made or any open is
    // tried; where it cannot (Windows), anything named is MaybeSerial.
    virtual PortProbe ProbeWithoutOpening(const std::string& systemPath) const = 0;

    // Opens the device for a moment and asks the driver whether it is a serial line. Only
    // used after QSerialPort failed, to choose the message; never on the success path,
    // where an extra open would wiggle the modem lines of a real port.
    virtual PortProbe ProbeByOpening(const std::string& systemPath) const = 0;

    // Whether the user lacks the right to open the device for reading and writing (as
    // against another program holding it). Where denied, `group` is set to a group whose
    // members may open it and the user is not in, or left empty when joining none would
    // help. Only used after QSerialPort failed. Windows has no such groups: never denied.
    virtual bool AccessDenied(const std::string& systemPath, std::string& group) const = 0;

    // Whether an error QSerialPort reported on an open port means the device is gone.
    virtual bool DeviceVanished(QSerialPort& port, QSerialPort::SerialPortError error) const = 0;

    // Whether the open port is a pseudo-terminal (the simulated device), which has no
    // parity bit to set.
    virtual bool IsPseudoTerminal(QSerialPort& port) const = 0;

    // Asks the driver of the open port to hand over each received byte at once instead of
    // batching. Refusals are ignored: the port works all the same, only slower to answer.
    virtual void RequestLowLatency(QSerialPort& port) const = 0;

    // The one name of the device a port path names, whatever spelling reached it: Linux
    // follows links (udev's /dev/serial/by-id names) to the device node; Windows drops the
    // \\.\ prefix and the letter case of COMn. Two paths with the same canonical name are
    // the same port. A path that names nothing is returned as it is.
    virtual std::string CanonicalPortPath(const std::string& systemPath) const = 0;

    // The file in which the system keeps the latency timer of the adapter behind the port,
    // for the advice when that adapter holds the device's bytes back; empty where there is
    // none: the timer is a setting of the driver's only (Windows: Device Manager), or the
    // port's driver has no such file (Linux: every driver but ftdi_sio, and every port that
    // is no USB adapter).
    virtual std::string LatencyTimerFile(const std::string& systemPath) const = 0;

    // The serial adapters the system reports now, by the names an operator types (COM12 on
    // Windows, /dev/ttyUSB0 on Linux), in no particular order. On-board ports the operator
    // reaches as COM1 to COM9 need not be among them.
    virtual QStringList ReportedPorts() const = 0;
};

// The implementation for the system the program was built for.
const SerialSystem& HostSerialSystem();

}  // namespace brimsel
