#pragma once
// A serial line behind a device server, reached over TCP: socket://HOST:PORT carries the
// bytes unchanged, rfc2217://HOST:PORT speaks telnet with the COM port control option and
// sets the line (rate, 8 data bits, parity, 1 stop bit, no flow control) on the server's
// port. To the link it is a port like the serial one: opened, fed and closed on the UI
// thread, received bytes handed on in chunks, a connection that ends while open reported
// once as a lost line.
//
// Opening connects within kConnectLimit and, for RFC 2217, waits within the same bound for
// the server to take the option up and to confirm rate, data size, parity and stop size;
// it blocks the thread meanwhile, as a serial port's opening does. DTR is sent but never
// waited for: a server in front of a pseudo-terminal has no modem lines and never confirms
// it, as a local port may refuse it. A socket:// port can set no line rate: the server's
// own setting is the line's.
//
// Nothing on the way of a chunk allocates: the connection's bytes are scanned in a fixed
// buffer, telnet replies and escaped frames are written into fixed buffers.
#include <QObject>
#include <QTcpSocket>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "link/serial_port.h"
#include "platform/network/network_address.h"
#include "platform/network/network_trouble.h"
#include "platform/network/telnet_codec.h"

namespace brimsel {

class QtNetworkPort : public QObject, public ISerialPort {
    Q_OBJECT
public:
    static constexpr std::uint16_t kMaxChunk = 4096;
    static constexpr std::chrono::seconds kConnectLimit{5};

    explicit QtNetworkPort(QObject* parent = nullptr);
    ~QtNetworkPort() override;

    bool IsOpen() const override;
    // Throws PortError: CannotOpen for a connection not made (Trouble() says why),
    // BadSettings for a server that keeps other line settings.
    void OpenPort() override;
    void ClosePort() override;
    bool SendBytes(const std::uint8_t* data, std::uint16_t count) override;
    void SetDtr(bool raised) override;
    void SetBaudRate(std::int32_t rate) override;
    std::int32_t BaudRate() const override;
    void SetParity(Parity parity) override;
    void SetPortName(const std::string& name) override;
    std::string PortName() const override;

    // Why the last opening failed or the line was lost, when the network said; cleared by
    // each opening.
    const std::optional<NetworkTrouble>& Trouble() const noexcept { return trouble_; }
    std::optional<NetworkTrouble> TakeTrouble() { return std::exchange(trouble_, std::nullopt); }
    // The network's round trip to the server, last measured: on Linux the system's least
    // round trip of the connection (read while it is open, kept once it closes); elsewhere
    // how long the connection took to be made.
    std::chrono::microseconds RoundTrip();

    std::function<void(const std::uint8_t* buffer, std::uint16_t length)> onBytesReceived;
    std::function<void()> onLineLost;

private:
    [[noreturn]] void FailOpening(PortFailure failure, NetworkTrouble trouble);
    // An RFC 2217 opening whose wait ran out: `unanswered` while still connected.
    [[noreturn]] void FailWaiting(NetworkTrouble::Kind unanswered);
    void Connect(const NetworkAddress& address);
    void Negotiate(const NetworkAddress& address);
    // Reads what the connection holds into the scan buffer; false when nothing came.
    bool ReadSome();
    // Takes the scan buffer's steps: telnet replies sent, events handed to `onEvent`, data
    // handed to `onData`.
    template <class OnData, class OnEvent>
    void TakeSteps(OnData&& onData, OnEvent&& onEvent);
    void SendRaw(const std::uint8_t* data, std::size_t n);
    void SendCommand(telnet::ComPortCommand command, std::uint32_t value);
    void DeliverReceived();
    void Lose(NetworkTrouble trouble);
    // Keeps the first bytes of a connection, for what a server said before it closed.
    void Remember(std::span<const std::uint8_t> bytes);
    NetworkTrouble ClosedTrouble() const;
    std::chrono::milliseconds Remaining() const;

    QTcpSocket socket_;
    std::string portName_;
    std::optional<NetworkAddress> address_;
    std::int32_t baudRate_ = 9600;
    Parity parity_ = Parity::Odd;
    bool open_ = false;
    bool lost_ = false;
    // A socket:// connection whose first bytes are still to be looked at.
    bool firstBytes_ = false;
    // An RFC 2217 opening has met a telnet step of the server's.
    bool telnetSeen_ = false;
    std::uint32_t opening_ = 0;
    std::chrono::steady_clock::time_point deadline_{};
    std::chrono::microseconds roundTrip_{0};
    std::optional<NetworkTrouble> trouble_;
    telnet::TelnetClient telnet_;
    // Bytes read and not yet scanned: a telnet step may straddle two reads.
    std::array<std::uint8_t, kMaxChunk + telnet::kMaxSubnegotiation> held_{};
    std::size_t heldSize_ = 0;
    std::array<std::uint8_t, kMaxChunk + telnet::kMaxSubnegotiation> data_{};
    // The first data bytes of the connection.
    std::array<std::uint8_t, 128> spoken_{};
    std::size_t spokenSize_ = 0;
    // Data bytes in data_ that came with the last answers of an opening, still to hand on.
    std::size_t pendingSize_ = 0;
    std::array<std::uint8_t, 2 * 512> escaped_{};
};

}  // namespace brimsel
