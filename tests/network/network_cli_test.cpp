// brimsel-cli through the real ser2net to the simulated device, over each way a server's
// port is set up: every operation leaves the device holding exactly what it promised, byte
// for byte with telnet's IAC (0xFF) all through names, data and the image; rfc2217:// sets
// the line on the server's side; a server killed mid-write is a lost line that says what
// the console was left holding; a port that cannot be used says why.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>

#include <cstring>
#include <functional>
#include <regex>
#include <sstream>

#include "case_name.h"
#include "link/cp1251.h"
#include "ser2net_fixture.h"

namespace brimsel::testing {
namespace {

// The files a case hands brimsel-cli, each with IACs in it.
struct Inputs {
    std::string plan;    // a year plan whose name has я (0xFF) in it
    std::string module;  // a program module
    std::string image;   // a main program image
    Bytes planData = WithIacs(300, 11);
    Bytes moduleData = WithIacs(1000, 12);
    Bytes imageData = WithIacs(3000, 13);
};

Inputs MakeInputs(const std::filesystem::path& dir) {
    Inputs in;
    in.plan = (dir / "план-заявка.ypl").string();
    in.module = (dir / "modul.vmd").string();
    in.image = (dir / "main.fwb").string();
    WriteBytes(in.plan, in.planData);
    WriteBytes(in.module, in.moduleData);
    WriteBytes(in.image, in.imageData);
    return in;
}

// The name a path is stored under: its code page 1251 bytes, a space after a name of even
// length.
Bytes DeviceName(const std::string& path) {
    const std::string name = Utf8ToCp1251(path);
    Bytes bytes(name.begin(), name.end());
    if (bytes.size() % 2 == 0) bytes.push_back(' ');
    return bytes;
}

std::string FirstDifference(const Bytes& held, const Bytes& wanted) {
    if (held.size() != wanted.size()) return std::to_string(held.size()) + " bytes, not " + std::to_string(wanted.size());
    const auto at = std::mismatch(held.begin(), held.end(), wanted.begin());
    if (at.first == held.end()) return "none";
    return "first at byte " + std::to_string(at.first - held.begin());
}

// --- every operation, over every setup ----------------------------------------------------

struct FileOperation {
    const char* name;
    std::function<std::vector<std::string>(const Inputs&)> args;
    std::function<DeviceHolds(DeviceHolds, const Inputs&)> promised;
};

const FileOperation kOperations[] = {
    {"ls", [](const Inputs&) { return std::vector<std::string>{"ls", "--json"}; },
     [](DeviceHolds held, const Inputs&) { return held; }},
    {"put",
     [](const Inputs& in) { return std::vector<std::string>{"put", in.plan, in.module}; },
     [](DeviceHolds held, const Inputs& in) {
         held.files.push_back({0x0001, DeviceName(in.plan), in.planData});
         held.files.push_back({0x8000, DeviceName(in.module), in.moduleData});
         return held;
     }},
    {"rm",
     [](const Inputs&) { return std::vector<std::string>{"rm", "--name", "заявка1.ypl"}; },
     [](DeviceHolds held, const Inputs&) {
         held.files.erase(held.files.begin() + 1);
         return held;
     }},
    {"erase", [](const Inputs&) { return std::vector<std::string>{"erase", "--yes"}; },
     [](DeviceHolds held, const Inputs&) {
         held.files.clear();
         return held;
     }},
    // The last chunk goes whole, filled up as erased flash.
    {"flash", [](const Inputs& in) { return std::vector<std::string>{"flash", in.image}; },
     [](DeviceHolds held, const Inputs& in) {
         const auto end = std::copy(in.imageData.begin(), in.imageData.end(), held.image.begin());
         std::fill(end, held.image.begin() + static_cast<std::ptrdiff_t>((in.imageData.size() + 31) / 32 * 32), 0xFF);
         return held;
     }},
};

void PrintTo(const FileOperation& op, std::ostream* out) { *out << op.name; }

using OperationCase = std::tuple<Setup, FileOperation>;

class OperationThroughSer2net : public Ser2netTest, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(OperationThroughSer2net, LeavesTheDeviceHoldingWhatItPromised) {
    const auto& [setup, op] = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartDevice());
    ASSERT_NO_FATAL_FAILURE(StartServer(setup));
    const Inputs in = MakeInputs(Dir());
    const DeviceHolds before = ReadStore(StoreDir());
    std::vector<std::string> words = {"--port", ServerPort(), "--device", "console"};
    const auto args = op.args(in);
    words.insert(words.end(), args.begin(), args.end());

