#include "platform/wiring/session_wiring.h"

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

bool SessionWiring::CommandOnLine() const { return line_.IsOpen() && session_.link.HeadOnLine(); }

void SessionWiring::StopAfterCommandOnLine() {
    line_.stopping = true;
    Settle();
}

void SessionWiring::Settle() {
    if (!line_.stopping) return;
    if (!CommandOnLine()) {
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
    Serve([&] { session_.link.OnLineLost(); });
}

void SessionWiring::OnWatchdogExpired() {
    watchdogExpired_ = true;
    Serve([&] { session_.link.OnWatchdogExpired(); });
}

}  // namespace brimsel
