#pragma once
// The real programs with a real device server between them: brimsel-sim plays the device
// on a pseudo-terminal and keeps its files in a store folder, ser2net serves that line on
// a TCP port of 127.0.0.1 that the system picks, and brimsel-cli (or the window) reaches it
// as socket:// or rfc2217://. The store folder is the truth every case is held against; it
// is read here on its own, never through the simulator's code.
//
// Every process is the test's child, killed with it should the test program die, and
// ended in TearDown whatever the case did.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <unistd.h>

namespace brimsel::testing {

using Bytes = std::vector<std::uint8_t>;

// --- the store folder, as brimsel-sim documents it --------------------------------------

struct StoredFile {
    std::uint16_t type = 0;
    Bytes name;  // code page 1251, as the device keeps it
    Bytes data;
    bool operator==(const StoredFile&) const = default;
};
inline void PrintTo(const StoredFile& f, std::ostream* out) {
    *out << "{type " << std::hex << std::setw(4) << std::setfill('0') << f.type << std::dec << ", name \""
         << std::string(f.name.begin(), f.name.end()) << "\" (" << f.name.size() << " bytes), " << f.data.size()
         << " data bytes}";
}

constexpr std::size_t kImageSize = 65536;

struct DeviceHolds {
    std::vector<StoredFile> files;
    Bytes image;
};

inline Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes FromHex(const std::string& hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// `index` names each file's type, data file and name bytes in directory order; `image`
// is the main program image, erased (0xFF) while the store holds none.
inline DeviceHolds ReadStore(const std::filesystem::path& dir) {
    DeviceHolds held;
    std::ifstream index(dir / "index");
    std::string line;
    std::getline(index, line);  // the heading
    while (std::getline(index, line)) {
        std::istringstream fields(line);
        std::string type, data, name;
        if (!(fields >> type >> data >> name)) {
            ADD_FAILURE() << "store index line: " << line;
            continue;
        }
        held.files.push_back({static_cast<std::uint16_t>(std::stoi(type, nullptr, 16)), FromHex(name),
                              ReadBytes(dir / data)});
    }
    held.image = std::filesystem::exists(dir / "image") ? ReadBytes(dir / "image") : Bytes(kImageSize, 0xFF);
    return held;
}

inline void WriteStore(const std::filesystem::path& dir, const DeviceHolds& held) {
    std::filesystem::create_directories(dir);
    std::ofstream index(dir / "index");
    index << "brimsel-sim store 1\n";
    for (std::size_t i = 0; i < held.files.size(); ++i) {
        const StoredFile& f = held.files[i];
        const std::string data = "file-" + std::to_string(i + 1) + ".dat";
        index << std::hex << std::uppercase << std::setw(4) << std::setfill('0') << f.type << ' ' << data << ' ';
        for (const std::uint8_t b : f.name) index << std::setw(2) << int(b);
        index << std::dec << '\n';
        WriteBytes(dir / data, f.data);
    }
    if (!held.image.empty()) WriteBytes(dir / "image", held.image);
}

// Bytes for the line to carry with 0xFF among them: telnet's IAC, which rfc2217:// must
// send doubled and take back single. Runs of it, IAC followed by what would be a telnet
// command (SE, SB, WILL, DO), and every 32-byte chunk holding other bytes too, so a chunk
// that never arrived cannot pass for one of erased 0xFF.
inline Bytes WithIacs(std::size_t n, unsigned seed) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 2654435761u + seed) >> 11);
    static constexpr std::uint8_t kIacs[][3] = {
        {0xFF, 0xFF, 0xFF}, {0xFF, 0xF0, 0x01}, {0xFF, 0xFA, 0x2C}, {0xFF, 0xFB, 0x00}, {0xFF, 0xFD, 0x2C}};
    for (std::size_t at = 5, k = 0; at + 3 <= n; at += 13, ++k)
        std::copy(std::begin(kIacs[k % 5]), std::end(kIacs[k % 5]), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    // Both ends of a chunk, and the last byte.
    for (std::size_t at = 31; at < n; at += 32) bytes[at] = 0xFF;
    bytes[n - 1] = 0xFF;
    return bytes;
}

// What the device holds when a case begins: a name with я (0xFF in code page 1251), a
// size of 255 and a type code with 0xFF in it, so a listing over telnet carries IACs too,
// and an image that is not erased, so every 0xFF an image write leaves there was written.
inline DeviceHolds InitialHolding() {
    DeviceHolds held;
    const Bytes plan = {0xE7, 0xE0, 0xFF, 0xE2, 0xEA, 0xE0, '1', '.', 'y', 'p', 'l'};  // заявка1.ypl
    held.files = {
        {0x8000, Bytes{'M', 'O', 'D', 'U', 'L', '.', 'V', 'M', 'D'}, WithIacs(100, 1)},
        {0x0001, plan, WithIacs(255, 2)},
        {0x12FF, Bytes{'N', 'O', 'T', 'E', 'S', '.', 'T', 'X', 'T'}, WithIacs(37, 3)},
    };
    held.image.resize(kImageSize);
    for (std::size_t i = 0; i < kImageSize; ++i) held.image[i] = static_cast<std::uint8_t>(0x20 + i % 91);
    return held;
}

