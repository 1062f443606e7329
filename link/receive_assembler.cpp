// Assembles received chunks into frames. Bytes wait in one fixed buffer; a frame is
// dispatched as a view into it and consumed whole, so sync bytes inside a payload are
// never taken for the start of a frame.
#include <algorithm>
#include <cstring>

#include "device_link.h"

namespace brimsel {

void DeviceLink::Comm321ReceiveData(const std::uint8_t* buffer, std::size_t bufferLength,
                                    Clock::time_point now) {
    chunkTime_ = now;
    framesSeen_ = false;
    // Between chunks at most one incomplete frame (260 bytes) is held, so any chunk fits
    // after at most one parse; a chunk larger than the free room goes in pieces.
    while (bufferLength > 0) {
        const std::size_t room = kReceiveBufferSize - static_cast<std::size_t>(FillLevel_);
        const std::size_t piece = std::min(room, bufferLength);
        std::memcpy(ReceiveBuffer_.data() + FillLevel_, buffer, piece);
        FillLevel_ += static_cast<std::int32_t>(piece);
        buffer += piece;
        bufferLength -= piece;
        ParseReceived();
    }
    // Only a frame proves the device is there: a line at the wrong rate delivers a steady
    // stream of bytes that never form one.
    if (framesSeen_) RestartWatchdog();
}

void DeviceLink::ParseReceived() {
    std::uint8_t* const data = ReceiveBuffer_.data();
    while (FillLevel_ - ScanPos_ >= static_cast<std::int32_t>(kMinFrameScan)) {
        const std::uint8_t* frame = data + ScanPos_;
        if (frame[0] != SyncWord[0]) {
            // Skip noise in one step, stopping where the byte-wise scan would stop too:
            // the last six bytes stay for the next chunk.
            const std::int32_t stop = FillLevel_ - static_cast<std::int32_t>(kMinFrameScan) + 1;
            const void* next = std::memchr(frame + 1, SyncWord[0],
                                           static_cast<std::size_t>(stop - ScanPos_ - 1));
            ScanPos_ = next != nullptr
                           ? static_cast<std::int32_t>(static_cast<const std::uint8_t*>(next) - data)
                           : stop;
            continue;
        }
        if (std::memcmp(frame + 1, SyncWord + 1, sizeof SyncWord - 1) != 0) {
            ++ScanPos_;
            continue;
        }
        const std::int32_t frameLength = static_cast<std::int32_t>(frame[4]) + 6;
        if (FillLevel_ - ScanPos_ < frameLength) break;
        if (!FrameIsValid(frame)) {
            ++ScanPos_;
            continue;
        }
        framesSeen_ = true;
        DispatchFrame(frame + 4);
        ScanPos_ += frameLength;
        CompactReceiveBuffer();
    }
    CompactReceiveBuffer();
}

void DeviceLink::CompactReceiveBuffer() noexcept {
    if (ScanPos_ == 0) return;
    std::memmove(ReceiveBuffer_.data(), ReceiveBuffer_.data() + ScanPos_,
                 static_cast<std::size_t>(FillLevel_ - ScanPos_));
    FillLevel_ -= ScanPos_;
    ScanPos_ = 0;
}

}  // namespace brimsel
