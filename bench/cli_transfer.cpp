// brimsel-cli's transfer benchmark: `flash` of a 65535-byte image into a paced simulated
// console, side by side with the same wiring on a bare poll() loop (the least any program
// could add), and the same flash to a fleet of paced consoles at once (1, 2, 4 and 8 by
// default) from one brimsel-cli.
//
// Usage: bench_cli_transfer [--size N] [--runs N] [--fleet 1,2,4,8] [--consoles N]
//        (--consoles N is the fleet 1,N)
//
// The command line runs as its own process; its time is the one it reports in its "done"
// event (from queueing the image to the closed port, as the bare loop is timed; with
// several consoles the slowest one's), and the wall time from start to exit is printed
// beside it. For the fleet, the process's CPU time (user and system, from wait4) is divided
// by the exchanges of all its devices (commands the devices executed): flat from 1 to 8
// consoles means each device costs the program the same. The simulated devices sleep to
// each byte's deadline, so they leave the cores to the program. The programs take turns,
// so a slow spell of the machine falls on all alike.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bare_loop.h"
#include "fake_dialogs.h"
#include "fake_listing_view.h"
#include "fakes.h"
#include "firmware/firmware_writer.h"
#include "sim/pty_simulator.h"

extern char** environ;

using namespace brimsel;
using namespace brimsel::testing;

