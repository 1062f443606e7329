// The device's bytes, as the serial adapter hands them over, become frames for the
// dispatcher. Only a valid frame counts as a sign of life for the watchdog.
#include "link/device_link.h"

namespace brimsel {

void DeviceLink::OnBytesReceived(const std::uint8_t* buffer, std::size_t bufferLength,
                                    Clock::time_point now) {
    chunkTime_ = now;
    bool framesSeen = false;
    // A chunk larger than the free room goes in pieces, each parsed before the next.
    while (bufferLength > 0) {
        const std::size_t taken = assembler_.Append(buffer, bufferLength);
        buffer += taken;
        bufferLength -= taken;
        for (auto body = assembler_.Next(); !body.empty(); body = assembler_.Next()) {
            framesSeen = true;
            DispatchFrame(body);
        }
    }
    // A line at the wrong rate delivers a steady stream of bytes that never form a frame.
    if (framesSeen) RestartWatchdog();
}

}  // namespace brimsel
