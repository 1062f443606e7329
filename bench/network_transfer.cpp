// brimsel-cli through a serial device server: `flash` of a 65535-byte image into a paced
// simulated console reached through ser2net on 127.0.0.1, against the same console's
// pseudo-terminal opened directly and the bare poll() loop on that pseudo-terminal, taking
// turns in the same run; then fleets (1, 8 and 32 consoles by default) from one
// brimsel-cli, each console its own paced brimsel-sim behind its own ser2net port, against
// the same fleets on their pseudo-terminals directly.
//
// Usage: bench_network_transfer [--size N] [--runs N] [--setups a,b,...] [--fleet 1,8,32]
//                               [--cli PATH] [--sim PATH] [--ser2net PATH]
//   setups: loop, direct, socket, rfc2217, socket-defaults, rfc2217-defaults (the default
//   set), and socket-nagle (no character delay, Nagle left on: tens of ms an exchange, so
//   give it a small --size) and socket-chardelay (the character delay left on, no Nagle),
//   which tell ser2net's two defaults apart. `--setups none` or `--fleet none` leaves the
//   single console or the fleets out.
//
// ser2net is a process of its own, as on a device server, and so is every simulated console,
// so each one's CPU time can be told apart (from /proc/PID/stat: the simulators and ser2net
// share the machine's cores with brimsel-cli). Exits 77 when ser2net is not installed, for
// ctest to count the short run as skipped rather than failed. Every process it starts is
// stopped when it ends, and is killed with it if it is killed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bare_loop.h"
#include "fake_dialogs.h"
#include "fake_listing_view.h"
#include "fakes.h"
#include "firmware/firmware_writer.h"

using namespace brimsel;
using namespace brimsel::testing;
namespace fs = std::filesystem;

