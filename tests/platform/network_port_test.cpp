// The network adapter against a server on 127.0.0.1 that plays a device server byte by
// byte on a thread of its own (the adapter's opening blocks the test's thread while it
// negotiates): the bytes both ways, the RFC 2217 settings and what the server answers, a
// telnet server met by a raw client, a connection that ends. And the names that choose it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "event_wait.h"
#include "platform/network/network_address.h"
#include "platform/network/qt_network_port.h"
#include "platform/network/telnet_codec.h"

namespace brimsel::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace t = telnet;

// --- the names ---

struct AddressCase {
    const char* name;
    bool valid;
    NetworkAddress::Kind kind;
    const char* host;
    std::uint16_t port;
};

const AddressCase kAddressCases[] = {
    {"socket://127.0.0.1:7001", true, NetworkAddress::Kind::Raw, "127.0.0.1", 7001},
    {"rfc2217://cabinet-12.example:2000", true, NetworkAddress::Kind::Rfc2217, "cabinet-12.example", 2000},
    {"RFC2217://Cabinet:2000/", true, NetworkAddress::Kind::Rfc2217, "Cabinet", 2000},
    {"socket://[::1]:7001", true, NetworkAddress::Kind::Raw, "::1", 7001},
    {"socket://[fe80::1]:65535", true, NetworkAddress::Kind::Raw, "fe80::1", 65535},
    {"socket://host", false, NetworkAddress::Kind::Raw, "", 0},
    {"socket://:7001", false, NetworkAddress::Kind::Raw, "", 0},
    {"socket://host:0", false, NetworkAddress::Kind::Raw, "", 0},
    {"socket://host:65536", false, NetworkAddress::Kind::Raw, "", 0},
    {"socket://host:70a", false, NetworkAddress::Kind::Raw, "", 0},
    {"socket://a b:7001", false, NetworkAddress::Kind::Raw, "", 0},
    {"socket://user@host:7001", false, NetworkAddress::Kind::Raw, "", 0},
    {"socket://[::1]7001", false, NetworkAddress::Kind::Raw, "", 0},
    {"socket://[not-v6]:7001", false, NetworkAddress::Kind::Raw, "", 0},
    {"socket://::1:7001", false, NetworkAddress::Kind::Raw, "", 0},
};

TEST(NetworkAddressTest, NamesAreReadOrRefusedWithAReason) {
    for (const AddressCase& c : kAddressCases) {
        std::string error;
        const auto address = ParseNetworkAddress(c.name, &error);
        EXPECT_TRUE(IsNetworkPortName(c.name)) << c.name;
        ASSERT_EQ(address.has_value(), c.valid) << c.name << ": " << error;
        if (!c.valid) {
            EXPECT_FALSE(error.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(address->kind, c.kind) << c.name;
        EXPECT_EQ(address->host, c.host) << c.name;
        EXPECT_EQ(address->port, c.port) << c.name;
    }
    for (const char* local : {"COM3", "/dev/ttyUSB0", "usb:A1B2", "socket:/x:1", "tcp://host:1"})
        EXPECT_FALSE(IsNetworkPortName(local)) << local;
}

TEST(NetworkAddressTest, OnePortUnderTwoSpellingsHasOneKey) {
    const auto key = [](const char* name) { return ParseNetworkAddress(name)->Key(); };
    EXPECT_EQ(key("socket://Cabinet.:7001"), key("rfc2217://cabinet:07001"));
    EXPECT_EQ(key("socket://[0:0::1]:7001"), key("socket://[::1]:7001"));
    EXPECT_NE(key("socket://cabinet:7001"), key("socket://cabinet:7002"));
    EXPECT_EQ(ParseNetworkAddress("socket://[::1]:7001")->HostPort(), "[::1]:7001");
}

// --- the adapter against a scripted server ---

// Listens on 127.0.0.1 on a port of the system's choosing; each accepted connection is
// served by `script` on the server's thread, which ends when the script returns.
class ScriptedServer {
public:
    using Script = std::function<void(int fd)>;
    explicit ScriptedServer(Script script) : script_(std::move(script)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 4), 0);
        socklen_t size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            connection_ = fd;
            script_(fd);
            // The server goes when its script ends; the descriptor is closed once the
            // thread is joined, so no other file takes its number meanwhile.
            ::shutdown(fd, SHUT_RDWR);
            finished_ = true;
        });
    }
    ~ScriptedServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        if (connection_ >= 0) ::shutdown(connection_, SHUT_RDWR);
        thread_.join();
        if (connection_ >= 0) ::close(connection_);
    }
    std::uint16_t Port() const { return port_; }
    bool Finished() const { return finished_; }