    const CliRun run = RunCli(words);
    ASSERT_EQ(run.exit, 0) << run.err;
    const DeviceHolds after = ReadStore(StoreDir());
    const DeviceHolds promised = op.promised(before, in);
    EXPECT_EQ(after.files, promised.files);
    EXPECT_TRUE(after.image == promised.image) << "the image differs: " << FirstDifference(after.image, promised.image);

    if (std::string(op.name) != "ls") return;
    // The listing as read over the line is the device's, names converted from code page 1251.
    const QJsonObject listing = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    const QJsonArray files = listing["files"].toArray();
    ASSERT_EQ(files.size(), static_cast<qsizetype>(after.files.size())) << run.out;
    for (std::size_t i = 0; i < after.files.size(); ++i) {
        const QJsonObject file = files[static_cast<qsizetype>(i)].toObject();
        const StoredFile& held = after.files[i];
        EXPECT_EQ(file["index"].toInt(), static_cast<int>(i) + 1);
        EXPECT_EQ(file["name"].toString().toStdString(), Cp1251ToUtf8(held.name.data(), held.name.size()));
        EXPECT_EQ(file["type"].toInt(), held.type);
        EXPECT_EQ(file["size"].toInt(), static_cast<int>(held.data.size()));
    }
    EXPECT_EQ(listing["free"].toInt(), static_cast<int>(FreeMemory(after.files)));
}

INSTANTIATE_TEST_SUITE_P(Network, OperationThroughSer2net,
                         ::testing::Combine(::testing::ValuesIn(kSetups), ::testing::ValuesIn(kOperations)),
                         [](const ::testing::TestParamInfo<OperationCase>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// --- the line's settings on the server's side --------------------------------------------

// The server's port is opened at 1000000 baud, no parity, two stop bits and RTS/CTS flow
// control, the timer's line is 19200 baud, odd parity, one stop bit, no flow control: what
// the pseudo-terminal holds while brimsel-cli holds the line tells who set it. ser2net
// puts the port back as it found it when the connection ends, so it is read while the
// device sits on the first command (carried out, never answered) and brimsel-cli waits
// for its answer. Linux's pseudo-terminal drops PARENB whatever is asked and keeps PARODD,
// so odd parity shows as PARODD alone; it has no modem lines, so DTR cannot be seen.
struct LineCase {
    const char* name;
    Setup setup;
    speed_t speed;
    bool odd;
    bool twoStops;
    bool rtsCts;
};
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

const LineCase kLineCases[] = {
    // A raw port sets nothing: the server's own settings are the line's.
    {"socket keeps the servers settings", kRawTuned, B1000000, false, true, true},
    {"rfc2217 sets the timers line", kTelnetTuned, B19200, true, false, false},
    {"rfc2217 sets the timers line on a default port", kTelnetDefaults, B19200, true, false, false},
};

class LineSettingsThroughSer2net : public Ser2netTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineSettingsThroughSer2net, ThePseudoTerminalHoldsTheSettingsWhileTheLineIsHeld) {
    const LineCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartDevice({"--device", "timer19200", "--silent-after-pull", "1"}));
    ASSERT_NO_FATAL_FAILURE(StartServer(c.setup, "1000000n82,rtscts,local"));
    QProcess& cli = LaunchCli({"--port", ServerPort(), "--device", "timer19200", "ls"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Commands().empty() || cli.state() == QProcess::NotRunning; }, 30000));
    ASSERT_EQ(cli.state(), QProcess::Running) << cli.readAllStandardError().toStdString();