namespace {

constexpr int kSkipped = 77;

// ---- the processes it starts ------------------------------------------------------------

// Known to the signal handler, so an interrupted run leaves nothing behind.
constexpr int kMaxChildren = 256;
volatile sig_atomic_t gChildCount = 0;
pid_t gChildren[kMaxChildren];

void KillChildrenAndDie(int signal) {
    for (int i = 0; i < gChildCount; ++i)
        if (gChildren[i] > 0) ::kill(gChildren[i], SIGKILL);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void Forget(pid_t pid) {
    for (int i = 0; i < gChildCount; ++i)
        if (gChildren[i] == pid) gChildren[i] = 0;
}

// fork and exec rather than posix_spawn: the child asks to be killed with this process,
// which a benchmark killed by ctest's timeout would otherwise leave running.
pid_t Spawn(const std::vector<std::string>& args, int stdoutFd, const std::string& stderrPath) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        // Close-on-exec: the copies dup2 makes are the only ones the program keeps.
        const int err = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (err >= 0) ::dup2(err, STDERR_FILENO);
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        ::dup2(stdoutFd >= 0 ? stdoutFd : null, STDOUT_FILENO);
        ::dup2(null, STDIN_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    for (int i = 0; i < kMaxChildren; ++i) {
        if (i < gChildCount && gChildren[i] != 0) continue;
        gChildren[i] = pid;
        if (i == gChildCount) gChildCount = gChildCount + 1;
        break;
    }
    return pid;
}

// SIGTERM, then SIGKILL after a second.
void Stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        const pid_t reaped = ::waitpid(pid, nullptr, WNOHANG);
        if (reaped == pid || reaped < 0) return Forget(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    Forget(pid);
}

bool Alive(pid_t pid) { return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }

// user + system time of a running process, all its threads, in seconds.
double ProcessCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    // After the name: state is field 3, utime 14 and stime 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::atof(field.c_str());
        if (i == 15) stime = std::atof(field.c_str());
    }
    return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The machine's CPU time in seconds of all cores: busy (every state but idle and iowait)
// and, of that, what ran at a raised nice value (other builds started at nice 19).
struct MachineCpu {
    double busy = 0, niced = 0;
};
MachineCpu ReadMachineCpu() {
    std::ifstream in("/proc/stat");
    std::string cpu;
    double v[8] = {};
    in >> cpu;
    for (double& x : v) in >> x;
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    // user nice system idle iowait irq softirq steal
    return {(v[0] + v[1] + v[2] + v[5] + v[6] + v[7]) / tick, v[1] / tick};
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// ---- the simulated consoles and ser2net ---------------------------------------------------

struct Console {
    pid_t pid = -1;
    std::string link;  // the symbolic link brimsel-sim made to its pseudo-terminal
    std::string pty;   // what it points to
};

bool WaitFor(const std::function<bool()>& ready, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ready();
}

std::vector<Console> StartConsoles(const std::string& sim, const fs::path& dir, int n) {
    std::vector<Console> consoles;
    for (int i = 0; i < n; ++i) {
        Console c;
        c.link = (dir / ("console" + std::to_string(i))).string();
        c.pid = Spawn({sim, "--link", c.link, "--pace", "--ready-interval", "50"}, -1,
                      (dir / ("console" + std::to_string(i) + ".log")).string());
        consoles.push_back(c);
    }
    for (Console& c : consoles) {
        std::error_code ec;
        if (WaitFor([&] { return fs::is_symlink(c.link, ec); }, 5000)) {
            c.pty = fs::canonical(c.link, ec).string();
            continue;
        }
        for (const Console& started : consoles) Stop(started.pid);
        return {};
    }
    return consoles;
}

// Free TCP ports on 127.0.0.1, held until all are picked so none is handed out twice.
std::vector<int> FreePorts(int n) {
    std::vector<int> sockets, ports;
    for (int i = 0; i < n; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return {};
        sockets.push_back(s);
        ports.push_back(ntohs(a.sin_port));
    }
    for (const int s : sockets) ::close(s);
    return ports;
}

std::set<int> ListeningPorts() {
    std::set<int> ports;
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string slot, local, remote, state;
        f >> slot >> local >> remote >> state;
        if (state == "0A" && local.rfind("0100007F:", 0) == 0) ports.insert(std::stoi(local.substr(9), nullptr, 16));
    }
    return ports;
}

// How each kind of ser2net port is set up. Tuned: no character delay and no Nagle.
struct Accepter {
    const char* setup;
    const char* scheme;
    const char* accepter;  // before ",127.0.0.1,PORT"
    bool chardelay;
};
constexpr Accepter kAccepters[] = {
    {"socket", "socket://", "tcp(nodelay)", false},
    {"rfc2217", "rfc2217://", "telnet(rfc2217),tcp(nodelay)", false},
    {"socket-defaults", "socket://", "tcp", true},
    {"rfc2217-defaults", "rfc2217://", "telnet(rfc2217),tcp", true},
    {"socket-nagle", "socket://", "tcp", false},
    {"socket-chardelay", "socket://", "tcp(nodelay)", true},
};

const Accepter* AccepterOf(const std::string& setup) {
    for (const Accepter& a : kAccepters)
        if (setup == a.setup) return &a;
    return nullptr;
}

struct Server {
    pid_t pid = -1;
    std::map<std::string, int> consolePorts;  // console 0's port of each setup
    std::vector<int> fleetPorts;              // each console's tuned raw port
    std::string log;