private:
    Script script_;
    int listener_ = -1;
    std::atomic<int> connection_{-1};
    std::atomic<bool> finished_{false};
    std::uint16_t port_ = 0;
    std::thread thread_;
};

void Send(int fd, const Bytes& bytes) { ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }

// Reads into `got` until it holds `want` somewhere (true) or 5 s pass or the peer closes.
bool ReadUntil(int fd, Bytes& got, const Bytes& want) {
    const auto found = [&] { return std::search(got.begin(), got.end(), want.begin(), want.end()) != got.end(); };
    for (int i = 0; i < 500 && !found(); ++i) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0) continue;
        std::uint8_t buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return found();
        got.insert(got.end(), buffer, buffer + n);
    }
    return found();
}

Bytes Answer(t::ComPortCommand command, std::uint32_t value) {
    std::array<std::uint8_t, t::kMaxReply> out{};
    const std::size_t n = t::TelnetClient::Command(command, value, out);
    Bytes bytes(out.begin(), out.begin() + n);
    bytes[3] = static_cast<std::uint8_t>(bytes[3] + t::kServerAnswerOffset);
    return bytes;
}

// A device server as ser2net runs one in front of a pseudo-terminal: it offers its
// options, takes the COM port option and answers each setting with the value it runs
// (`keepRate`: another rate than asked), never DTR. Then it runs `then`.
ScriptedServer::Script Rfc2217Server(std::uint32_t keepRate, std::function<void(int, Bytes&)> then) {
    return [keepRate, then](int fd) {
        Send(fd, {t::kIac, t::kWill, t::kOptionSuppressGoAhead, t::kIac, t::kWill, t::kOptionEcho, t::kIac, t::kDo,
                  t::kOptionComPort});
        Bytes got;
        // Up to the last of the settings, the purge.
        if (!ReadUntil(fd, got, {t::kIac, t::kSb, t::kOptionComPort, 12, t::kPurgeBoth, t::kIac, t::kSe})) return;
        const std::uint32_t rate = keepRate != 0 ? keepRate : 1000000;
        Send(fd, Answer(t::ComPortCommand::SetBaudRate, rate));
        Send(fd, Answer(t::ComPortCommand::SetDataSize, 8));
        Send(fd, Answer(t::ComPortCommand::SetParity, t::kParityOdd));
        Send(fd, Answer(t::ComPortCommand::SetStopSize, t::kStopOne));
        then(fd, got);
    };
}

class NetworkPortTest : public ::testing::Test {
protected:
    NetworkPortTest() {
        port.onBytesReceived = [this](const std::uint8_t* data, std::uint16_t n) { received.insert(received.end(), data, data + n); };
        port.onLineLost = [this] { ++lost; };
        port.SetBaudRate(1000000);
        port.SetParity(Parity::Odd);
    }
    QtNetworkPort port;
    Bytes received;
    int lost = 0;
};

// A frame with 0xFF in it, as a data chunk of an image may carry.
const Bytes kFrame{0x5C, 0x59, 0x53, 0x57, 0x04, 0xFF, 0x01, 0xFF, 0x02, 0x55};

TEST_F(NetworkPortTest, ARawPortPassesTheBytesUnchangedBothWays) {
    std::atomic<bool> sawFrame{false};
    ScriptedServer server([&](int fd) {
        Send(fd, kFrame);
        Bytes got;
        sawFrame = ReadUntil(fd, got, kFrame) && got == kFrame;
        Bytes rest;
        ReadUntil(fd, rest, {0x00});  // until the client goes
    });
    port.SetPortName("socket://127.0.0.1:" + std::to_string(server.Port()));
    port.OpenPort();
    EXPECT_TRUE(port.IsOpen());
    ASSERT_TRUE(RunEventsUntil([&] { return received.size() >= kFrame.size(); }, 5000));
    EXPECT_EQ(received, kFrame);
    EXPECT_TRUE(port.SendBytes(kFrame.data(), static_cast<std::uint16_t>(kFrame.size())));
    ASSERT_TRUE(RunEventsUntil([&] { return sawFrame.load(); }, 5000));
    // Each exchange is a few bytes: Nagle's algorithm would hold every command back.
    auto* socket = port.findChild<QTcpSocket*>();
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
    port.ClosePort();
    EXPECT_EQ(lost, 0);
}