    const int fd = ::open(Link().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    termios line{};
    const int got = ::tcgetattr(fd, &line);
    ::close(fd);
    ASSERT_EQ(got, 0) << std::strerror(errno);
    // Still waiting for the answer: what was read is what the line held under it.
    ASSERT_EQ(cli.state(), QProcess::Running);

    EXPECT_EQ(::cfgetospeed(&line), c.speed);
    EXPECT_EQ(::cfgetispeed(&line), c.speed);
    EXPECT_EQ((line.c_cflag & PARODD) != 0, c.odd);
    EXPECT_EQ((line.c_cflag & CSTOPB) != 0, c.twoStops);
    EXPECT_EQ((line.c_cflag & CRTSCTS) != 0, c.rtsCts);
    // brimsel-cli would wait out its watchdog for the answer: the fixture ends it.
}

INSTANTIATE_TEST_SUITE_P(Network, LineSettingsThroughSer2net, ::testing::ValuesIn(kLineCases),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return TestName(info.param.name); });

// --- the server killed in the middle of an image write ----------------------------------

enum class Killing {
    // SIGTERM from the device right after its answer to command N went out: ser2net shuts
    // down on its own, whether or not it passed that answer on.
    TermAfterAnswer,
    // SIGKILL while the device sits on command N, carried out and not answered: the system
    // closes the connection for the dead server.
    KillWhileTheDeviceHoldsACommand,
};
void PrintTo(Killing killing, std::ostream* out) {
    *out << (killing == Killing::TermAfterAnswer ? "TermAfterAnswer" : "KillWhileTheDeviceHoldsACommand");
}
constexpr int kKilledAt = 20;  // a chunk of the 3000-byte image's programming

using KillCase = std::tuple<Setup, Killing>;

class ServerKilledMidWrite : public Ser2netTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(ServerKilledMidWrite, IsALostLineThatSaysWhatTheConsoleHolds) {
    const auto& [setup, killing] = GetParam();
    const std::string n = std::to_string(kKilledAt);
    if (killing == Killing::TermAfterAnswer)
        ASSERT_NO_FATAL_FAILURE(
            StartDevice({"--signal-after", n, "--signal", "TERM", "--signal-pid-file", ServerPidFile().string()}));
    else
        ASSERT_NO_FATAL_FAILURE(StartDevice({"--silent-after-pull", n}));
    ASSERT_NO_FATAL_FAILURE(StartServer(setup));
    const Inputs in = MakeInputs(Dir());
    const DeviceHolds before = ReadStore(StoreDir());

    QProcess& cli = LaunchCli({"--port", ServerPort(), "--device", "console", "flash", in.image});
    if (killing == Killing::KillWhileTheDeviceHoldsACommand) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return Commands().size() >= std::size_t(kKilledAt) || cli.state() == QProcess::NotRunning; }, 30000));
        ASSERT_EQ(cli.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(Server().processId()), SIGKILL);
    }
    const CliRun run = Wait(cli);
    ASSERT_TRUE(Server().waitForFinished(10000)) << "the server was never stopped";

    EXPECT_EQ(run.exit, 4) << run.err;
    EXPECT_NE(run.err.find("the line was lost"), std::string::npos) << run.err;
    const DeviceHolds after = ReadStore(StoreDir());
    EXPECT_EQ(after.files, before.files) << "an image write changed the files";

    // The bytes it says were programmed are there, and nothing past the chunk that was on
    // its way when the line went.
    std::smatch said;
    ASSERT_TRUE(std::regex_search(run.err, said,
                                  std::regex(R"(while programming at address [0-9A-F]+h \((\d+) of 3000 bytes programmed\))")))
        << run.err;
    const std::size_t programmed = std::stoul(said[1].str());
    ASSERT_LT(programmed, in.imageData.size()) << run.err;
    EXPECT_TRUE(std::equal(in.imageData.begin(), in.imageData.begin() + static_cast<std::ptrdiff_t>(programmed),
                           after.image.begin()))
        << "fewer bytes than said were programmed: " << run.err;
    const std::size_t untouched = std::min(programmed + 32, kImageSize);
    EXPECT_TRUE(std::equal(after.image.begin() + static_cast<std::ptrdiff_t>(untouched), after.image.end(),
                           before.image.begin() + static_cast<std::ptrdiff_t>(untouched)))
        << "the console holds more of the image than said: " << run.err;
}

INSTANTIATE_TEST_SUITE_P(Network, ServerKilledMidWrite,
                         ::testing::Combine(::testing::ValuesIn(kSetups),
                                            ::testing::Values(Killing::TermAfterAnswer,
                                                              Killing::KillWhileTheDeviceHoldsACommand)),
                         [](const ::testing::TestParamInfo<KillCase>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    ::testing::PrintToString(std::get<1>(info.param));
                         });

