// The command queue's operations and the progress display they drive.
#include <cstring>

#include "device_link.h"

namespace brimsel {

DeviceLink::DeviceLink(ISerialPort& port, IWatchdogTimer& watchdog, ILinkDisplay& display,
                       std::function<std::string()> portName)
    : port_(port), watchdog_(watchdog), display_(display), portName_(std::move(portName)) {}

void DeviceLink::SetHandlers(ILinkHandlers* handlers) noexcept {
    handlers_ = handlers != nullptr ? handlers : &defaultHandlers_;
}

void DeviceLink::ShowQueueCounter() { display_.SetQueueCounter(CommandQueue_.size()); }

bool DeviceLink::QueueCommand(std::uint8_t code, const std::uint8_t* payload, std::uint8_t length) {
    // A command the device could not parse as a frame must never reach the line.
    if (length == 0 || length > kMaxSendLength) return false;
    TQueuedCommand& record = CommandQueue_.push_back();
    record.Code = code;
    record.Length = length;
    if (length > 1) std::memcpy(record.Payload, payload, length - 1u);
    ShowQueueCounter();
    return true;
}

void DeviceLink::SendHead() {
    if (CommandQueue_.empty()) return;
    std::uint8_t frame[kMaxSendFrame];
    const std::size_t size = BuildFrame(&CommandQueue_.head().Length, frame);
    port_.SendBytes(frame, static_cast<std::uint16_t>(size));
}

void DeviceLink::CompleteHead() {
    CommandQueue_.pop_front();
    if (CommandQueue_.empty()) {
        display_.SetStatusText(link_text::kDone);
        CloseLink();
    }
    display_.SetProgressPosition(CommandQueue_.size());
    ShowQueueCounter();
}

void DeviceLink::AbortQueue() {
    CommandQueue_.clear();
    display_.SetProgressPosition(0);
    ShowQueueCounter();
    CloseLink();
}

void DeviceLink::ResetProgress() {
    display_.SetProgressMax(CommandQueue_.size());
    display_.SetProgressPosition(CommandQueue_.size());
}

void DeviceLink::ShowQueueLength() {
    ResetProgress();
    ShowQueueCounter();
}

}  // namespace brimsel
