#include "platform/network/qt_network_port.h"

#include <QHostAddress>

#ifdef __linux__
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

namespace brimsel {
namespace {

using Clock = std::chrono::steady_clock;
using telnet::ComPortCommand;

std::uint8_t TelnetParity(Parity parity) {
    switch (parity) {
        case Parity::Odd: return telnet::kParityOdd;
        case Parity::Even: return telnet::kParityEven;
        case Parity::None: break;
    }
    return telnet::kParityNone;
}

NetworkTrouble TroubleOf(NetworkTrouble::Kind kind, const NetworkAddress& address, int seconds = 0) {
    NetworkTrouble trouble;
    trouble.kind = kind;
    trouble.hostPort = address.HostPort();
    trouble.seconds = seconds;
    return trouble;
}

constexpr int kLimitSeconds = static_cast<int>(QtNetworkPort::kConnectLimit.count());

}  // namespace

QtNetworkPort::QtNetworkPort(QObject* parent) : QObject(parent) {
    socket_.setParent(this);
    connect(&socket_, &QTcpSocket::readyRead, this, &QtNetworkPort::DeliverReceived);
    connect(&socket_, &QTcpSocket::disconnected, this, [this] {
        if (open_ && !lost_) Lose(ClosedTrouble());
    });
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (!open_ || lost_) return;
        NetworkTrouble trouble = ClosedTrouble();
        if (error != QAbstractSocket::RemoteHostClosedError) {
            trouble.kind = NetworkTrouble::Kind::Failed;
            trouble.systemText = socket_.errorString().toStdString();
        }
        Lose(std::move(trouble));
    });
}

QtNetworkPort::~QtNetworkPort() { ClosePort(); }

bool QtNetworkPort::IsOpen() const { return open_; }

std::chrono::milliseconds QtNetworkPort::Remaining() const {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()));
}

void QtNetworkPort::FailOpening(PortFailure failure, NetworkTrouble trouble) {
    trouble_ = std::move(trouble);
    socket_.abort();
    heldSize_ = 0;
    throw PortError(failure);
}

void QtNetworkPort::FailWaiting(NetworkTrouble::Kind unanswered) {
    // Nothing came within the bound: the server kept silent, or it went.
    FailOpening(PortFailure::CannotOpen, socket_.state() == QAbstractSocket::ConnectedState
                                             ? TroubleOf(unanswered, *address_, kLimitSeconds)
                                             : ClosedTrouble());
}

void QtNetworkPort::OpenPort() {
    if (open_) throw PortError(PortFailure::AlreadyOpen);
    trouble_.reset();
    std::string error;
    const std::optional<NetworkAddress> address = ParseNetworkAddress(portName_, &error);
    if (!address) {
        NetworkTrouble trouble;
        trouble.kind = NetworkTrouble::Kind::Failed;
        trouble.hostPort = portName_;
        trouble.systemText = error;
        FailOpening(PortFailure::CannotOpen, std::move(trouble));
    }
    address_ = address;
    heldSize_ = 0;
    spokenSize_ = 0;
    deadline_ = Clock::now() + kConnectLimit;
    Connect(*address);
    // Each exchange is a few bytes one way, then a few the other: waiting to fill a segment
    // would hold every command back by the peer's delayed acknowledgement.
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (address->kind == NetworkAddress::Kind::Rfc2217) {
        Negotiate(*address);
        firstBytes_ = false;
    } else {
        firstBytes_ = true;
    }
    open_ = true;
    lost_ = false;
    ++opening_;
    // What came after the last answer of the negotiation is the device's, on the line as
    // now set: it is handed on at the next turn, with what the socket still holds.
    if (pendingSize_ > 0 || heldSize_ > 0 || socket_.bytesAvailable() > 0) {
        const std::uint32_t opening = opening_;
        QMetaObject::invokeMethod(
            this, [this, opening] { if (opening == opening_) DeliverReceived(); }, Qt::QueuedConnection);
    }
}

