/*
 * Resolves usb: selectors against a port list built in memory, so no device need be attached. A
 * selector matching one port must give its path; one matching none or several must give no path
 * and an error saying why.
 */
#include <gtest/gtest.h>

#include "platform/ports/port_info.h"

namespace brimsel {
namespace {

PortDescription Usb(const char* path, std::uint16_t vendor, std::uint16_t product, const char* serial) {
    PortDescription p;
    p.name = path;
    p.systemPath = path;
    p.vendorId = vendor;
    p.productId = product;
    p.serialNumber = serial;
    return p;
}

TEST(UsbSelector, FindsThePortByWhatItIs) {
    PortDescription onboard;
    onboard.name = "ttyS0";
    onboard.systemPath = "/dev/ttyS0";
    // The two ttyUSB ports share 0403:6001 and differ in serial number, so the ids alone cannot
    // pick one.
    const std::vector<PortDescription> ports = {
        onboard,
        Usb("/dev/ttyUSB0", 0x0403, 0x6001, "FT4Z1KQ"),
        Usb("/dev/ttyUSB1", 0x0403, 0x6001, "FT9A22B"),
        Usb("/dev/ttyACM0", 0x2341, 0x0043, "75833353"),
    };
    struct Case {
        const char* selector;
        const char* path;  // null: refused
        const char* says;
    };
    // Ids compare as hex numbers, so 43 finds product 0x0043; serial numbers compare with case, so
    // ft4z1kq does not find FT4Z1KQ.
    const Case cases[] = {
        {"usb:FT9A22B", "/dev/ttyUSB1", ""},
        {"usb:2341:0043", "/dev/ttyACM0", ""},
        {"usb:2341:43", "/dev/ttyACM0", ""},
        {"usb:75833353", "/dev/ttyACM0", ""},  // a serial number, not ids
        {"usb:0403:6001", nullptr, "2 ports have USB ids 0403:6001 (/dev/ttyUSB0 serial FT4Z1KQ, /dev/ttyUSB1 serial FT9A22B); select one by usb:SERIAL"},
        {"usb:ft4z1kq", nullptr, "no serial port with USB serial number ft4z1kq"},
        {"usb:1a86:7523", nullptr, "no serial port with USB ids 1a86:7523"},
        {"usb:", nullptr, "names no USB device"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto path = ResolveUsbSelector(c.selector, ports, error);
        if (c.path != nullptr) {
            EXPECT_EQ(path, std::optional<std::string>(c.path)) << c.selector;
        } else {
            EXPECT_FALSE(path) << c.selector;
            // A substring match: an empty says would pass with any message, so a refused row needs
            // its text.
            EXPECT_NE(error.find(c.says), std::string::npos) << c.selector << ": " << error;
        }
    }
    EXPECT_TRUE(IsUsbSelector("usb:X"));
    // The prefix counts at the start, not inside a path.
    EXPECT_FALSE(IsUsbSelector("/dev/usb:X"));
}

}  // namespace
}  // namespace brimsel
