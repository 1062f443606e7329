// Windows: ports are devices in the \\.\ namespace (COM10 and up exist only there); the
// driver keeps the latency setting and reports a removed device itself.
#include "platform/serial/serial_system.h"

#include <QSerialPortInfo>
#include <QString>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace brimsel {
namespace {

class WindowsSerialSystem final : public SerialSystem {
public:
    // Windows cannot tell without opening.
    PortProbe ProbeWithoutOpening(const std::string& systemPath) const override {
        return systemPath.empty() ? PortProbe::Unreachable : PortProbe::MaybeSerial;
    }

    PortProbe ProbeByOpening(const std::string& systemPath) const override {
        if (systemPath.empty()) return PortProbe::Unreachable;
        // The same device namespace QSerialPort opens.
        QString path = QString::fromStdString(systemPath);
        if (!path.startsWith(QLatin1String("\\\\.\\"))) path.prepend(QLatin1String("\\\\.\\"));
        const std::wstring wide = path.toStdWString();
        HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                      nullptr);
        if (handle == INVALID_HANDLE_VALUE) return PortProbe::Unreachable;
        DCB dcb{};
        dcb.DCBlength = sizeof(dcb);
        const bool serial = ::GetFileType(handle) == FILE_TYPE_CHAR && ::GetCommState(handle, &dcb);
        ::CloseHandle(handle);
        return serial ? PortProbe::Serial : PortProbe::NotSerial;
    }

    // Qt reports a removed device as ResourceError, and nothing else under that name.
    // A refused handle on Windows means another program holds the port; no group of
    // users decides who may open it.
    bool AccessDenied(const std::string&, std::string&) const override { return false; }

    bool DeviceVanished(QSerialPort&, QSerialPort::SerialPortError error) const override {
        return error == QSerialPort::ResourceError;
    }

    bool IsPseudoTerminal(QSerialPort&) const override { return false; }

    // The latency timer is a setting of the adapter's driver (Device Manager), not of an
    // opening; docs/INSTALLING.md tells the technician where.
    void RequestLowLatency(QSerialPort&) const override {}

    std::string LatencyTimerFile(const std::string&) const override { return {}; }

    std::string CanonicalPortPath(const std::string& systemPath) const override {
        QString path = QString::fromStdString(systemPath);
        if (path.startsWith(QLatin1String("\\\\.\\"))) path.remove(0, 4);
        return path.toUpper().toStdString();
    }

    // Every port the system has, by its COM name: USB adapters usually get COM10 and up.
    QStringList ReportedPorts() const override {
        QStringList names;
        for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) names << port.portName();
        return names;
    }
};

}  // namespace

const SerialSystem& HostSerialSystem() {
    static const WindowsSerialSystem system;
    return system;
}

}  // namespace brimsel