TEST_F(NetworkPortTest, AConnectionClosedWhileOpenIsALostLineOnce) {
    ScriptedServer server([](int fd) { Send(fd, {0x5C}); });  // and goes
    port.SetPortName("socket://127.0.0.1:" + std::to_string(server.Port()));
    port.OpenPort();
    ASSERT_TRUE(RunEventsUntil([&] { return lost > 0; }, 5000));
    EXPECT_TRUE(port.IsOpen()) << "open until the owner closes it, as a pulled adapter";
    EXPECT_FALSE(port.SendBytes(kFrame.data(), 1));
    RunEventsUntil([] { return false; }, 50);
    EXPECT_EQ(lost, 1);
    ASSERT_TRUE(port.Trouble());
    EXPECT_EQ(port.Trouble()->kind, NetworkTrouble::Kind::Closed);
    port.ClosePort();
}

TEST_F(NetworkPortTest, ARawClientMeetingATelnetServerSaysSoAndPassesNothingOn) {
    ScriptedServer server([](int fd) {
        Send(fd, {t::kIac, t::kWill, t::kOptionSuppressGoAhead, t::kIac, t::kDo, t::kOptionComPort});
        Bytes rest;
        ReadUntil(fd, rest, {0x00});
    });
    port.SetPortName("socket://127.0.0.1:" + std::to_string(server.Port()));
    port.OpenPort();
    ASSERT_TRUE(RunEventsUntil([&] { return lost > 0; }, 5000));
    EXPECT_TRUE(received.empty());
    ASSERT_TRUE(port.Trouble());
    EXPECT_EQ(port.Trouble()->kind, NetworkTrouble::Kind::SpeaksTelnet);
    port.ClosePort();
}

TEST_F(NetworkPortTest, Rfc2217SetsTheLineAndEscapesEvery0xFFBothWays) {
    std::atomic<bool> sawFrame{false}, sawDtr{false}, settingsTaken{false};
    Bytes settings;
    ScriptedServer server(Rfc2217Server(0, [&](int fd, Bytes& got) {
        settings = got;
        settingsTaken = true;
        // The device's frame, its 0xFF doubled on the connection, split by a setting's answer.
        Send(fd, {0x5C, 0x59, 0x53, 0x57, 0x04, t::kIac, t::kIac, 0x01});
        Send(fd, Answer(t::ComPortCommand::SetControl, t::kControlNoFlowControl));
        Send(fd, {t::kIac, t::kIac, 0x02, 0x55});
        Bytes sent;
        Bytes escaped{0x5C, 0x59, 0x53, 0x57, 0x04, 0xFF, 0xFF, 0x01, 0xFF, 0xFF, 0x02, 0x55};
        sawFrame = ReadUntil(fd, sent, escaped);
        sawDtr = ReadUntil(fd, sent, {t::kIac, t::kSb, t::kOptionComPort, 5, t::kControlDtrOn, t::kIac, t::kSe});
        Bytes rest;
        ReadUntil(fd, rest, {0x00});
    }));
    port.SetPortName("rfc2217://127.0.0.1:" + std::to_string(server.Port()));
    port.OpenPort();
    ASSERT_TRUE(RunEventsUntil([&] { return settingsTaken.load() && received.size() >= kFrame.size(); }, 5000));
    const auto has = [&](const Bytes& want) {
        return std::search(settings.begin(), settings.end(), want.begin(), want.end()) != settings.end();
    };
    // Binary both ways, the COM port option, then the line: 1000000 baud, 8 bits, odd, 1 stop.
    EXPECT_TRUE(has({t::kIac, t::kWill, t::kOptionBinary, t::kIac, t::kDo, t::kOptionBinary, t::kIac, t::kWill,
                     t::kOptionComPort}));
    EXPECT_TRUE(has({t::kIac, t::kSb, t::kOptionComPort, 1, 0x00, 0x0F, 0x42, 0x40, t::kIac, t::kSe}));
    EXPECT_TRUE(has({t::kIac, t::kSb, t::kOptionComPort, 2, 8, t::kIac, t::kSe}));
    EXPECT_TRUE(has({t::kIac, t::kSb, t::kOptionComPort, 3, t::kParityOdd, t::kIac, t::kSe}));
    EXPECT_TRUE(has({t::kIac, t::kSb, t::kOptionComPort, 4, t::kStopOne, t::kIac, t::kSe}));
    // The server's offer of ECHO is refused.
    EXPECT_TRUE(has({t::kIac, t::kDont, t::kOptionEcho}));
    EXPECT_EQ(received, kFrame);
    // The server never confirms DTR, as one in front of a pseudo-terminal: the line opened
    // all the same, and DTR goes out when the link raises it.
    EXPECT_TRUE(port.SendBytes(kFrame.data(), static_cast<std::uint16_t>(kFrame.size())));
    port.SetDtr(true);
    ASSERT_TRUE(RunEventsUntil([&] { return sawFrame.load() && sawDtr.load(); }, 5000));
    port.ClosePort();
    EXPECT_EQ(lost, 0);
}

