/*
 * Checks how a typed port name becomes the name the system opens, under Unix and Windows rules.
 * One table holds the typed text, the naming and the expected result, and a single loop runs each
 * row through SystemPortName, so a new case needs only a new row.
 */
#include "platform/serial/port_names.h"

#include <gtest/gtest.h>

namespace brimsel {
namespace {

struct NameCase {
    const char* typed;
    PortNaming naming;
    const char* expected;
};

TEST(SystemPortName, MapsTypedNamesToDevices) {
    // On Unix the number drops by one, so COM10 gives ttyS9. COM0, COM01 and COM9999999 fall
    // outside that rule and just gain the /dev/ prefix, while blank input stays empty instead of
    // becoming "/dev/".
    const NameCase cases[] = {
        {"COM1", PortNaming::Unix, "/dev/ttyS0"},
        {"COM2", PortNaming::Unix, "/dev/ttyS1"},
        {"COM10", PortNaming::Unix, "/dev/ttyS9"},
        {"com3", PortNaming::Unix, "/dev/ttyS2"},
        {"COM0", PortNaming::Unix, "/dev/COM0"},
        {"COM01", PortNaming::Unix, "/dev/COM01"},
        {"COM", PortNaming::Unix, "/dev/COM"},
        {"COM1x", PortNaming::Unix, "/dev/COM1x"},
        {"COM9999999", PortNaming::Unix, "/dev/COM9999999"},
        {"/dev/ttyUSB0", PortNaming::Unix, "/dev/ttyUSB0"},
        {"/dev/pts/7", PortNaming::Unix, "/dev/pts/7"},
        {"/tmp/COM1", PortNaming::Unix, "/tmp/COM1"},
        {"./link-to-pty", PortNaming::Unix, "./link-to-pty"},
        {"../link-to-pty", PortNaming::Unix, "../link-to-pty"},
        {"ttyUSB0", PortNaming::Unix, "/dev/ttyUSB0"},
        {"", PortNaming::Unix, ""},
        {"COM1", PortNaming::Windows, "COM1"},
        {"COM10", PortNaming::Windows, "COM10"},
        {"\\\\.\\COM12", PortNaming::Windows, "\\\\.\\COM12"},
        {"", PortNaming::Windows, ""},
        // Blanks a technician typed or pasted around the name.
        {"COM3 ", PortNaming::Windows, "COM3"},
        {"\tCOM12\r\n", PortNaming::Windows, "COM12"},
        {" COM3 ", PortNaming::Unix, "/dev/ttyS2"},
        {"/dev/ttyUSB0 ", PortNaming::Unix, "/dev/ttyUSB0"},
        {" ttyUSB0", PortNaming::Unix, "/dev/ttyUSB0"},
        {"   ", PortNaming::Windows, ""},
        {"   ", PortNaming::Unix, ""},
    };
    for (const NameCase& c : cases) {
        // Names the row in a failure message, since all rows share one assertion.
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"" +
                     (c.naming == PortNaming::Unix ? " on Unix" : " on Windows"));
        // EXPECT rather than ASSERT, so one wrong row doesn't hide the rows after it.
        EXPECT_EQ(SystemPortName(c.typed, c.naming), c.expected);
    }
}

}  // namespace
}  // namespace brimsel
