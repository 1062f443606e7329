#pragma once
// The core's DeviceSession joined to a serial adapter and a watchdog of any kind: the one
// place the session is built, and the entry points the adapter's events go to. Received
// chunks, a lost line and the watchdog's expiry reach the link here; an error a handler
// lets through goes to the operator's error box, as from any event; afterwards the owner
// hears of it (afterEvent). DeviceWiring puts the Qt adapters under it; the benchmarks'
// bare loop puts its file descriptor.
//
// Between the link and the adapter sits a thin pass-through port. It keeps the reason of
// the last failed opening, hands every byte both ways to an optional tap (a wire trace),
// and lets an operation be stopped cleanly: once StopAfterCommandOnLine() is called no
// further command goes out, and the queue is dropped as soon as the command already on the
// line has been answered.
//
// Nothing on the way of a chunk allocates: the hooks are set once, and whether a command is
// on the line the link itself knows.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "session/device_session.h"
#include "platform/dialogs/dialogs.h"

namespace brimsel {

class SessionWiring {
public:
    enum class Direction { Sent, Received };
    using LineTap = std::function<void(Direction, const std::uint8_t* data, std::size_t n)>;

    // `adapter` and `watchdog` must outlive the wiring; the adapter's events are the
    // owner's to route to the entry points below. Errors go to `dialogs`' error box.
    SessionWiring(ISerialPort& adapter, IWatchdogTimer& watchdog, ILinkDisplay& display, IListingView& listingView,
                  IDialogs& dialogs, std::function<std::string()> portName);
    SessionWiring(const SessionWiring&) = delete;
    SessionWiring& operator=(const SessionWiring&) = delete;

    DeviceSession& Session() noexcept { return session_; }

    // --- the adapter's events ---
    void OnBytesReceived(const std::uint8_t* data, std::uint16_t n);
    void OnLineLost();
    void OnWatchdogExpired();

    // Called after each received chunk, lost line and watchdog expiry has been handled;
    // `commandSent` when the link handed a command to the port meanwhile. Set it once,
    // never per event.
    std::function<void(bool commandSent)> afterEvent;

    // The text of the last failed opening (PortError), empty after a successful one.
    const std::string& LastOpenError() const noexcept { return line_.lastOpenError; }
    // The last opening failed because the user may not open the port: its name as the
    // settings give it, and a group whose members may (empty: none would help).
    struct AccessDenied {
        std::string port;
        std::string group;
    };
    const std::optional<AccessDenied>& LastOpenDenied() const noexcept { return line_.denied; }
    // The same, once: a window reports each refused opening in one box.
    std::optional<AccessDenied> TakeOpenDenied() { return std::exchange(line_.denied, std::nullopt); }
    // True once the watchdog has expired and ended an operation.
    bool WatchdogExpired() const noexcept { return watchdogExpired_; }
    // A command went out and its answer has not come yet.
    bool CommandOnLine() const;
    // No further command is sent; the operation ends (Outcome::Interrupted, with what it
    // cut) as soon as no command is on the line, at once if none is.
    void StopAfterCommandOnLine();
    bool Stopping() const noexcept { return line_.stopping; }

    // Every byte written to and read from the line, as it passes; empty: none.
    void SetLineTap(LineTap tap) { line_.tap = std::move(tap); }

private:
    // The pass-through between the link and the adapter.
    struct LinePort : ISerialPort {
        explicit LinePort(ISerialPort& adapter) : adapter(adapter) {}
        bool IsOpen() const override { return adapter.IsOpen(); }
        void OpenPort() override;
        void ClosePort() override { adapter.ClosePort(); }
        bool SendBytes(const std::uint8_t* data, std::uint16_t count) override;
        void SetDtr(bool raised) override { adapter.SetDtr(raised); }
        void SetBaudRate(std::int32_t rate) override { adapter.SetBaudRate(rate); }
        std::int32_t BaudRate() const override { return adapter.BaudRate(); }
        void SetParity(Parity parity) override { adapter.SetParity(parity); }
        void SetPortName(const std::string& name) override { adapter.SetPortName(name); }
        std::string PortName() const override { return adapter.PortName(); }

        ISerialPort& adapter;
        std::string lastOpenError;
        std::optional<AccessDenied> denied;
        LineTap tap;
        bool stopping = false;
    };

    void Settle();
    // Runs the link's handler of one event, guarded, and tells the owner.
    template <class Handler>
    void Serve(Handler&& handler);
    template <class Handler>
    void Guarded(Handler&& handler);

    IDialogs& dialogs_;
    LinePort line_;
    DeviceSession session_;
    bool watchdogExpired_ = false;
};

}  // namespace brimsel