void QtNetworkPort::Connect(const NetworkAddress& address) {
    socket_.abort();
    // Until the system says better, the round trip is the connection's making, timed from
    // the moment the name is looked up: the lookup's own time is no part of what each
    // exchange pays.
    std::optional<Clock::time_point> connecting;
    const QMetaObject::Connection timing =
        connect(&socket_, &QTcpSocket::stateChanged, this, [&connecting](QAbstractSocket::SocketState state) {
            if (state == QAbstractSocket::ConnectingState) connecting = Clock::now();
        });
    socket_.connectToHost(QString::fromStdString(address.host), address.port);
    const bool connected = socket_.waitForConnected(static_cast<int>(Remaining().count()));
    disconnect(timing);
    if (connected) {
        roundTrip_ = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - connecting.value_or(Clock::now()));
        return;
    }
    NetworkTrouble trouble = TroubleOf(NetworkTrouble::Kind::Failed, address, kLimitSeconds);
    switch (socket_.error()) {
        case QAbstractSocket::ConnectionRefusedError: trouble.kind = NetworkTrouble::Kind::Refused; break;
        case QAbstractSocket::HostNotFoundError: trouble.kind = NetworkTrouble::Kind::NoSuchHost; break;
        case QAbstractSocket::SocketTimeoutError: trouble.kind = NetworkTrouble::Kind::NoAnswer; break;
        default: trouble.systemText = socket_.errorString().toStdString(); break;
    }
    // A lookup that took the whole bound leaves the socket still looking or connecting.
    if (socket_.state() != QAbstractSocket::UnconnectedState && trouble.kind == NetworkTrouble::Kind::Failed)
        trouble.kind = NetworkTrouble::Kind::NoAnswer;
    FailOpening(PortFailure::CannotOpen, std::move(trouble));
}

bool QtNetworkPort::ReadSome() {
    if (socket_.bytesAvailable() <= 0 && !socket_.waitForReadyRead(static_cast<int>(Remaining().count()))) return false;
    const qint64 room = static_cast<qint64>(held_.size() - heldSize_);
    const qint64 got = socket_.read(reinterpret_cast<char*>(held_.data() + heldSize_), std::min<qint64>(room, kMaxChunk));
    if (got <= 0) return false;
    heldSize_ += static_cast<std::size_t>(got);
    return true;
}

template <class OnData, class OnEvent>
void QtNetworkPort::TakeSteps(OnData&& onData, OnEvent&& onEvent) {
    std::size_t at = 0;
    std::array<std::uint8_t, telnet::kMaxReply> reply{};
    while (at < heldSize_) {
        const telnet::TelnetStep step = telnet::ScanTelnet(std::span<const std::uint8_t>(held_.data() + at, heldSize_ - at));
        if (step.kind == telnet::TelnetStep::Kind::NeedMore) break;
        at += step.consumed;
        if (step.kind == telnet::TelnetStep::Kind::Data) {
            onData(step.data);
            continue;
        }
        telnetSeen_ = true;
        telnet::TelnetEvent event;
        const std::size_t owed = telnet_.Take(step, reply, event);
        if (owed > 0) SendRaw(reply.data(), owed);
        if (event.kind != telnet::TelnetEvent::Kind::None) onEvent(event);
    }
    if (at > 0) {
        std::memmove(held_.data(), held_.data() + at, heldSize_ - at);
        heldSize_ -= at;
    }
}

void QtNetworkPort::Negotiate(const NetworkAddress& address) {
    std::array<std::uint8_t, telnet::kMaxReply> start{};
    telnet_ = telnet::TelnetClient{};
    SendRaw(start.data(), telnet_.Start(start));

    // First the option, then the settings once the server runs it. A server that sends the
    // device's bytes before any telnet of its own speaks no telnet: it is a raw port, and
    // the device's ready frame (seven bytes) tells so before the bound runs out.
    bool refused = false;
    std::size_t dataBeforeTelnet = 0;
    telnetSeen_ = false;
    const auto countData = [&](std::span<const std::uint8_t> bytes) {
        if (!telnetSeen_) dataBeforeTelnet += bytes.size();
        Remember(bytes);
    };
    constexpr std::size_t kReadyFrameSize = 7;
    while (!telnet_.ComPortAccepted() && !refused && dataBeforeTelnet < kReadyFrameSize) {
        if (!ReadSome()) FailWaiting(NetworkTrouble::Kind::NoComPortControl);
        TakeSteps(countData, [&](const telnet::TelnetEvent& e) {
            if (e.kind == telnet::TelnetEvent::Kind::ComPortRefused) refused = true;
        });
    }
    if (refused || !telnet_.ComPortAccepted())
        FailOpening(PortFailure::CannotOpen, TroubleOf(NetworkTrouble::Kind::NoComPortControl, address));

    // As the serial port opens: the line's settings, both modem lines low until the link
    // raises DTR, nothing of before kept.
    const std::uint8_t parity = TelnetParity(parity_);
    SendCommand(ComPortCommand::SetBaudRate, static_cast<std::uint32_t>(baudRate_));
    SendCommand(ComPortCommand::SetDataSize, 8);
    SendCommand(ComPortCommand::SetParity, parity);
    SendCommand(ComPortCommand::SetStopSize, telnet::kStopOne);
    SendCommand(ComPortCommand::SetControl, telnet::kControlNoFlowControl);
    SendCommand(ComPortCommand::SetControl, telnet::kControlDtrOff);
    SendCommand(ComPortCommand::SetControl, telnet::kControlRtsOff);
    SendCommand(ComPortCommand::PurgeData, telnet::kPurgeBoth);

    // The server answers each setting with the value it now runs; one it does not take is
    // a port that did not open, as a local port refusing the settings.
    std::optional<std::uint32_t> rate, dataSize, parityTaken, stopSize;
    const auto confirmed = [&] { return rate && dataSize && parityTaken && stopSize; };
    // Bytes before the line was set belong to no request of ours, as a serial port's
    // opening drops what the driver buffered; after it, they are the device's.
    const auto keepDataOnceSet = [&](std::span<const std::uint8_t> bytes) {
        if (!confirmed()) return;
        std::memcpy(data_.data() + pendingSize_, bytes.data(), bytes.size());
        pendingSize_ += bytes.size();
    };
    pendingSize_ = 0;
    while (!confirmed()) {
        if (!ReadSome()) FailWaiting(NetworkTrouble::Kind::SettingsUnconfirmed);
        TakeSteps(keepDataOnceSet, [&](const telnet::TelnetEvent& e) {
            if (e.kind != telnet::TelnetEvent::Kind::ComPortAnswer) return;
            switch (e.command) {
                case ComPortCommand::SetBaudRate: rate = e.value; break;
                case ComPortCommand::SetDataSize: dataSize = e.value; break;
                case ComPortCommand::SetParity: parityTaken = e.value; break;
                case ComPortCommand::SetStopSize: stopSize = e.value; break;
                default: break;
            }
        });
    }
    if (*rate != static_cast<std::uint32_t>(baudRate_) || *parityTaken != parity || *dataSize != 8 ||
        *stopSize != telnet::kStopOne) {
        NetworkTrouble trouble = TroubleOf(NetworkTrouble::Kind::SettingsRefused, address);
        trouble.rate = *rate;
        trouble.parity = static_cast<std::uint8_t>(*parityTaken);
        FailOpening(PortFailure::BadSettings, std::move(trouble));
    }
}

