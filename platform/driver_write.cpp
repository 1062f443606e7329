/*
 * Loops on the port's raw descriptor, bypassing QSerialPort's own buffer, until the bytes run out
 * or a write fails.
 */
#include "platform/driver_write.h"

#ifdef Q_OS_UNIX
#include <unistd.h>

#include <cerrno>
#endif

namespace brimsel {

std::size_t WriteToDriver(QSerialPort& port, const std::uint8_t* data, std::size_t count) {
#ifdef Q_OS_UNIX
    const int fd = port.handle();
    if (fd < 0) return 0;
    std::size_t taken = 0;
    while (taken < count) {
        // Of 10 bytes, if 6 go first, the next write offers 4 from data + 6.
        const ssize_t n = ::write(fd, data + taken, count - taken);
        if (n > 0) {
            taken += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Bytes taken before the failure still count, so the caller resends only the rest.
            break;
        }
    }
    return taken;
#else
    // Qt's overlapped writes on Windows already leave at once.
    (void)port;
    (void)data;
    (void)count;
    return 0;
#endif
}

}  // namespace brimsel
