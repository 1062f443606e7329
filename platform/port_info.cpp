/*
 * Turns what Qt reports about serial ports into port names to try, descriptions to show and a
 * single path for a USB selector. DescribePorts takes a snapshot of the system's ports, and
 * DescribePort and ResolveUsbSelector search whatever snapshot the caller passes, so their answers
 * are only as fresh as that list. No state is kept between calls. A setting should pass
 * IsUsbSelector before it reaches ResolveUsbSelector, which cuts off the prefix unchecked.
 */
#include "platform/port_info.h"

#include <QCollator>
#include <QSerialPortInfo>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace brimsel {
namespace {

constexpr int kFirstComPort = 1;
constexpr int kLastComPort = 9;

// Four digits at most keep the result within 16 bits, ffff being 65535. The whole text must be
// hex: "0x40" stops at the x and is rejected. On failure value is left untouched.
bool ParseHexId(const std::string& text, std::uint16_t& value) {
    if (text.empty() || text.size() > 4) return false;
    unsigned parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed, 16);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    value = static_cast<std::uint16_t>(parsed);
    return true;
}

std::string Hex4(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(value));
    return text;
}

}  // namespace

QStringList ProbeCandidates() {
    QStringList names;
    for (int n = kFirstComPort; n <= kLastComPort; ++n) names << QStringLiteral("COM%1").arg(n);
#ifdef Q_OS_LINUX
    // A technician's adapter is where the on-board names do not reach.
    QStringList adapters;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        const QString path = port.systemLocation();
        if (path.startsWith(QLatin1String("/dev/ttyUSB")) || path.startsWith(QLatin1String("/dev/ttyACM"))) {
            adapters << path;
        }
    }
    QCollator numeric;
    numeric.setNumericMode(true);
    // Numeric mode compares digit runs as numbers, so ttyUSB2 comes before ttyUSB10, where plain
    // text order would reverse them.
    std::sort(adapters.begin(), adapters.end(), numeric);
    names << adapters;
#endif
    return names;
}

std::vector<PortDescription> DescribePorts() {
    std::vector<PortDescription> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        PortDescription port;
        port.name = info.portName().toStdString();
        port.systemPath = info.systemLocation().toStdString();
        // Qt gives 0 for an id it does not have; the check keeps that 0 from being stored as a
        // reported one.
        if (info.hasVendorIdentifier()) port.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier()) port.productId = info.productIdentifier();
        port.serialNumber = info.serialNumber().toStdString();
        port.description = info.description().toStdString();
        port.manufacturer = info.manufacturer().toStdString();
        ports.push_back(std::move(port));
    }
    return ports;
}

// An unlisted name still yields a description, with the name doubling as its path, so callers need
// no not-found case.
PortDescription DescribePort(const std::string& name, const std::vector<PortDescription>& ports) {
    for (const PortDescription& port : ports)
        if (port.name == name || port.systemPath == name) return port;
    PortDescription bare;
    bare.name = name;
    bare.systemPath = name;
    return bare;
}

bool IsUsbSelector(const std::string& setting) { return setting.rfind("usb:", 0) == 0; }

std::optional<std::string> ResolveUsbSelector(const std::string& selector,
                                              const std::vector<PortDescription>& ports,
                                              std::string& error) {
    const std::string what = selector.substr(4);
    std::vector<const PortDescription*> found;
    const auto colon = what.find(':');
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    // Both halves must parse as hex: 0403:6001 selects by ids, while a text such as AB:XYZ is
    // compared whole as a serial number.
    const bool byIds = colon != std::string::npos && ParseHexId(what.substr(0, colon), vendor) &&
                       ParseHexId(what.substr(colon + 1), product);
    if (what.empty()) {
        error = "\"" + selector + "\" names no USB device: give usb:SERIAL or usb:VID:PID";
        return std::nullopt;
    }
    for (const PortDescription& port : ports) {
        const bool match = byIds ? port.vendorId == vendor && port.productId == product
                                 : !port.serialNumber.empty() && port.serialNumber == what;
        if (match) found.push_back(&port);
    }
    // Only a sole match is accepted; with several, the choice goes back to the user through error
    // rather than falling to list order.
    if (found.size() == 1) return found.front()->systemPath;
    if (found.empty()) {
        error = "no serial port with USB " + std::string(byIds ? "ids " : "serial number ") + what +
                " is present; `brimsel-cli ports` lists what the system reports";
        return std::nullopt;
    }
    error = std::to_string(found.size()) + " ports have USB ids " + Hex4(vendor) + ":" + Hex4(product) + " (";
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (i != 0) error += ", ";
        error += found[i]->systemPath;
        if (!found[i]->serialNumber.empty()) error += " serial " + found[i]->serialNumber;
    }
    error += "); select one by usb:SERIAL";
    return std::nullopt;
}

}  // namespace brimsel
