#include "platform/low_latency.h"

#ifdef __linux__
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace brimsel {

void RequestLowLatency(QSerialPort& port) {
#ifdef __linux__
    const int fd = port.handle();
    if (fd < 0) return;
    serial_struct info{};
    if (::ioctl(fd, TIOCGSERIAL, &info) != 0) return;
    if (info.flags & ASYNC_LOW_LATENCY) return;
    info.flags |= ASYNC_LOW_LATENCY;
    // Changing only this flag needs no privilege; other failures leave the port usable.
    (void)::ioctl(fd, TIOCSSERIAL, &info);
#else
    (void)port;
#endif
}

}  // namespace brimsel