namespace {

struct Timing {
    double seconds = 0;      // queueing to the closed port
    double wallSeconds = 0;  // the whole process, start to exit (command line only)
    double lineSeconds = 0;  // the line time of every byte exchanged, slowest console
    double cpuSeconds = 0;   // the process's user and system time (command line only)
    std::uint64_t exchanges = 0;  // commands executed, all devices together
    bool ok = false;
};

std::vector<std::unique_ptr<sim::PtySimulator>> StartConsoles(int n) {
    std::vector<std::unique_ptr<sim::PtySimulator>> consoles;
    for (int i = 0; i < n; ++i) {
        sim::SimOptions options;
        options.pace = true;
        options.readyInterval = std::chrono::milliseconds(50);
        consoles.push_back(std::make_unique<sim::PtySimulator>(options));
        consoles.back()->Start();
    }
    return consoles;
}

double LineSeconds(const sim::PtySimulator& console) {
    const sim::SimStats s = console.Stats();
    return static_cast<double>(s.bytesSent + s.bytesReceived) * 11.0 / 1e6;
}

Timing Bare(const std::vector<std::uint8_t>& image) {
    auto consoles = StartConsoles(1);
    const std::string port = consoles[0]->SlavePath();
    FakeDisplay display;
    FakeListingView table;
    FakeDialogs dialogs;
    bench::BareLoop line(display, table, dialogs, port);
    line.Port().SetBaudRate(1000000);
    QElapsedTimer clock;
    clock.start();
    line.Session().firmware.QueueImage(image);
    const bool done = line.ServeUntilIdle(300000);
    Timing t;
    t.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    t.ok = done && !display.outcomes.empty() && display.outcomes.back().kind == Outcome::Kind::Done;
    t.lineSeconds = LineSeconds(*consoles[0]);
    return t;
}

Timing Cli(const std::string& cli, const std::string& imagePath, int consoleCount) {
    auto consoles = StartConsoles(consoleCount);
    std::vector<std::string> args = {cli, "flash", imagePath, "--device", "console", "--quiet", "--events"};
    for (const auto& c : consoles) args.insert(args.end(), {"--port", c->SlavePath()});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string events;
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;) events.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    if (spawned == 0) ::wait4(pid, &status, 0, &usage);
    Timing t;
    const auto seconds = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; };
    t.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    t.wallSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    t.ok = spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The slowest device's own time.
    std::istringstream lines(events);
    for (std::string line; std::getline(lines, line);) {
        const QJsonObject e = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (e["event"].toString() == QLatin1String("done")) t.seconds = std::max(t.seconds, e["seconds"].toDouble());
    }
    for (const auto& c : consoles) {
        t.lineSeconds = std::max(t.lineSeconds, LineSeconds(*c));
        t.exchanges += c->Stats().device.commands;
    }
    if (!t.ok) std::fprintf(stderr, "brimsel-cli failed (status %d)\n", status);
    return t;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::set<int> ParseFleet(const char* text) {
    std::set<int> fleet;
    std::istringstream list(text);
    for (std::string item; std::getline(list, item, ',');)
        if (const int n = std::atoi(item.c_str()); n > 0) fleet.insert(n);
    return fleet;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::size_t size = 65535;
    int runs = 3;
    std::set<int> fleet = {1, 2, 4, 8};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--size") && i + 1 < argc) size = std::strtoul(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--fleet") && i + 1 < argc) fleet = ParseFleet(argv[++i]);
        else if (!std::strcmp(argv[i], "--consoles") && i + 1 < argc) fleet = {1, std::max(1, std::atoi(argv[++i]))};
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    // One console is the yardstick of every other fleet.
    fleet.insert(1);
    const std::string cli = BRIMSEL_CLI_PATH;
    const auto imagePath = std::filesystem::temp_directory_path() / ("brimsel-bench-cli-" + std::to_string(::getpid()) + ".fwb");
    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    std::ofstream(imagePath, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(size));

    std::printf("image %zu bytes, paced at 11 bit times of 1000000 baud, %d runs\n\n", size, runs);
    std::printf("| run | bare poll() loop s | consoles | brimsel-cli s (wall s) | ratio to the loop / to one console "
                "| CPU s | exchanges | CPU per exchange per device |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    struct Figures {
        std::vector<double> seconds, wallSeconds, ratios, cpuPerExchange;
    };
    std::vector<double> bareTimes, loopRatios;
    std::map<int, Figures> byFleet;
    bool ok = true;
    for (int run = 1; run <= runs; ++run) {
        const Timing bare = Bare(image);
        ok &= bare.ok;
        bareTimes.push_back(bare.seconds);
        double oneSeconds = 0;
        for (const int n : fleet) {
            const Timing t = Cli(cli, imagePath.string(), n);
            ok &= t.ok;
            if (n == 1) oneSeconds = t.seconds;
            const double ratio = n == 1 ? t.seconds / bare.seconds : t.seconds / oneSeconds;
            const double cpuPerExchange = t.exchanges ? t.cpuSeconds / static_cast<double>(t.exchanges) : 0;
            Figures& f = byFleet[n];
            f.seconds.push_back(t.seconds);
            f.wallSeconds.push_back(t.wallSeconds);
            f.ratios.push_back(ratio);
            f.cpuPerExchange.push_back(cpuPerExchange);
            if (n == 1) loopRatios.push_back(ratio);
            char bareCell[32] = "";
            if (n == 1) std::snprintf(bareCell, sizeof bareCell, "%.3f", bare.seconds);
            std::printf("| %d | %s | %d | %.3f (%.3f) | %.3f | %.3f | %llu | %.1f µs |\n", run, bareCell, n, t.seconds,
                        t.wallSeconds, ratio, t.cpuSeconds, static_cast<unsigned long long>(t.exchanges),
                        cpuPerExchange * 1e6);
        }
    }
    std::printf("\nmedians of %d runs:\n\n| consoles | brimsel-cli s (wall s) | ratio | CPU per exchange per device |\n"
                "|---|---|---|---|\n", runs);
    for (const auto& [n, f] : byFleet)
        std::printf("| %d | %.3f (%.3f) | %.3f %s | %.1f µs |\n", n, Median(f.seconds), Median(f.wallSeconds),
                    Median(f.ratios), n == 1 ? "to the loop (goal 1.03)" : n == 4 ? "to one (goal 1.15)" : "to one",
                    Median(f.cpuPerExchange) * 1e6);
    std::printf("\nbare loop %.3f s; brimsel-cli to the loop %.3f\n", Median(bareTimes), Median(loopRatios));
    std::filesystem::remove(imagePath);
    if (!ok) std::printf("TRANSFER FAILED\n");
    return ok ? 0 : 1;
}