// The device's free memory for `files`: the capacity less each file's header (7 bytes and
// its name), data and 20 bytes of directory.
inline std::size_t FreeMemory(const std::vector<StoredFile>& files, std::size_t capacity = 65535) {
    for (const StoredFile& f : files) capacity -= 7 + f.name.size() + f.data.size() + 20;
    return capacity;
}

// --- ser2net -----------------------------------------------------------------------------

// Where ser2net is, on the path or in the system folders a user's path may leave out.
inline std::string FindSer2net() {
    std::vector<std::string> folders;
    if (const char* path = std::getenv("PATH")) {
        std::istringstream parts(path);
        for (std::string folder; std::getline(parts, folder, ':');) folders.push_back(folder);
    }
    folders.insert(folders.end(), {"/usr/sbin", "/usr/local/sbin", "/sbin"});
    for (const std::string& folder : folders) {
        const std::string candidate = folder + "/ser2net";
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// How the server's port is set up. Tuned is what brimsel-cli advises for a line in lock
// step: no Nagle on the accepter, no waiting for more characters before sending; defaults
// leave both, and let one client at a time in.
struct Setup {
    const char* name;
    bool telnet;  // a telnet(rfc2217) accepter, reached as rfc2217://; else raw, as socket://
    bool tuned;
};
inline void PrintTo(const Setup& s, std::ostream* out) { *out << s.name; }
inline constexpr Setup kRawTuned{"RawTuned", false, true};
inline constexpr Setup kRawDefaults{"RawDefaults", false, false};
inline constexpr Setup kTelnetTuned{"TelnetTuned", true, true};
inline constexpr Setup kTelnetDefaults{"TelnetDefaults", true, false};
inline constexpr Setup kSetups[] = {kRawTuned, kRawDefaults, kTelnetTuned, kTelnetDefaults};

// The TCP port a process listens on: one of its descriptors is a socket whose inode the
// kernel lists as listening (state 0A) in /proc/net/tcp.
inline std::optional<std::uint16_t> ListeningPort(qint64 pid) {
    std::set<std::string> sockets;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        if (target.rfind("socket:[", 0) == 0) sockets.insert(target.substr(8, target.size() - 9));
    }
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
            continue;
        if (state == "0A" && sockets.count(inode))
            return static_cast<std::uint16_t>(std::stoul(local.substr(local.find(':') + 1), nullptr, 16));
    }
    return std::nullopt;
}

struct CliRun {
    int exit = -1;
    std::string out;
    std::string err;
};

// The device and its server, for any fixture: a window's as well as the command line's.
class ServedDevice {
public:
    static constexpr int kStartMs = 20000;

    ServedDevice() : ser2net_(FindSer2net()) { dir_ = scratch_.path().toStdString(); }
    ~ServedDevice() {
        // The program first, so it never sees its server or device go as part of a case.
        for (auto& cli : clis_) End(*cli);
        if (server_) End(*server_);
        if (sim_) End(*sim_);
    }
    ServedDevice(const ServedDevice&) = delete;
    ServedDevice& operator=(const ServedDevice&) = delete;

    // Whether the case can run here; a fixture skips it otherwise.
    bool Ser2netInstalled() const { return !ser2net_.empty(); }
    static constexpr const char* kNoSer2net = "ser2net is not installed (Debian: apt-get install ser2net)";
    const std::filesystem::path& Dir() const { return dir_; }
    std::string Link() const { return (dir_ / "port").string(); }
    std::filesystem::path StoreDir() const { return dir_ / "store"; }
    std::filesystem::path ServerPidFile() const { return dir_ / "server-pid"; }