std::chrono::microseconds QtNetworkPort::RoundTrip() {
#ifdef __linux__
    // The system's least round trip of the connection, its handshake's among them: neither
    // a lookup nor a busy moment of this program is in it, nor a server's holding back its
    // acknowledgements (which the smoothed figure takes in, and which is the server's
    // buffering, not the network).
    if (socket_.state() == QAbstractSocket::ConnectedState) {
        tcp_info info{};
        socklen_t size = sizeof info;
        if (::getsockopt(static_cast<int>(socket_.socketDescriptor()), IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
            size > offsetof(tcp_info, tcpi_min_rtt) && info.tcpi_min_rtt > 0)
            roundTrip_ = std::chrono::microseconds(info.tcpi_min_rtt);
    }
#endif
    return roundTrip_;
}

void QtNetworkPort::ClosePort() {
    if (!open_) return;
    RoundTrip();
    open_ = false;
    lost_ = false;
    ++opening_;
    heldSize_ = 0;
    pendingSize_ = 0;
    socket_.abort();
}

void QtNetworkPort::Remember(std::span<const std::uint8_t> bytes) {
    const std::size_t n = std::min(bytes.size(), spoken_.size() - spokenSize_);
    std::memcpy(spoken_.data() + spokenSize_, bytes.data(), n);
    spokenSize_ += n;
}

NetworkTrouble QtNetworkPort::ClosedTrouble() const {
    NetworkTrouble trouble = TroubleOf(NetworkTrouble::Kind::Closed, *address_);
    // A server that turns a client away often says why in a line of text first (ser2net:
    // "Port's device already in use"); a device's frames are no such text.
    const auto text = std::string_view(reinterpret_cast<const char*>(spoken_.data()), spokenSize_);
    const bool words = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c == '\r' || c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F);
    });
    if (!words) return trouble;
    const std::size_t first = text.find_first_not_of(" \r\n\t");
    const std::size_t last = text.find_last_not_of(" \r\n\t");
    if (first == std::string_view::npos) return trouble;
    trouble.systemText = std::string(text.substr(first, last - first + 1));
    for (char& c : trouble.systemText)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    return trouble;
}

void QtNetworkPort::SendRaw(const std::uint8_t* data, std::size_t n) {
    // A server that closed the connection meanwhile is told by what follows, not by Qt's
    // warnings about writing to it.
    if (socket_.state() != QAbstractSocket::ConnectedState) return;
    socket_.write(reinterpret_cast<const char*>(data), static_cast<qint64>(n));
    // Handed to the system now, not on the next turn of the event loop.
    socket_.flush();
}

void QtNetworkPort::SendCommand(ComPortCommand command, std::uint32_t value) {
    std::array<std::uint8_t, telnet::kMaxReply> bytes{};
    SendRaw(bytes.data(), telnet::TelnetClient::Command(command, value, bytes));
}

