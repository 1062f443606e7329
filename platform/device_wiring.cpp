/*
 * Connects the serial port and the watchdog timer to the link session. Each event goes to the link
 * through Guarded, then AfterEvent runs. LinePort sits between link and port: it remembers the
 * bytes of the last command sent and refuses new ones once stopping is set. That lets a stop wait
 * for the command already on the line before the rest of the queue is dropped.
 */
#include "platform/device_wiring.h"

#include <exception>

#include "link/wire_frame.h"

namespace brimsel {

void DeviceWiring::LinePort::OpenPort() {
    try {
        comm.OpenPort();
        lastOpenError.clear();
    } catch (const std::exception& error) {
        // Kept because DeviceLink::ActivateComm catches the exception and shows only a general
        // text.
        lastOpenError = error.what();
        throw;
    }
}

bool DeviceWiring::LinePort::SendBytes(const std::uint8_t* data, std::uint16_t count) {
    if (stopping) return false;
    onLine.assign(data, data + count);
    if (tap) tap(Direction::Sent, data, count);
    return comm.SendBytes(data, count);
}

DeviceWiring::DeviceWiring(ILinkDisplay& display, IListingView& listingView, IDialogs& dialogs,
                           std::function<std::string()> portName)
    : dialogs_(dialogs), session_(line_, watchdog_, display, listingView, std::move(portName)) {
    watchdog_.SetInterval(kWatchdogIntervalMs);
    watchdog_.SetEnabled(false);
    // The callbacks hold `this`, so the object must stay where it is until the destructor detaches
    // them.
    comm_.OnReceiveData = [this](const std::uint8_t* data, std::uint16_t n) { Received(data, n); };
    watchdog_.OnTimer = [this] { Expired(); };
    comm_.OnLineLost = [this] {
        line_.onLine.clear();
        Guarded([&] { session_.link.OnLineLost(); });
        if (AfterEvent) AfterEvent();
    };
}

DeviceWiring::~DeviceWiring() {
    // A chunk or an expiry that arrives while the members go away has nobody to serve it.
    comm_.OnReceiveData = nullptr;
    comm_.OnLineLost = nullptr;
    watchdog_.OnTimer = nullptr;
}

template <class Handler>
void DeviceWiring::Guarded(Handler&& handler) {
    // What a handler lets through reaches the operator's error report, as from any event.
    try {
        // Since the exception ends here, the caller's later steps, such as Settle and AfterEvent,
        // still run.
        handler();
    } catch (const std::exception& error) {
        dialogs_.ShowError(error.what());
    }
}

bool DeviceWiring::CommandOnLine() const {
    if (line_.onLine.empty() || !line_.PortOpen()) return false;
    const CommandQueue& queue = session_.link.Queue();
    if (queue.empty()) return false;
    // The command sent is still the head until its answer removes it.
    const QueuedCommand& head = queue.head();
    std::uint8_t frame[kMaxSendFrame];
    const std::size_t size = BuildFrame(&head.length, frame);
    // Rebuilding the head's frame shows whether it is the command last sent; a different head
    // means that one was answered.
    return size == line_.onLine.size() && std::equal(frame, frame + size, line_.onLine.begin());
}

void DeviceWiring::StopAfterCommandOnLine() {
    // Set before Settle, which does nothing otherwise. If a command is still on the line, the
    // queue stays until a later Received settles it.
    line_.stopping = true;
    Settle();
}

void DeviceWiring::Settle() {
    if (!line_.stopping) return;
    if (!CommandOnLine()) {
        line_.onLine.clear();
        if (!session_.link.Queue().empty() || line_.PortOpen()) session_.link.AbortQueue();
    }
}

void DeviceWiring::Received(const std::uint8_t* data, std::uint16_t n) {
    // Tapped before the link handles it, so a trace shows an answer ahead of the command it
    // triggers.
    if (line_.tap) line_.tap(Direction::Received, data, n);
    Guarded([&] { session_.link.OnBytesReceived(data, n); });
    Settle();
    if (AfterEvent) AfterEvent();
}

void DeviceWiring::Expired() {
    watchdogExpired_ = true;
    line_.onLine.clear();
    Guarded([&] { session_.link.OnWatchdogExpired(); });
    if (AfterEvent) AfterEvent();
}

}  // namespace brimsel
