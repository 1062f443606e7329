#pragma once
#include <QSerialPort>

namespace brimsel {

// Asks the driver to hand over each received byte at once instead of batching. A USB
// adapter otherwise holds short answers for its latency timer (16 ms on FTDI), which
// dominates the turnaround of the device's small frames. Refusals are ignored: a
// pseudo-terminal or an on-board UART without the option works all the same, only
// slower to answer. The host's SerialSystem does it; on Windows the setting belongs to
// the adapter's driver and nothing is asked.
void RequestLowLatency(QSerialPort& port);

}  // namespace brimsel
