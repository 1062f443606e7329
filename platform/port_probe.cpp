#include "platform/port_probe.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <QString>
#else
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/sysmacros.h>
#endif
#include <unistd.h>
#endif

namespace brimsel {

#ifdef _WIN32

PortProbe ProbeWithoutOpening(const std::string& systemPath) {
    return systemPath.empty() ? PortProbe::Unreachable : PortProbe::MaybeSerial;
}

PortProbe ProbeByOpening(const std::string& systemPath) {
    if (systemPath.empty()) return PortProbe::Unreachable;
    // The same device namespace QSerialPort opens; COM10 and up only exist there.
    QString path = QString::fromStdString(systemPath);
    if (!path.startsWith(QLatin1String("\\\\.\\"))) path.prepend(QLatin1String("\\\\.\\"));
    const std::wstring wide = path.toStdWString();
    HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return PortProbe::Unreachable;
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    const bool serial = ::GetFileType(handle) == FILE_TYPE_CHAR && ::GetCommState(handle, &dcb);
    ::CloseHandle(handle);
    return serial ? PortProbe::Serial : PortProbe::NotSerial;
}

bool DeviceVanished(QSerialPort& port, QSerialPort::SerialPortError error) {
    (void)port;
    return error == QSerialPort::ResourceError;
}

bool IsPseudoTerminal(QSerialPort& port) {
    (void)port;
    return false;
}

#else

PortProbe ProbeWithoutOpening(const std::string& systemPath) {
    if (systemPath.empty()) return PortProbe::Unreachable;
    struct stat info {};
    // stat, not lstat: a symlink to a port (udev's /dev/serial/by-id names) is a port.
    if (::stat(systemPath.c_str(), &info) != 0) return PortProbe::Unreachable;
    return S_ISCHR(info.st_mode) ? PortProbe::MaybeSerial : PortProbe::NotSerial;
}

PortProbe ProbeByOpening(const std::string& systemPath) {
    const PortProbe byType = ProbeWithoutOpening(systemPath);
    if (byType != PortProbe::MaybeSerial) return byType;
    // O_NONBLOCK so that a modem port without carrier does not hang the UI thread.
    const int fd = ::open(systemPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENODEV || errno == ENXIO) return PortProbe::Unreachable;
        // QSerialPort got further than this open and set TIOCEXCL before failing; the
        // flag outlives its descriptor while anyone else holds the terminal. It is a
        // device that opened, so no worse than "maybe a serial port".
        return PortProbe::MaybeSerial;
    }
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal ? PortProbe::Serial : PortProbe::NotSerial;
}

bool DeviceVanished(QSerialPort& port, QSerialPort::SerialPortError error) {
    if (error != QSerialPort::ReadError && error != QSerialPort::WriteError &&
        error != QSerialPort::ResourceError) {
        return false;
    }
    pollfd line{};
    line.fd = port.handle();
    line.events = POLLIN | POLLOUT;
    if (line.fd < 0 || ::poll(&line, 1, 0) < 0) return false;
    return (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool IsPseudoTerminal(QSerialPort& port) {
    struct stat info {};
    if (port.handle() < 0 || ::fstat(port.handle(), &info) != 0 || !S_ISCHR(info.st_mode)) return false;
#ifdef __linux__
    // Unix98 pseudo-terminal slaves have majors 136 to 143.
    const unsigned kind = major(info.st_rdev);
    return kind >= 136 && kind <= 143;
#else
    return false;
#endif
}

#endif

}  // namespace brimsel
