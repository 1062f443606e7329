#include "platform/wiring/session_wiring.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace brimsel {

void SessionWiring::LinePort::OpenPort() {
    try {
        adapter.OpenPort();
        lastOpenError.clear();
        denied.reset();
    } catch (const PortError& error) {
        lastOpenError = error.what();
        denied.reset();
        if (error.Failure() == PortFailure::AccessDenied) denied = AccessDenied{adapter.PortName(), error.Group()};
        throw;
    } catch (const std::exception& error) {
        lastOpenError = error.what();
        denied.reset();
        throw;
    }
}

bool SessionWiring::LinePort::SendBytes(const std::uint8_t* data, std::uint16_t count) {
    if (stopping) return false;
    // The link sends nothing longer than its largest frame; anything else is no command.
    onLineSize = count <= onLine.size() ? count : 0;
    std::memcpy(onLine.data(), data, onLineSize);
    if (tap) tap(Direction::Sent, data, count);
    return adapter.SendBytes(data, count);
}

SessionWiring::SessionWiring(ISerialPort& adapter, IWatchdogTimer& watchdog, ILinkDisplay& display,
                             IListingView& listingView, IDialogs& dialogs, std::function<std::string()> portName)
    : dialogs_(dialogs), line_(adapter), session_(line_, watchdog, display, listingView, std::move(portName)) {}

template <class Handler>
void SessionWiring::Guarded(Handler&& handler) {
    // What a handler lets through reaches the operator's error report, as from any event.
    try {
        handler();
    } catch (const std::exception& error) {
        dialogs_.ShowError(error.what());
    }
}

bool SessionWiring::CommandOnLine() const {
    if (line_.onLineSize == 0 || !line_.IsOpen()) return false;
    const CommandQueue& queue = session_.link.Queue();
    if (queue.empty()) return false;
    // The command sent is still the head until its answer removes it.
    std::uint8_t frame[kMaxSendFrame];
    const std::size_t size = BuildFrame(&queue.head().length, frame);
    return size == line_.onLineSize && std::equal(frame, frame + size, line_.onLine.begin());
}

void SessionWiring::StopAfterCommandOnLine() {
    line_.stopping = true;
    Settle();
}

void SessionWiring::Settle() {
    if (!line_.stopping) return;
    if (!CommandOnLine()) {
        line_.onLineSize = 0;
        if (!session_.link.Queue().empty() || line_.IsOpen())
            session_.link.EndOperation(Outcome::Of(Outcome::Kind::Interrupted));
    }
}

template <class Handler>
void SessionWiring::Serve(Handler&& handler) {
    const std::uint64_t sent = session_.link.SendCount();
    Guarded(handler);
    Settle();
    if (afterEvent) afterEvent(session_.link.SendCount() != sent);
}

void SessionWiring::OnBytesReceived(const std::uint8_t* data, std::uint16_t n) {
    if (line_.tap) line_.tap(Direction::Received, data, n);
    Serve([&] { session_.link.OnBytesReceived(data, n); });
}

void SessionWiring::OnLineLost() {
    line_.onLineSize = 0;
    Serve([&] { session_.link.OnLineLost(); });
}

void SessionWiring::OnWatchdogExpired() {
    watchdogExpired_ = true;
    line_.onLineSize = 0;
    Serve([&] { session_.link.OnWatchdogExpired(); });
}

}  // namespace brimsel
