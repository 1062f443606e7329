#pragma once
// Serial ports by what they are: the candidates the settings dialog probes, what the
// system reports of each (USB vendor and product id, serial number, description), and
// finding a port by its USB identity ("usb:SERIAL", "usb:VID:PID") so a script need not
// know the COM number the adapter got on this machine.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QStringList>

namespace brimsel {

struct PortDescription {
    std::string name;          // as the system names it: COM3, ttyUSB0
    std::string systemPath;    // what opens it: COM3, /dev/ttyUSB0
    std::optional<std::uint16_t> vendorId;
    std::optional<std::uint16_t> productId;
    std::string serialNumber;  // empty when unknown
    std::string description;
    std::string manufacturer;
};

// The names the settings dialog tries: COM1 to COM9, then the other serial adapters the
// system reports, in natural order (COM2 before COM10).
QStringList ProbeCandidates();
// The same for the adapters `reported` names.
QStringList ProbeCandidates(QStringList reported);

// What the system reports of every serial port it knows.
std::vector<PortDescription> DescribePorts();

// The description of `name` (a probe candidate or a system path) among `ports`: matched by
// name or by path; a bare description with only the name when the system has none.
PortDescription DescribePort(const std::string& name, const std::vector<PortDescription>& ports);

// True for a port setting of the form usb:...
bool IsUsbSelector(const std::string& setting);

// The system path of the one port that `selector` ("usb:SERIAL" or "usb:VID:PID", hex ids,
// any letter case) names among `ports`; nothing and `error` set when none or several do.
std::optional<std::string> ResolveUsbSelector(const std::string& selector,
                                              const std::vector<PortDescription>& ports,
                                              std::string& error);

}  // namespace brimsel
