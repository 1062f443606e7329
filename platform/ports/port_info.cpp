/*
 * Builds the list of port names a scan should try, and turns what Qt reports about the ports into
 * descriptions that a setting can be matched against. A USB setting is first recognised by
 * IsUsbSelector, then resolved by ResolveUsbSelector over a list such as DescribePorts returns.
 * The functions share no state: a lookup sees just the list it is given, not an adapter plugged in
 * after that list was taken.
 */
#include "platform/ports/port_info.h"

#include "platform/serial/serial_system.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <utility>
#include <charconv>
#include <cstdio>

namespace brimsel {
namespace {

constexpr int kFirstComPort = 1;
constexpr int kLastComPort = 9;

// At most four digits keep the result within 16 bits, so the cast loses nothing. Parsing must
// reach the end of the text: "04g1" stops at the g and is refused. value is written only on
// success.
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

// Port names in the order a person counts them: by the text before the trailing number,
// then by that number (COM2 before COM10). Qt's collator knows no numbers without ICU.
bool NaturalOrder(const QString& a, const QString& b) {
    const auto split = [](const QString& name) {
        qsizetype digits = name.size();
        while (digits > 0 && name[digits - 1].isDigit()) --digits;
        return std::pair(name.left(digits), name.mid(digits));
    };
    const auto [textA, numberA] = split(a);
    const auto [textB, numberB] = split(b);
    if (const int order = textA.compare(textB, Qt::CaseInsensitive); order != 0) return order < 0;
    // Zero padding to equal length makes a text comparison numeric without converting, so no long
    // run of digits can overflow: 2 against 10 becomes "02" against "10".
    const QString paddedA = QString(std::max(numberA.size(), numberB.size()) - numberA.size(), u'0') + numberA;
    const QString paddedB = QString(std::max(numberA.size(), numberB.size()) - numberB.size(), u'0') + numberB;
    if (paddedA != paddedB) return paddedA < paddedB;
    // Names that differ only in case or leading zeros, such as COM2 and COM02, still get a fixed
    // order.
    return a < b;
}

}  // namespace

QStringList ProbeCandidates() { return ProbeCandidates(HostSerialSystem().ReportedPorts()); }

// Reported COM12, COM3 and COM10 give COM1 to COM9, then COM10 and COM12: COM3 is already among
// the fixed names, which stay first and unsorted.
QStringList ProbeCandidates(QStringList reported) {
    QStringList names;
    for (int n = kFirstComPort; n <= kLastComPort; ++n) names << QStringLiteral("COM%1").arg(n);
    // A technician's USB adapter usually sits where the first nine names do not reach.
    reported.removeIf([&](const QString& name) { return names.contains(name, Qt::CaseInsensitive); });
    reported.removeDuplicates();
    std::sort(reported.begin(), reported.end(), NaturalOrder);
    return names + reported;
}

std::vector<PortDescription> DescribePorts() {
    std::vector<PortDescription> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        PortDescription port;
        port.name = info.portName().toStdString();
        port.systemPath = info.systemLocation().toStdString();
        if (info.hasVendorIdentifier()) port.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier()) port.productId = info.productIdentifier();
        port.serialNumber = info.serialNumber().toStdString();
        port.description = info.description().toStdString();
        port.manufacturer = info.manufacturer().toStdString();
        ports.push_back(std::move(port));
    }
    return ports;
}

// A name that matches no entry still gets a description, with the name serving as its path too.
PortDescription DescribePort(const std::string& name, const std::vector<PortDescription>& ports) {
    for (const PortDescription& port : ports)
        if (port.name == name || port.systemPath == name) return port;
    PortDescription bare;
    bare.name = name;
    bare.systemPath = name;
    return bare;
}

bool IsUsbSelector(const std::string& setting) { return setting.rfind("usb:", 0) == 0; }

// The selector must have passed IsUsbSelector, since substr(4) throws on text shorter than four
// characters. error is written only when no path is returned.
std::optional<std::string> ResolveUsbSelector(const std::string& selector,
                                              const std::vector<PortDescription>& ports,
                                              std::string& error) {
    const std::string what = selector.substr(4);
    std::vector<const PortDescription*> found;
    const auto colon = what.find(':');
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    // Both halves must be hex for a match by ids: "0403:6001" gives 0x0403 and 0x6001, while
    // "A:B:C" leaves "B:C" as the product, which fails, so the whole text is sought as a serial
    // number.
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