    std::string Url(const std::string& setup) const {
        return std::string(AccepterOf(setup)->scheme) + "127.0.0.1:" + std::to_string(consolePorts.at(setup));
    }
};

std::string ConnectionYaml(const std::string& name, const Accepter& a, int port, const std::string& device) {
    std::string yaml = "connection: &" + name + "\n  accepter: " + a.accepter + ",127.0.0.1," + std::to_string(port) +
                       "\n  connector: serialdev," + device + ",1000000o81,local\n";
    // The defaults setups leave the character delay as ser2net ships it, as an administrator
    // who wrote no options would. kickolduser keeps a run whose client died from locking the
    // console's port for every run after it.
    yaml += "  options:\n    kickolduser: true\n";
    if (!a.chardelay) yaml += "    chardelay: false\n";
    return yaml;
}

std::optional<Server> StartServer(const std::string& ser2net, const fs::path& dir, const std::vector<Console>& consoles,
                                  const std::vector<std::string>& setups) {
    std::vector<std::string> ofConsole0;
    for (const auto& s : setups)
        if (AccepterOf(s) && s != "socket") ofConsole0.push_back(s);
    const std::vector<int> ports = FreePorts(static_cast<int>(consoles.size() + ofConsole0.size()));
    if (ports.size() != consoles.size() + ofConsole0.size()) return std::nullopt;
    Server server;
    std::string yaml;
    std::size_t next = 0;
    for (std::size_t i = 0; i < consoles.size(); ++i) {
        server.fleetPorts.push_back(ports[next]);
        yaml += ConnectionYaml("raw" + std::to_string(i), *AccepterOf("socket"), ports[next++], consoles[i].link);
    }
    if (!server.fleetPorts.empty()) server.consolePorts["socket"] = server.fleetPorts[0];
    for (const auto& s : ofConsole0) {
        server.consolePorts[s] = ports[next];
        std::string name = s;
        std::replace(name.begin(), name.end(), '-', '_');
        yaml += ConnectionYaml(name, *AccepterOf(s), ports[next++], consoles[0].link);
    }
    const fs::path config = dir / "ser2net.yaml";
    std::ofstream(config) << yaml;
    server.log = (dir / "ser2net.log").string();
    server.pid = Spawn({ser2net, "-n", "-c", config.string(), "-P", (dir / "ser2net.pid").string()}, -1, server.log);
    const bool listening = WaitFor(
        [&] {
            const std::set<int> open = ListeningPorts();
            return std::all_of(ports.begin(), ports.end(), [&](int p) { return open.count(p) > 0; });
        },
        5000);
    if (!listening) {
        std::ifstream in(server.log);
        std::fprintf(stderr, "ser2net did not listen within 5 s:\n%s\n",
                     std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()).c_str());
        Stop(server.pid);
        return std::nullopt;
    }
    return server;
}

// ser2net lets go of a console's line a moment after its client left; the next run, on the
// pseudo-terminal or through another of its ports, must not find it still open.
void WaitServerReleased(const Server& server, const std::vector<Console>& consoles) {
    const fs::path fds = "/proc/" + std::to_string(server.pid) + "/fd";
    WaitFor(
        [&] {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(fds, ec)) {
                const std::string target = fs::read_symlink(entry.path(), ec).string();
                for (const Console& c : consoles)
                    if (target == c.pty) return false;
            }
            return true;
        },
        5000);
}

// ---- the runs -----------------------------------------------------------------------------

struct Timing {
    double seconds = 0;      // queueing to the closed port; with several consoles the slowest
    double wallSeconds = 0;  // start to exit of brimsel-cli
    double cliCpu = 0;       // brimsel-cli's user and system time
    double serverCpu = 0;    // ser2net's during the run
    double simsCpu = 0;      // the simulators' in use, together
    double machineBusy = 0;  // every core's busy time, the other builds' included
    double machineNiced = 0;
    int adapterDelayMs = -1;  // the largest adapter_delay_ms of the done events; -1 none
    int notes = 0;            // slow-line notes on standard error
    std::vector<std::string> noteTexts;
    bool ok = false;
};

std::vector<std::uint8_t> Image(std::size_t size) {
    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    return image;
}

