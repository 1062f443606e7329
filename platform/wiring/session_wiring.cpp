#include "platform/wiring/session_wiring.h"

#include <exception>
#include <utility>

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
    if (tap) tap(Direction::Sent, data, count);
    return adapter.SendBytes(data, count);
}

SessionWiring::SessionWiring(ISerialPort& adapter, IWatchdogTimer& watchdog, IWatchdogTimer& closeWait,
                             ILinkDisplay& display, IListingView& listingView, ErrorReport reportError,
                             std::function<std::string()> portName)
    : closeWait_(closeWait),
      reportError_(std::move(reportError)),
      line_(adapter),
      session_(line_, watchdog, display, listingView, std::move(portName)) {}

template <class Handler>
void SessionWiring::Guarded(Handler&& handler) {
    // What a handler lets through reaches the operator's error report, as from any event.
    try {
        handler();
    } catch (const std::exception& error) {
        if (reportError_) reportError_(error);
    }
}

bool SessionWiring::CommandOnLine() const { return line_.IsOpen() && session_.link.HeadOnLine(); }

void SessionWiring::StopAfterCommandOnLine() {
    Guarded([this] { session_.link.StopAfterHead(); });
}

void SessionWiring::Stop() {
    if (!session_.link.Stopping()) StopAfterCommandOnLine();
    else StopNow();
}

void SessionWiring::StopNow() {
    DeviceLink& link = session_.link;
    if (!link.Queue().empty() || link.Stopping())
        Guarded([&link] { link.EndOperation(Outcome::Of(Outcome::Kind::Interrupted)); });
}

void SessionWiring::ReleasePort() {
    if (line_.IsOpen()) line_.ClosePort();
}

void SessionWiring::SetDevice(DeviceProfile device) {
    // The same device again leaves the rate as it is.
    if (device_ != device) line_.SetBaudRate(BaudRate(device));
    device_ = device;
    if (!line_.IsOpen()) return;
    line_.ClosePort();
    // Straight on the adapter: a reopening is no operation's opening, whose failure the
    // owner reports in its own words; this one only goes to the error report.
    Guarded([this] { line_.adapter.OpenPort(); });
}

void SessionWiring::Close(std::function<void()> done) {
    const DeviceLink& link = session_.link;
    // A listing or a delete cut short leaves the device whole: nothing to wait for.
    if (!link.Queue().empty() && !link.Stopping() && !WriteUnderWay().UnderWay()) StopNow();
    closed_ = std::move(done);
    if (!link.Queue().empty()) StopAfterCommandOnLine();
    if (!link.Queue().empty()) {
        // The answer to the command on the line finishes the close (Serve); a device that
        // gives none is not waited for long.
        if (!closeWait_.Enabled()) closeWait_.SetEnabled(true);
        return;
    }
    FinishClose();
}

void SessionWiring::FinishClose() {
    closeWait_.SetEnabled(false);
    // Nothing is left to answer: the port goes with the program.
    // The line is done with: a program that goes on (the window's stop key) opens it
    // afresh for its next operation.
    if (line_.IsOpen()) session_.link.CloseLink();
    if (const auto done = std::exchange(closed_, nullptr)) done();
}

void SessionWiring::OnCloseWaitExpired() {
    closeWait_.SetEnabled(false);
    if (!closed_) return;
    Guarded([this] { session_.link.EndOperation(Outcome::Of(Outcome::Kind::Interrupted)); });
    FinishClose();
}

template <class Handler>
void SessionWiring::Serve(Handler&& handler) {
    const std::uint64_t sent = session_.link.SendCount();
    Guarded(handler);
    if (afterEvent) afterEvent(session_.link.SendCount() != sent);
    if (closed_ && session_.link.Queue().empty()) FinishClose();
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

RunningWrite SessionWiring::WriteUnderWay() const {
    RunningWrite write = RunningWriteOf(session_.link);
    if (write.UnderWay()) session_.store.DescribeNotStarted(write.notStarted);
    return write;
}

}  // namespace brimsel
