// Linux: ports are character devices under /dev; the line itself tells a hang-up.
#include "platform/serial/serial_system.h"

#include <QCollator>
#include <QSerialPortInfo>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace brimsel {
namespace {

bool InGroup(gid_t gid) {
    if (::getegid() == gid) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

class LinuxSerialSystem final : public SerialSystem {
public:
    PortProbe ProbeWithoutOpening(const std::string& systemPath) const override {
        if (systemPath.empty()) return PortProbe::Unreachable;
        struct stat info {};
        // stat, not lstat: a symlink to a port (udev's /dev/serial/by-id names) is a port.
        if (::stat(systemPath.c_str(), &info) != 0) return PortProbe::Unreachable;
        return S_ISCHR(info.st_mode) ? PortProbe::MaybeSerial : PortProbe::NotSerial;
    }

    PortProbe ProbeByOpening(const std::string& systemPath) const override {
        const PortProbe byType = ProbeWithoutOpening(systemPath);
        if (byType != PortProbe::MaybeSerial) return byType;
        // O_NONBLOCK so that a modem port without carrier does not hang the caller.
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

    // Asked with the effective ids, as open() checks; root is never denied. The group
    // named is the device's own when its members may read and write it (dialout for the
    // serial ports on Debian) and the user is not among them.
    bool AccessDenied(const std::string& systemPath, std::string& group) const override {
        group.clear();
        if (::faccessat(AT_FDCWD, systemPath.c_str(), R_OK | W_OK, AT_EACCESS) == 0 || errno != EACCES) {
            return false;
        }
        struct stat info {};
        if (::stat(systemPath.c_str(), &info) != 0) return true;
        if ((info.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP) || InGroup(info.st_gid)) return true;
        const struct group* entry = ::getgrgid(info.st_gid);
        group = entry != nullptr ? entry->gr_name : std::to_string(info.st_gid);
        return true;
    }

    // Qt files a full output queue (EAGAIN) under the same ResourceError as a pulled
    // adapter, so the answer comes from the line itself: a hung-up terminal polls with
    // POLLHUP or POLLERR.
    bool DeviceVanished(QSerialPort& port, QSerialPort::SerialPortError error) const override {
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

    bool IsPseudoTerminal(QSerialPort& port) const override {
        struct stat info {};
        if (port.handle() < 0 || ::fstat(port.handle(), &info) != 0 || !S_ISCHR(info.st_mode)) return false;
        // Unix98 pseudo-terminal slaves have majors 136 to 143.
        const unsigned kind = major(info.st_rdev);
        return kind >= 136 && kind <= 143;
    }

    void RequestLowLatency(QSerialPort& port) const override {
        const int fd = port.handle();
        if (fd < 0) return;
        serial_struct info{};
        if (::ioctl(fd, TIOCGSERIAL, &info) != 0) return;
        if (info.flags & ASYNC_LOW_LATENCY) return;
        info.flags |= ASYNC_LOW_LATENCY;
        // Changing only this flag needs no privilege; other failures leave the port usable.
        (void)::ioctl(fd, TIOCSSERIAL, &info);
    }

    std::string CanonicalPortPath(const std::string& systemPath) const override {
        std::error_code error;
        const auto canonical = std::filesystem::canonical(systemPath, error);
        return error ? systemPath : canonical.string();
    }

    // The USB serial drivers name the timer after the tty the port's path leads to; the
    // low-latency mode asked for above sets it to 1 ms where the driver honours it.
    std::string LatencyTimerFile(const std::string& systemPath) const override {
        // Only adapters whose driver has the timer (ftdi_sio) have the file; a name made up
        // for any other port would send the technician to a file that is not there.
        const std::string tty = std::filesystem::path(CanonicalPortPath(systemPath)).filename().string();
        const std::string file = "/sys/bus/usb-serial/devices/" + tty + "/latency_timer";
        std::error_code error;
        return std::filesystem::exists(file, error) ? file : std::string();
    }

    // The USB and ACM adapters, by path: the on-board /dev/ttyS ports are reached as
    // COM1 to COM9, and the many /dev/ttyS the kernel makes up whether or not a UART is
    // there would only fill the list.
    QStringList ReportedPorts() const override {
        QStringList adapters;
        for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
            const QString path = port.systemLocation();
            if (path.startsWith(QLatin1String("/dev/ttyUSB")) || path.startsWith(QLatin1String("/dev/ttyACM"))) {
                adapters << path;
            }
        }
        return adapters;
    }
};

}  // namespace

const SerialSystem& HostSerialSystem() {
    static const LinuxSerialSystem system;
    return system;
}

}  // namespace brimsel
