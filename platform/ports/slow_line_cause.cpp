#include "platform/ports/slow_line_cause.h"

#include <QSerialPortInfo>
#include <QString>

#include "platform/network/network_address.h"
#include "platform/serial/port_names.h"
#include "platform/serial/serial_system.h"

namespace brimsel {

SlowLineCause CauseOfSlowLine(const std::string& portName, std::optional<std::chrono::microseconds> roundTrip) {
    SlowLineCause cause;
    if (IsNetworkPortName(portName)) {
        cause.kind = SlowLineCause::Kind::NetworkPort;
        cause.roundTrip = roundTrip;
        return cause;
    }
    const std::string path = SystemPortName(portName);
    const QSerialPortInfo info(QString::fromStdString(HostSerialSystem().CanonicalPortPath(path)));
    // The system knows a USB adapter by its vendor; a pseudo-terminal or an on-board UART
    // has none.
    if (info.hasVendorIdentifier()) {
        cause.kind = SlowLineCause::Kind::UsbAdapter;
        cause.latencyFile = HostSerialSystem().LatencyTimerFile(path);
    }
    return cause;
}

}  // namespace brimsel
