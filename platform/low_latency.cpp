/*
 * Forwards the request to the host's serial system and returns nothing.
 */
#include "platform/low_latency.h"

#include "platform/serial_system.h"

namespace brimsel {

void RequestLowLatency(QSerialPort& port) { HostSerialSystem().RequestLowLatency(port); }

}  // namespace brimsel
