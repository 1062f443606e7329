// The command queue's operations and the progress display they drive.
#include <cstring>

#include "link/device_link.h"

namespace brimsel {

// Keeps references to the port, watchdog and display, so all three must outlive the link.
DeviceLink::DeviceLink(ISerialPort& port, IWatchdogTimer& watchdog, ILinkDisplay& display,
                       std::function<std::string()> portName)
    : port_(port), watchdog_(watchdog), display_(display), portName_(std::move(portName)) {}

void DeviceLink::SetHandlers(ILinkHandlers* handlers) noexcept {
    // Null puts the default handlers back, so this call cannot leave handlers_ null.
    handlers_ = handlers != nullptr ? handlers : &defaultHandlers_;
}

void DeviceLink::ShowQueueCounter() { display_.SetQueueCounter(queue_.size()); }

bool DeviceLink::QueueCommand(std::uint8_t code, const std::uint8_t* payload, std::uint8_t length) {
    // A command the device could not parse as a frame must never reach the line.
    if (length == 0 || length > kMaxSendLength) return false;
    QueuedCommand& record = queue_.push_back();
    record.code = code;
    record.length = length;
    // `length` counts the code byte too: 250 means 249 payload bytes, and at 1 `payload` is not
    // read and may be null.
    if (length > 1) std::memcpy(record.payload, payload, length - 1u);
    ShowQueueCounter();
    return true;
}

void DeviceLink::SendHead() {
    if (queue_.empty()) return;
    std::uint8_t frame[kMaxSendFrame];
    // The record itself serves as the frame body, so length, code and payload must lie side by
    // side in that order. The head stays queued, so a second call sends the same command again.
    const std::size_t size = BuildFrame(&queue_.head().length, frame);
    port_.SendBytes(frame, static_cast<std::uint16_t>(size));
    ++sendCount_;
    const std::int64_t rate = port_.BaudRate() > 0 ? port_.BaudRate() : 1;
    headSent_ = true;
    // Counted from the last chunk's time, which HeadInFlight compares with. At 1000000 baud a
    // 10-byte frame gets 10 * kBitsPerByte microseconds.
    headSentAt_ = chunkTime_;
    headLineTime_ = std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(static_cast<std::int64_t>(size) * kBitsPerByte * 1'000'000'000 / rate));
}

bool DeviceLink::HeadInFlight() const noexcept {
    return headSent_ && chunkTime_ < headSentAt_ + headLineTime_;
}

void DeviceLink::CompleteHead() {
    queue_.pop_front();
    headSent_ = false;
    if (queue_.empty()) {
        // Shown before it is cleared, because the display receives a view of this text.
        display_.SetStatusText(completionText_.empty() ? std::string_view(link_text::kDone) : completionText_);
        completionText_.clear();
        CloseLink();
    }
    display_.SetProgressPosition(queue_.size());
    ShowQueueCounter();
}

void DeviceLink::AbortQueue() {
    queue_.clear();
    headSent_ = false;
    completionText_.clear();
    display_.SetProgressPosition(0);
    ShowQueueCounter();
    CloseLink();
}

void DeviceLink::ResetProgress() {
    // Maximum and position start equal, so the bar begins full and shrinks: with 10 commands
    // queued, the first CompleteHead moves it to 9.
    display_.SetProgressMax(queue_.size());
    display_.SetProgressPosition(queue_.size());
}

void DeviceLink::ShowQueueLength() {
    ResetProgress();
    ShowQueueCounter();
}

}  // namespace brimsel
