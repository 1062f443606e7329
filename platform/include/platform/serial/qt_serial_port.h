#pragma once
// The serial-port component on top of QSerialPort. Everything runs on the UI thread:
// received bytes arrive through the event loop, sending never waits for the line.
//
// Line: 8 data bits, parity as set (the device wants odd), 1 stop bit, no flow control.
// Baud rate and parity apply at once when the port is open.
//
// A device that vanishes while open (USB adapter pulled, far end of a pty closed) makes
// Qt report a read error on every event-loop turn. The component releases the device at
// the first such error and raises onLineLost; until the owner closes it, it behaves like
// a port whose device stopped talking: IsOpen() stays true, nothing is received,
// SendBytes returns false. The next OpenPort opens the device afresh (a re-plugged
// adapter gets its old name back because the component no longer holds it).
#include <QObject>
#include <QSerialPort>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "link/serial_port.h"
#include "platform/serial/serial_system.h"

namespace brimsel {

class QtSerialPort : public QObject, public ISerialPort {
    Q_OBJECT
public:
    // Largest chunk handed to onBytesReceived.
    static constexpr std::uint16_t kMaxChunk = 4096;

    // `system` answers what QSerialPort cannot (see serial_system.h); it must outlive the
    // component.
    explicit QtSerialPort(QObject* parent = nullptr, const SerialSystem& system = HostSerialSystem());
    ~QtSerialPort() override;  // closes the port if open

    bool IsOpen() const override;
    void OpenPort() override;
    void ClosePort() override;
    bool SendBytes(const std::uint8_t* data, std::uint16_t count) override;
    void SetDtr(bool raised) override;
    void SetBaudRate(std::int32_t rate) override;
    std::int32_t BaudRate() const override;
    void SetParity(Parity parity) override;
    void SetPortName(const std::string& name) override;
    std::string PortName() const override;

    // Raised on the UI thread once per chunk of 1..kMaxChunk received bytes, in order; the
    // bytes are valid only during the call. The handler may call ClosePort; no further
    // chunk of that opening follows.
    std::function<void(const std::uint8_t* buffer, std::uint16_t length)> onBytesReceived;

    // Raised on the UI thread, once, when the device of the open port has gone; not
    // raised for a port closed or reopened before the news is handled.
    std::function<void()> onLineLost;

    // The QSerialPort is this object's child, so tests can watch its signals.

private:
    void DeliverReceived();
    void HandlePortError(QSerialPort::SerialPortError error);
    bool ApplyLineSettings();

    const SerialSystem& system_;
    QSerialPort port_;
    std::string portName_ = "COM2";
    std::int32_t baudRate_ = 9600;
    Parity parity_ = Parity::Odd;
    bool open_ = false;
    // The device vanished; the QSerialPort is closed but IsOpen() stays true.
    bool lost_ = false;
    // Read or write errors since the line last moved a byte. A line that keeps failing
    // without polling as hung up is given up on all the same rather than spun on.
    int errorsInARow_ = 0;
    // Changes on every open and close so that a receive loop notices when its handler
    // closed (and perhaps reopened) the port.
    std::uint32_t opening_ = 0;
    std::array<std::uint8_t, kMaxChunk> chunk_{};
};

}  // namespace brimsel