Timing Loop(const Console& console, const std::vector<std::uint8_t>& image) {
    FakeDisplay display;
    FakeListingView table;
    FakeDialogs dialogs;
    bench::BareLoop line(display, table, dialogs, console.link);
    line.Port().SetBaudRate(1000000);
    QElapsedTimer clock;
    clock.start();
    line.Session().firmware.QueueImage(image);
    const bool done = line.ServeUntilIdle(600000);
    Timing t;
    t.seconds = t.wallSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    t.ok = done && !display.outcomes.empty() && display.outcomes.back().kind == Outcome::Kind::Done;
    return t;
}

Timing Cli(const std::string& cli, const fs::path& dir, const std::string& imagePath, const std::vector<std::string>& ports,
           const std::vector<pid_t>& sims, const Server* server) {
    std::string list;
    for (const auto& p : ports) list += (list.empty() ? "" : ",") + p;
    // Not --quiet: whether the slow-line note comes is measured too.
    const std::vector<std::string> args = {cli, "flash", imagePath, "--device", "console", "--events", "--ports", list};
    const std::string errPath = (dir / "cli.err").string();
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    double simsBefore = 0;
    for (const pid_t s : sims) simsBefore += ProcessCpuSeconds(s);
    const double serverBefore = server ? ProcessCpuSeconds(server->pid) : 0;
    const MachineCpu machineBefore = ReadMachineCpu();
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = Spawn(args, out[1], errPath);
    ::close(out[1]);
    std::string events;
    char buffer[4096];
    // A run that hangs is killed: ten minutes is far beyond any setup's 64 KiB.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    bool killed = false;
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, 200);
        if (ready > 0) {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            events.append(buffer, static_cast<std::size_t>(n));
        } else if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Forget(pid);
    Timing t;
    t.wallSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const MachineCpu machineAfter = ReadMachineCpu();
    t.machineBusy = machineAfter.busy - machineBefore.busy;
    t.machineNiced = machineAfter.niced - machineBefore.niced;
    for (const pid_t s : sims) t.simsCpu += ProcessCpuSeconds(s);
    t.simsCpu -= simsBefore;
    if (server) t.serverCpu = ProcessCpuSeconds(server->pid) - serverBefore;
    const auto seconds = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; };
    t.cliCpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    t.ok = !killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    int done = 0;
    std::istringstream lines(events);
    for (std::string line; std::getline(lines, line);) {
        const QJsonObject e = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (e["event"].toString() != QLatin1String("done")) continue;
        ++done;
        t.seconds = std::max(t.seconds, e["seconds"].toDouble());
        if (e.contains("adapter_delay_ms")) t.adapterDelayMs = std::max(t.adapterDelayMs, e["adapter_delay_ms"].toInt());
    }
    t.ok &= done == static_cast<int>(ports.size());
    std::ifstream err(errPath);
    std::string errors((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    std::istringstream errorLines(errors);
    for (std::string line; std::getline(errorLines, line);)
        if (line.find("holds every exchange back") != std::string::npos) {
            ++t.notes;
            t.noteTexts.push_back(line);
        }
    if (!t.ok) std::fprintf(stderr, "brimsel-cli failed (status %d%s) on %s:\n%s\n", status, killed ? ", killed" : "",
                            list.c_str(), errors.c_str());
    return t;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string Range(std::vector<double> v) {
    if (v.empty()) return "";
    std::sort(v.begin(), v.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.3f (%.3f–%.3f)", v[v.size() / 2], v.front(), v.back());
    return text;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> items;
    std::istringstream list(text);
    for (std::string item; std::getline(list, item, ',');)
        if (!item.empty() && item != "none") items.push_back(item);
    return items;
}

std::string FindSer2net() {
    for (const char* dir : {"/usr/sbin", "/usr/local/sbin", "/usr/bin", "/usr/local/bin", "/sbin"}) {
        const fs::path p = fs::path(dir) / "ser2net";
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

// A run killed by a signal leaves its folder behind (its processes die with it); the next run
// removes those whose run is gone.
const std::string kDirPrefix = "brimsel-bench-net-";

void SweepLeftovers() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kDirPrefix, 0) != 0) continue;
        const pid_t owner = static_cast<pid_t>(std::atol(name.c_str() + kDirPrefix.size()));
        if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
    }
}

std::string NoteCell(const Timing& t) {
    if (t.adapterDelayMs < 0 && t.notes == 0) return "no";
    return "yes, " + std::to_string(t.adapterDelayMs) + " ms" + (t.notes ? "" : " (event only)");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::size_t size = 65535;
    int runs = 3;
    std::vector<std::string> setups = {"loop", "direct", "socket", "rfc2217", "socket-defaults", "rfc2217-defaults"};
    std::vector<int> fleet = {1, 8, 32};
    std::string cli = BRIMSEL_CLI_PATH, sim = BRIMSEL_SIM_PATH, ser2net = FindSer2net();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool value = i + 1 < argc;
        if (a == "--size" && value) size = std::strtoul(argv[++i], nullptr, 10);
        else if (a == "--runs" && value) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--setups" && value) setups = Split(argv[++i]);
        else if (a == "--fleet" && value) {
            fleet.clear();
            for (const auto& n : Split(argv[++i])) fleet.push_back(std::max(1, std::atoi(n.c_str())));
        } else if (a == "--cli" && value) cli = argv[++i];
        else if (a == "--sim" && value) sim = argv[++i];
        else if (a == "--ser2net" && value) ser2net = argv[++i];
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    for (const auto& s : setups)
        if (s != "loop" && s != "direct" && !AccepterOf(s)) {
            std::fprintf(stderr, "unknown setup %s\n", s.c_str());
            return 2;
        }
    std::sort(fleet.begin(), fleet.end());
    fleet.erase(std::unique(fleet.begin(), fleet.end()), fleet.end());
    // One console is the yardstick of every other fleet.
    if (!fleet.empty() && fleet.front() != 1) fleet.insert(fleet.begin(), 1);
    if (ser2net.empty() || ::access(ser2net.c_str(), X_OK) != 0) {
        std::printf("ser2net is not installed (apt-get install ser2net): skipped\n");
        return kSkipped;
    }
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, KillChildrenAndDie);

    SweepLeftovers();
    std::string pattern = (fs::temp_directory_path() / (kDirPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return 1;
    const fs::path dir = pattern;
    const std::vector<std::uint8_t> image = Image(size);
    const std::string imagePath = (dir / "main.fwb").string();
    std::ofstream(imagePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(size));

    const int consoleCount = std::max(1, fleet.empty() ? 1 : fleet.back());
    std::vector<Console> consoles = StartConsoles(sim, dir, consoleCount);
    std::optional<Server> server;
    if (!consoles.empty()) server = StartServer(ser2net, dir, consoles, setups);
    const auto stopAll = [&] {
        if (server) Stop(server->pid);
        for (const Console& c : consoles) Stop(c.pid);
        std::error_code ec;
        fs::remove_all(dir, ec);
    };
    if (consoles.empty() || !server) {
        std::fprintf(stderr, "the simulated consoles or ser2net did not start\n");
        stopAll();
        return 1;
    }
    const auto releasedRun = [&](const std::vector<std::string>& ports, const std::vector<pid_t>& sims, bool network) {
        Timing t = Cli(cli, dir, imagePath, ports, sims, network ? &*server : nullptr);
        WaitServerReleased(*server, consoles);
        return t;
    };

    std::printf("image %zu bytes, paced at 11 bit times of 1000000 baud, %d runs, ser2net on 127.0.0.1\n", size, runs);
    std::printf("load average at the start: %s\n\n", LoadAverage().c_str());
    bool ok = true;
    std::vector<std::string> notesSeen;
    const auto keepNotes = [&](const std::string& label, const Timing& t) {
        for (const auto& text : t.noteTexts) notesSeen.push_back(label + ": " + text);
    };

    // One console, every setup in turn on the same simulated line.
    std::map<std::string, std::vector<double>> seconds, toDirect;
    std::vector<double> directToLoop;
    std::map<std::string, std::vector<std::string>> noteCells;
    if (!setups.empty()) {
        std::printf("| run | setup | seconds (wall) | to direct | brimsel-cli CPU s | ser2net CPU s | console CPU s | "
                    "slow-line note |\n|---|---|---|---|---|---|---|---|\n");
    }
    for (int run = 1; run <= runs && !setups.empty(); ++run) {
        std::map<std::string, Timing> timings;
        for (const auto& setup : setups) {
            Timing t;
            if (setup == "loop") t = Loop(consoles[0], image);
            else if (setup == "direct") t = releasedRun({consoles[0].link}, {consoles[0].pid}, false);
            else t = releasedRun({server->Url(setup)}, {consoles[0].pid}, true);
            ok &= t.ok;
            keepNotes("run " + std::to_string(run) + ", " + setup, t);
            timings[setup] = t;
            seconds[setup].push_back(t.seconds);
        }
        for (const auto& setup : setups) {
            const Timing& t = timings[setup];
            std::string ratio;
            if (setup != "loop" && setup != "direct" && timings.count("direct")) {
                const double r = t.seconds / timings["direct"].seconds;
                toDirect[setup].push_back(r);
                char cell[32];
                std::snprintf(cell, sizeof cell, "%.3f", r);
                ratio = cell;
            }
            if (setup == "direct" && timings.count("loop")) {
                const double r = t.seconds / timings["loop"].seconds;
                directToLoop.push_back(r);
                char cell[48];
                std::snprintf(cell, sizeof cell, "(to the loop %.3f)", r);
                ratio = cell;
            }
            if (setup != "loop") noteCells[setup].push_back(NoteCell(t));
            if (setup == "loop")
                std::printf("| %d | bare poll() loop on the pty | %.3f | | | | | |\n", run, t.seconds);
            else
                std::printf("| %d | %s | %.3f (%.3f) | %s | %.2f | %.2f | %.2f | %s |\n", run, setup.c_str(), t.seconds,
                            t.wallSeconds, ratio.c_str(), t.cliCpu, t.serverCpu, t.simsCpu, NoteCell(t).c_str());
        }
        std::fflush(stdout);
    }
    if (!setups.empty()) {
        std::printf("\nmedians of %d runs (range):\n\n| setup | seconds | to direct | slow-line note, each run |\n"
                    "|---|---|---|---|\n", runs);
        for (const auto& setup : setups) {
            std::string notes;
            for (const auto& n : noteCells[setup]) notes += (notes.empty() ? "" : "; ") + n;
            const char* goal = AccepterOf(setup) && !AccepterOf(setup)->chardelay &&
                                       std::string(AccepterOf(setup)->accepter).find("nodelay") != std::string::npos
                                   ? " (goal ≤ 1.15)"
                                   : "";
            std::printf("| %s | %s | %s%s | %s |\n", setup == "loop" ? "bare poll() loop" : setup.c_str(),
                        Range(seconds[setup]).c_str(),
                        setup == "direct" && !directToLoop.empty() ? ("to the loop " + Range(directToLoop)).c_str()
                                                                   : Range(toDirect[setup]).c_str(),
                        toDirect[setup].empty() ? "" : goal, notes.c_str());
        }
        std::printf("\n");
    }

    // Fleets: every console its own simulator and its own ser2net port, direct and through
    // ser2net in turn.
    struct FleetFigures {
        std::vector<double> seconds, wall, toOne, wallToOne, cliCpu, serverCpu, simsCpu, busy, niced;
    };
    std::map<std::pair<int, bool>, FleetFigures> fleets;
    if (!fleet.empty())
        std::printf("| run | consoles | path | slowest s (wall s) | wall to one | brimsel-cli CPU s | ser2net CPU s | "
                    "consoles' CPU s | machine busy s of %u cores (niced) | slow-line notes |\n"
                    "|---|---|---|---|---|---|---|---|---|---|\n",
                    std::thread::hardware_concurrency());
    for (int run = 1; run <= runs && !fleet.empty(); ++run) {
        std::map<bool, double> oneWall;
        for (const int n : fleet) {
            for (const bool network : {false, true}) {
                std::vector<std::string> ports;
                std::vector<pid_t> sims;
                for (int i = 0; i < n; ++i) {
                    ports.push_back(network ? "socket://127.0.0.1:" + std::to_string(server->fleetPorts[i])
                                            : consoles[i].link);
                    sims.push_back(consoles[i].pid);
                }
                const Timing t = releasedRun(ports, sims, network);
                ok &= t.ok;
                keepNotes("run " + std::to_string(run) + ", " + std::to_string(n) + " consoles " +
                              (network ? "through ser2net" : "direct"),
                          t);
                if (n == 1) oneWall[network] = t.wallSeconds;
                FleetFigures& f = fleets[{n, network}];
                f.seconds.push_back(t.seconds);
                f.wall.push_back(t.wallSeconds);
                f.wallToOne.push_back(t.wallSeconds / oneWall[network]);
                f.cliCpu.push_back(t.cliCpu);
                f.serverCpu.push_back(t.serverCpu);
                f.simsCpu.push_back(t.simsCpu);
                f.busy.push_back(t.machineBusy);
                f.niced.push_back(t.machineNiced);
                std::printf("| %d | %d | %s | %.3f (%.3f) | %.3f | %.2f | %.2f | %.2f | %.2f (%.2f) | %d |\n", run, n,
                            network ? "ser2net socket://" : "direct", t.seconds, t.wallSeconds,
                            t.wallSeconds / oneWall[network], t.cliCpu, t.serverCpu, t.simsCpu, t.machineBusy,
                            t.machineNiced, t.notes);
                std::fflush(stdout);
            }
        }
    }
    if (!fleet.empty()) {
        // The rest of the machine's busy time: kernel workers (the pseudo-terminals', the
        // loopback's) and whatever else ran beside the benchmark.
        std::printf("\nmedians of %d runs; the consoles' floor is their CPU time spread over every core, the least "
                    "wall time the simulators alone need:\n\n| consoles | path | slowest s | wall s | wall to one (range) | "
                    "brimsel-cli CPU s | ser2net CPU s | consoles' CPU s (floor s) | machine busy s | niced | rest |\n"
                    "|---|---|---|---|---|---|---|---|---|---|---|\n", runs);
        const double cores = std::max(1u, std::thread::hardware_concurrency());
        for (const auto& [key, f] : fleets) {
            const double rest = Median(f.busy) - Median(f.niced) - Median(f.cliCpu) - Median(f.serverCpu) - Median(f.simsCpu);
            std::printf("| %d | %s | %.3f | %.3f | %s%s | %.2f | %.2f | %.2f (%.2f) | %.2f | %.2f | %.2f |\n", key.first,
                        key.second ? "ser2net socket://" : "direct", Median(f.seconds), Median(f.wall),
                        Range(f.wallToOne).c_str(), key.first == 8 && key.second ? " (goal ≤ 1.2)" : "",
                        Median(f.cliCpu), Median(f.serverCpu), Median(f.simsCpu), Median(f.simsCpu) / cores,
                        Median(f.busy), Median(f.niced), rest);
        }
    }
    if (!notesSeen.empty()) {
        std::printf("\nslow-line notes:\n");
        for (const auto& n : notesSeen) std::printf("  %s\n", n.c_str());
    }
    std::printf("\nload average at the end: %s\n", LoadAverage().c_str());
    bool serverLived = Alive(server->pid);
    stopAll();
    if (!serverLived) std::printf("ser2net ended during the run\n");
    if (!ok) std::printf("TRANSFER FAILED\n");
    return ok && serverLived ? 0 : 1;
}