    // The simulated device on its store, holding `initial`, with `extra` options.
    void StartDevice(const std::vector<std::string>& extra = {}, const DeviceHolds& initial = InitialHolding()) {
        WriteStore(StoreDir(), initial);
        QStringList args = {"--link", QString::fromStdString(Link()), "--store", QString::fromStdString(StoreDir().string()),
                            "--command-log", QString::fromStdString((dir_ / "commands").string()), "--ready-interval", "20"};
        for (const std::string& a : extra) args << QString::fromStdString(a);
        sim_ = Spawn(QStringLiteral(BRIMSEL_SIM_PATH), args, "sim");
        // It prints the port once the store is loaded and the link made.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const Bytes out = ReadBytes(dir_ / "sim.out");
                return std::find(out.begin(), out.end(), '\n') != out.end() || sim_->state() == QProcess::NotRunning;
            },
            kStartMs));
        ASSERT_EQ(sim_->state(), QProcess::Running) << "brimsel-sim: " << Said("sim");
    }

    // ser2net in front of the device's line, its connector set to `line` as ser2net spells
    // it; returns once its accepter listens (the kernel answers a connection from then on).
    void StartServer(const Setup& setup, const std::string& line = "1000000o81,local") {
        setup_ = setup;
        std::ofstream yaml(dir_ / "ser2net.yaml");
        yaml << "connection: &device\n"
             << "  accepter: " << (setup.telnet ? "telnet(rfc2217)," : "") << (setup.tuned ? "tcp(nodelay)" : "tcp")
             << ",127.0.0.1,0\n"
             << "  connector: serialdev," << Link() << "," << line << "\n";
        if (setup.tuned) yaml << "  options:\n    chardelay: false\n    kickolduser: true\n";
        yaml.close();
        // -n: in the foreground, so its id is the child's; -u: no lock files in the system's
        // lock folder, which a user may not write.
        server_ = Spawn(QString::fromStdString(ser2net_),
                        {"-n", "-u", "-c", QString::fromStdString((dir_ / "ser2net.yaml").string())}, "ser2net");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                tcpPort_ = ListeningPort(server_->processId());
                return tcpPort_ || server_->state() == QProcess::NotRunning;
            },
            kStartMs))
            << "ser2net never listened: " << Said("ser2net");
        ASSERT_TRUE(tcpPort_) << "ser2net ended: " << Said("ser2net");
        std::ofstream(ServerPidFile()) << server_->processId() << '\n';
    }

    std::string HostPort() const { return "127.0.0.1:" + std::to_string(tcpPort_.value_or(0)); }
    // The port as a technician names the server's port: by the kind its accepter speaks.
    std::string ServerPort() const { return (setup_.telnet ? "rfc2217://" : "socket://") + HostPort(); }
    QProcess& Server() { return *server_; }

    // brimsel-cli with `words`, away from the settings of whoever runs the tests.
    QProcess& LaunchCli(const std::vector<std::string>& words) {
        QStringList args = {"--settings-dir", QString::fromStdString((dir_ / "settings").string())};
        for (const std::string& w : words) args << QString::fromStdString(w);
        clis_.push_back(std::make_unique<QProcess>());
        QProcess& cli = *clis_.back();
        Own(cli);
        // A name that is looked up is looked up once, a second at most: a machine whose name
        // server does not answer would otherwise spend the whole opening bound on it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("RES_OPTIONS"), QStringLiteral("timeout:1 attempts:1"));
        cli.setProcessEnvironment(environment);
        cli.start(QStringLiteral(BRIMSEL_CLI_PATH), args);
        EXPECT_TRUE(cli.waitForStarted()) << "brimsel-cli";
        return cli;
    }
    static CliRun Wait(QProcess& cli, int ms = 120000) {
        EXPECT_TRUE(cli.waitForFinished(ms)) << "brimsel-cli did not end";
        CliRun run;
        run.exit = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
        run.out = cli.readAllStandardOutput().toStdString();
        run.err = cli.readAllStandardError().toStdString();
        return run;
    }
    CliRun RunCli(const std::vector<std::string>& words) { return Wait(LaunchCli(words)); }

    // The commands the device carried out, one line each (number, code, address or index,
    // the time its answer went out or "-").
    std::vector<std::string> Commands() const {
        std::vector<std::string> lines;
        std::ifstream log(dir_ / "commands");
        for (std::string line; std::getline(log, line);)
            if (!line.empty()) lines.push_back(line);
        return lines;
    }

    // What a child wrote, for a failure's message.
    std::string Said(const std::string& who) const {
        const Bytes out = ReadBytes(dir_ / (who + ".out"));
        const Bytes err = ReadBytes(dir_ / (who + ".err"));
        return std::string(out.begin(), out.end()) + std::string(err.begin(), err.end());
    }

private:
    // Dies with the test program: a crash or a timeout leaves no server behind.
    static void Own(QProcess& process) {
        const pid_t parent = ::getpid();
        process.setChildProcessModifier([parent] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
        });
    }
    // Its output goes to files, so a pipe nobody reads never holds it up.
    std::unique_ptr<QProcess> Spawn(const QString& program, const QStringList& args, const std::string& who) {
        auto process = std::make_unique<QProcess>();
        Own(*process);
        process->setStandardOutputFile(QString::fromStdString((dir_ / (who + ".out")).string()));
        process->setStandardErrorFile(QString::fromStdString((dir_ / (who + ".err")).string()));
        process->start(program, args);
        EXPECT_TRUE(process->waitForStarted()) << program.toStdString() << ": " << process->errorString().toStdString();
        return process;
    }
    static void End(QProcess& process) {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished(10000);
    }

    std::string ser2net_;
    QTemporaryDir scratch_;
    std::filesystem::path dir_;
    std::unique_ptr<QProcess> sim_;
    std::unique_ptr<QProcess> server_;
    std::vector<std::unique_ptr<QProcess>> clis_;
    std::optional<std::uint16_t> tcpPort_;
    Setup setup_ = kRawTuned;
};

class Ser2netTest : public ::testing::Test, public ServedDevice {
protected:
    void SetUp() override {
        if (!Ser2netInstalled()) GTEST_SKIP() << kNoSer2net;
    }
};

}  // namespace brimsel::testing
