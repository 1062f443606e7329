#pragma once
// The core's DeviceSession joined to a serial adapter and a watchdog of any kind: the one
// place the session is built, and the entry points the adapter's events go to. Received
// chunks, a lost line and the watchdog's expiry reach the link here; an error a handler
// lets through goes to the owner's error report, as from any event; afterwards the owner
// hears of it (afterEvent). DeviceWiring puts the Qt adapters under it; the benchmarks'
// bare loop puts its file descriptor.
//
// What a program does to the line besides starting operations is here too, so the window
// and brimsel-cli do it alike: choosing the device (its line rate, the port reopened at
// it), stopping an operation (first after the command on the line, then at once) and
// closing the line as the program ends (a write under way stopped after the command on
// the line, whose answer is waited for a while, then the port closed). The questions
// asked before are the program's own; RunningWrite tells them what stopping would cut.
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
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "link/device_profile.h"
#include "link/running_write.h"
#include "link/watchdog_timer.h"
#include "session/device_session.h"

namespace brimsel {

class SessionWiring {
public:
    enum class Direction { Sent, Received };
    using LineTap = std::function<void(Direction, const std::uint8_t* data, std::size_t n)>;

    // What a handler let through, handed over as it was raised: the owner words it (a
    // PortError carries only its reason).
    using ErrorReport = std::function<void(const std::exception& error)>;

    // How long a closing waits for the answer to the command on the line.
    static constexpr int kCloseWaitMs = 2000;

    // `adapter`, `watchdog` and `closeWait` must outlive the wiring; the adapter's and the
    // timers' events are the owner's to route to the entry points below. `closeWait` fires
    // kCloseWaitMs after it is enabled. Errors go to `reportError`.
    SessionWiring(ISerialPort& adapter, IWatchdogTimer& watchdog, IWatchdogTimer& closeWait, ILinkDisplay& display,
                  IListingView& listingView, ErrorReport reportError, std::function<std::string()> portName);
    SessionWiring(const SessionWiring&) = delete;
    SessionWiring& operator=(const SessionWiring&) = delete;

    DeviceSession& Session() noexcept { return session_; }

    // --- the adapter's events ---
    void OnBytesReceived(const std::uint8_t* data, std::uint16_t n);
    void OnLineLost();
    void OnWatchdogExpired();
    void OnCloseWaitExpired();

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
    bool Stopping() const noexcept { return session_.link.Stopping(); }
    // Ctrl+C and its like: the first call stops after the command on the line, any later
    // one ends the operation at once (Outcome::Interrupted, with what it cut).
    void Stop();
    // Ends the operation at once as interrupted, with what it cut: the technician agreed to
    // cut a write before the settings dialog or another device takes the line.
    void StopNow();
    // Closes the port and nothing else, for a probe that opens ports of its own: a running
    // operation keeps its queue and its watchdog, which ends it if the device is not heard
    // from again.
    void ReleasePort();

    // The line runs at `device`'s rate, set when the device changes. A port that is open
    // is reopened at once (a failure goes to the error report): a running operation goes
    // on at the new rate, and only the port is cycled, not the status line, DTR, the
    // receive buffer or the watchdog.
    void SetDevice(DeviceProfile device);

    // The write under way now, which stopping would leave incomplete, with the uploads
    // queued behind it that stopping keeps from beginning.
    RunningWrite WriteUnderWay() const;
    // Ends the work on the line as the program ends, or as the window's stop key ends an
    // operation: an operation that cuts no write is
    // dropped at once; a write under way is stopped after the command on the line, whose
    // answer is waited for up to kCloseWaitMs. Then the port is closed and `done` runs, at
    // once when nothing was waited for; the next operation opens the line again. Called
    // again while waiting, it only takes the new `done` in place of the first.
    void Close(std::function<void()> done);
    // The device last set, none before the first.
    std::optional<DeviceProfile> Device() const noexcept { return device_; }
    // A Close is waiting for the answer to the command on the line.
    bool Closing() const noexcept { return static_cast<bool>(closed_); }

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
        std::chrono::milliseconds SlowLineFloor() const override { return adapter.SlowLineFloor(); }

        ISerialPort& adapter;
        std::string lastOpenError;
        std::optional<AccessDenied> denied;
        LineTap tap;
    };

    // Closes the port once nothing is left to wait for, and tells the closer.
    void FinishClose();
    // Runs the link's handler of one event, guarded, and tells the owner.
    template <class Handler>
    void Serve(Handler&& handler);
    template <class Handler>
    void Guarded(Handler&& handler);

    IWatchdogTimer& closeWait_;
    ErrorReport reportError_;
    LinePort line_;
    DeviceSession session_;
    bool watchdogExpired_ = false;
    std::optional<DeviceProfile> device_;
    // Runs once a Close has closed the port; empty while none waits.
    std::function<void()> closed_;
};

}  // namespace brimsel