bool QtNetworkPort::SendBytes(const std::uint8_t* data, std::uint16_t count) {
    if (!open_ || lost_) return false;
    if (count == 0) return true;
    if (data == nullptr) return false;
    if (address_->kind == NetworkAddress::Kind::Raw) {
        const qint64 queued = socket_.write(reinterpret_cast<const char*>(data), count);
        socket_.flush();
        return queued == count;
    }
    // Every 0xFF of a frame goes doubled, or the server would read it as a telnet command.
    std::size_t done = 0;
    while (done < count) {
        const std::size_t take = std::min<std::size_t>(count - done, escaped_.size() / 2);
        const std::size_t n = telnet::Escape(std::span<const std::uint8_t>(data + done, take), escaped_);
        if (socket_.write(reinterpret_cast<const char*>(escaped_.data()), static_cast<qint64>(n)) !=
            static_cast<qint64>(n))
            return false;
        done += take;
    }
    socket_.flush();
    return true;
}

void QtNetworkPort::SetDtr(bool raised) {
    if (!open_ || lost_ || address_->kind != NetworkAddress::Kind::Rfc2217) return;
    SendCommand(ComPortCommand::SetControl, raised ? telnet::kControlDtrOn : telnet::kControlDtrOff);
}

void QtNetworkPort::SetBaudRate(std::int32_t rate) {
    baudRate_ = rate;
    if (open_ && !lost_ && address_->kind == NetworkAddress::Kind::Rfc2217)
        SendCommand(ComPortCommand::SetBaudRate, static_cast<std::uint32_t>(rate));
}

std::int32_t QtNetworkPort::BaudRate() const { return baudRate_; }

void QtNetworkPort::SetParity(Parity parity) {
    parity_ = parity;
    if (open_ && !lost_ && address_->kind == NetworkAddress::Kind::Rfc2217)
        SendCommand(ComPortCommand::SetParity, TelnetParity(parity));
}

void QtNetworkPort::SetPortName(const std::string& name) { portName_ = name; }

std::string QtNetworkPort::PortName() const { return portName_; }

void QtNetworkPort::DeliverReceived() {
    const std::uint32_t opening = opening_;
    if (const std::size_t pending = std::exchange(pendingSize_, 0); pending > 0 && open_ && !lost_ && onBytesReceived)
        onBytesReceived(data_.data(), static_cast<std::uint16_t>(pending));
    while (open_ && !lost_ && opening == opening_) {
        const qint64 room = static_cast<qint64>(std::min<std::size_t>(held_.size() - heldSize_, kMaxChunk));
        const qint64 got = socket_.read(reinterpret_cast<char*>(held_.data() + heldSize_), room);
        if (got <= 0) break;
        heldSize_ += static_cast<std::size_t>(got);
        if (address_->kind == NetworkAddress::Kind::Raw) {
            // A telnet server answers a raw client with its negotiation before any data: a
            // device's frame never begins with 0xFF.
            if (firstBytes_ && heldSize_ < 2) continue;
            if (firstBytes_ && telnet::LooksLikeTelnet(std::span<const std::uint8_t>(held_.data(), heldSize_))) {
                Lose(TroubleOf(NetworkTrouble::Kind::SpeaksTelnet, *address_));
                return;
            }
            firstBytes_ = false;
            if (spokenSize_ < spoken_.size()) Remember(std::span<const std::uint8_t>(held_.data(), heldSize_));
            const std::size_t n = heldSize_;
            heldSize_ = 0;
            if (onBytesReceived) onBytesReceived(held_.data(), static_cast<std::uint16_t>(n));
            continue;
        }
        std::size_t dataSize = 0;
        TakeSteps([&](std::span<const std::uint8_t> bytes) {
            if (spokenSize_ < spoken_.size()) Remember(bytes);
            std::memcpy(data_.data() + dataSize, bytes.data(), bytes.size());
            dataSize += bytes.size();
        },
                  [](const telnet::TelnetEvent&) {});
        if (dataSize > 0 && onBytesReceived) onBytesReceived(data_.data(), static_cast<std::uint16_t>(dataSize));
    }
}

void QtNetworkPort::Lose(NetworkTrouble trouble) {
    // As a serial adapter pulled out: the connection released, IsOpen() true until the
    // owner closes, the owner told once on the next turn.
    trouble_ = std::move(trouble);
    lost_ = true;
    heldSize_ = 0;
    RoundTrip();
    socket_.abort();
    const std::uint32_t opening = opening_;
    QMetaObject::invokeMethod(
        this,
        [this, opening] {
            if (opening == opening_ && lost_ && onLineLost) onLineLost();
        },
        Qt::QueuedConnection);
}

}  // namespace brimsel