TEST_F(NetworkPortTest, AServerThatKeepsAnotherRateIsAPortThatDidNotOpen) {
    ScriptedServer server(Rfc2217Server(9600, [](int fd, Bytes&) {
        Bytes rest;
        ReadUntil(fd, rest, {0x00});
    }));
    port.SetPortName("rfc2217://127.0.0.1:" + std::to_string(server.Port()));
    try {
        port.OpenPort();
        FAIL() << "opened";
    } catch (const PortError& error) {
        EXPECT_EQ(error.Failure(), PortFailure::BadSettings);
    }
    EXPECT_FALSE(port.IsOpen());
    ASSERT_TRUE(port.Trouble());
    EXPECT_EQ(port.Trouble()->kind, NetworkTrouble::Kind::SettingsRefused);
    EXPECT_EQ(port.Trouble()->rate, 9600u);
}

struct OpeningFailure {
    const char* name;
    ScriptedServer::Script script;  // none: nothing listens
    NetworkTrouble::Kind kind;
};

TEST_F(NetworkPortTest, AnOpeningThatFailsSaysWhy) {
    const OpeningFailure cases[] = {
        {"a server refusing the COM port option",
         [](int fd) {
             Send(fd, {t::kIac, t::kDont, t::kOptionComPort});
             Bytes rest;
             ReadUntil(fd, rest, {0x00});
         },
         NetworkTrouble::Kind::NoComPortControl},
        // A raw port answers with the device's ready frames and no telnet: told at the
        // first frame, not when the bound runs out.
        {"a raw server",
         [](int fd) {
             Send(fd, {0x5C, 0x59, 0x53, 0x57, 0x01, 0x00, 0x9F});
             Bytes rest;
             ReadUntil(fd, rest, {0x00});
         },
         NetworkTrouble::Kind::NoComPortControl},
        {"a server closing at once", [](int) {}, NetworkTrouble::Kind::Closed},
        {"nothing listening", nullptr, NetworkTrouble::Kind::Refused},
    };
    for (const OpeningFailure& c : cases) {
        std::uint16_t tcpPort = 0;
        std::unique_ptr<ScriptedServer> server;
        if (c.script) {
            server = std::make_unique<ScriptedServer>(c.script);
            tcpPort = server->Port();
        } else {
            // A port just freed: nothing listens there.
            ScriptedServer freed([](int) {});
            tcpPort = freed.Port();
        }
        port.SetPortName("rfc2217://127.0.0.1:" + std::to_string(tcpPort));
        const auto started = std::chrono::steady_clock::now();
        EXPECT_THROW(port.OpenPort(), PortError) << c.name;
        // Each is known well before the bound: none waits it out.
        EXPECT_LT(std::chrono::steady_clock::now() - started, QtNetworkPort::kConnectLimit) << c.name;
        EXPECT_FALSE(port.IsOpen()) << c.name;
        ASSERT_TRUE(port.Trouble()) << c.name;
        EXPECT_EQ(port.Trouble()->kind, c.kind) << c.name;
        EXPECT_EQ(port.Trouble()->hostPort, "127.0.0.1:" + std::to_string(tcpPort)) << c.name;
    }
}

}  // namespace
}  // namespace brimsel::testing
