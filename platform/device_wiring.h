#pragma once
// One device on one serial line, wired as a program drives it: the serial adapter
// (QtSerialPort) and the watchdog timer owned here, the DeviceSession between them, received
// chunks, a lost line and the watchdog's expiry routed to the link. The owner passes in where the link
// reports (display), where the listing goes (listingView), the dialogs and the port-name setting.
//
// Between the link and the adapter sits a thin pass-through port. It keeps the reason of
// the last failed opening, hands every byte both ways to an optional tap (a wire trace),
// and lets an operation be stopped cleanly: once StopAfterCommandOnLine() is called no
// further command goes out, and the queue is dropped as soon as the command already on the
// line has been answered.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/qt_serial_port.h"
#include "platform/qt_watchdog_timer.h"
#include "firmware/device_session.h"

namespace brimsel {

class DeviceWiring {
public:
    enum class Direction { Sent, Received };
    using LineTap = std::function<void(Direction, const std::uint8_t* data, std::size_t n)>;

    DeviceWiring(ILinkDisplay& display, IListingView& listingView, IDialogs& dialogs,
                 std::function<std::string()> portName);
    ~DeviceWiring();
    DeviceWiring(const DeviceWiring&) = delete;
    DeviceWiring& operator=(const DeviceWiring&) = delete;

    DeviceSession& Session() noexcept { return session_; }
    QtSerialPort& Comm() noexcept { return comm_; }
    QtWatchdogTimer& Watchdog() noexcept { return watchdog_; }

    // The text of the last failed opening (PortError), empty after a successful one.
    const std::string& LastOpenError() const noexcept { return line_.lastOpenError; }
    // True once the watchdog has expired and ended an operation.
    bool WatchdogExpired() const noexcept { return watchdogExpired_; }
    // A command went out and its answer has not come yet.
    bool CommandOnLine() const;
    // No further command is sent; the queue is dropped (AbortQueue) as soon as no command
    // is on the line, at once if none is.
    void StopAfterCommandOnLine();
    bool Stopping() const noexcept { return line_.stopping; }

    // Every byte written to and read from the line, as it passes; empty: none.
    void SetLineTap(LineTap tap) { line_.tap = std::move(tap); }
    // Called after each received chunk, lost line and watchdog expiry has been handled.
    std::function<void()> AfterEvent;

private:
    // The pass-through between the link and the adapter.
    struct LinePort : ISerialPort {
        explicit LinePort(QtSerialPort& comm) : comm(comm) {}
        bool PortOpen() const override { return comm.PortOpen(); }
        void OpenPort() override;
        void ClosePort() override { comm.ClosePort(); }
        bool SendBytes(const std::uint8_t* data, std::uint16_t count) override;
        void SetDtr(bool raised) override { comm.SetDtr(raised); }
        void SetBaudRate(std::int32_t rate) override { comm.SetBaudRate(rate); }
        std::int32_t BaudRate() const override { return comm.BaudRate(); }
        void SetParity(Parity parity) override { comm.SetParity(parity); }
        void SetCommPort(const std::string& name) override { comm.SetCommPort(name); }
        std::string CommPort() const override { return comm.CommPort(); }

        QtSerialPort& comm;
        std::string lastOpenError;
        LineTap tap;
        bool stopping = false;
        std::vector<std::uint8_t> onLine;  // frame of the command awaiting its answer
    };

    void Received(const std::uint8_t* data, std::uint16_t n);
    void Expired();
    void Settle();
    template <class Handler>
    void Guarded(Handler&& handler);

    IDialogs& dialogs_;
    QtSerialPort comm_;
    QtWatchdogTimer watchdog_;
    LinePort line_{comm_};
    DeviceSession session_;
    bool watchdogExpired_ = false;
};

}  // namespace brimsel