// --- a port that cannot be used ------------------------------------------------------------

// A TCP port of 127.0.0.1 that is taken and listens to nobody: a connection to it is refused.
class RefusingPort {
public:
    RefusingPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            ADD_FAILURE() << "no port to refuse on: " << std::strerror(errno);
        port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

struct OpeningCase {
    const char* name;
    const char* scheme;            // how the port is named
    std::optional<Setup> server;   // the server that answers, if any
    const char* host;              // a host to use instead of the server's or the refusing port's
    std::string (*says)(const std::string& hostPort);
};
void PrintTo(const OpeningCase& c, std::ostream* out) { *out << c.name; }

const OpeningCase kOpeningCases[] = {
    {"socket refused", "socket://", std::nullopt, nullptr,
     [](const std::string& hp) { return "cannot open the port: connection refused by " + hp; }},
    {"rfc2217 refused", "rfc2217://", std::nullopt, nullptr,
     [](const std::string& hp) { return "cannot open the port: connection refused by " + hp; }},
    {"unknown host", "socket://", std::nullopt, "no-such-host.invalid:2217",
     [](const std::string& hp) { return "cannot open the port: no such host: " + hp; }},
    // Nothing goes to the device: the telnet server's negotiation comes before any byte of it.
    {"socket at a telnet accepter", "socket://", kTelnetTuned, nullptr,
     [](const std::string& hp) { return "cannot use the port: the server speaks telnet: use rfc2217://" + hp; }},
    // The raw server hands on the device's ready frames and never takes the option up.
    {"rfc2217 at a raw accepter", "rfc2217://", kRawTuned, nullptr,
     [](const std::string& hp) {
         return "cannot open the port: the server at " + hp + " does not take RFC 2217 port control: use socket://" + hp;
     }},
};

class PortThatCannotBeUsed : public Ser2netTest, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(PortThatCannotBeUsed, SaysWhyAndLeavesTheDeviceAlone) {
    const OpeningCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartDevice());
    RefusingPort refusing;
    std::string hostPort = refusing.HostPort();
    if (c.server) {
        ASSERT_NO_FATAL_FAILURE(StartServer(*c.server));
        hostPort = HostPort();
    }
    if (c.host) hostPort = c.host;
    const DeviceHolds before = ReadStore(StoreDir());

    QElapsedTimer clock;
    clock.start();
    const CliRun run = RunCli({"--port", std::string(c.scheme) + hostPort, "--device", "console", "ls"});
    const qint64 ms = clock.elapsed();
    EXPECT_EQ(run.exit, 3) << run.err;
    EXPECT_NE(run.err.find(c.says(hostPort)), std::string::npos) << run.err;
    // Within the opening's own bound (5 s), not the device's 20-second watchdog.
    EXPECT_LT(ms, 15000);
    EXPECT_TRUE(Commands().empty()) << "the device carried out a command";
    const DeviceHolds after = ReadStore(StoreDir());
    EXPECT_EQ(after.files, before.files);
    EXPECT_TRUE(after.image == before.image);
}

INSTANTIATE_TEST_SUITE_P(Network, PortThatCannotBeUsed, ::testing::ValuesIn(kOpeningCases),
                         [](const ::testing::TestParamInfo<OpeningCase>& info) { return TestName(info.param.name); });

// --- network and local ports in one run ---------------------------------------------------

TEST_F(Ser2netTest, NetworkAndLocalPortsGoTogetherInOneRun) {
    // One console behind ser2net, one on its own line.
    StartDevice();
    StartServer(kRawTuned);
    ServedDevice direct;
    direct.StartDevice();
    const CliRun run = RunCli({"--ports", ServerPort() + "," + direct.Link(), "--device", "console", "df", "--json"});
    ASSERT_EQ(run.exit, 0) << run.err;
    std::vector<std::string> ports;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        ports.push_back(record["port"].toString().toStdString());
        EXPECT_GT(record["free"].toInt(), 0) << line;
    }
    std::sort(ports.begin(), ports.end());
    std::vector<std::string> wanted{ServerPort(), direct.Link()};
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(ports, wanted) << run.out;
}

}  // namespace
}  // namespace brimsel::testing
