// brimsel-cli's transfer benchmark: `flash` of a 65535-byte image into a paced simulated
// console, side by side with the same wiring on a bare poll() loop (the least any program
// could add), and the same flash to four paced consoles at once against one.
//
// Usage: bench_cli_transfer [--size N] [--runs N] [--consoles N]
//
// The command line runs as its own process; its time is the one it reports in its "done"
// event (from queueing the image to the closed port, as the bare loop is timed), and the
// wall time from start to exit is printed beside it. The two programs take turns, so a
// slow spell of the machine falls on both alike.
#include <spawn.h>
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
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bare_loop.h"
#include "fake_dialogs.h"
#include "fake_listing_view.h"
#include "fakes.h"
#include "firmware/firmware_writer.h"
#include "tools/sim/pty_simulator.h"

extern char** environ;

using namespace brimsel;
using namespace brimsel::testing;

namespace {

struct Timing {
    double seconds = 0;      // queueing to the closed port
    double wallSeconds = 0;  // the whole process, start to exit (command line only)
    double lineSeconds = 0;  // the line time of every byte exchanged, slowest console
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
    t.ok = done && display.status == firmware_text::kProgrammingDone;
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
    if (spawned == 0) ::waitpid(pid, &status, 0);
    Timing t;
    t.wallSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    t.ok = spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The slowest device's own time.
    std::istringstream lines(events);
    for (std::string line; std::getline(lines, line);) {
        const QJsonObject e = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (e["event"].toString() == QLatin1String("done")) t.seconds = std::max(t.seconds, e["seconds"].toDouble());
    }
    for (const auto& c : consoles) t.lineSeconds = std::max(t.lineSeconds, LineSeconds(*c));
    if (!t.ok) std::fprintf(stderr, "brimsel-cli failed (status %d)\n", status);
    return t;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::size_t size = 65535;
    int runs = 3;
    int consoles = 4;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--size") && i + 1 < argc) size = std::strtoul(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--consoles") && i + 1 < argc) consoles = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    const std::string cli = BRIMSEL_CLI_PATH;
    const auto imagePath = std::filesystem::temp_directory_path() / ("brimsel-bench-cli-" + std::to_string(::getpid()) + ".fwb");
    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    std::ofstream(imagePath, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(size));

    std::printf("image %zu bytes, paced at 11 bit times of 1000000 baud, %d runs\n\n", size, runs);
    std::printf("| run | bare poll() loop s | brimsel-cli s (wall s) | ratio | %d consoles s (wall s) | ratio to one |\n", consoles);
    std::printf("|---|---|---|---|---|---|\n");
    std::vector<double> ratios, manyRatios, bareTimes, cliTimes, manyTimes;
    bool ok = true;
    for (int run = 1; run <= runs; ++run) {
        const Timing bare = Bare(image);
        const Timing one = Cli(cli, imagePath.string(), 1);
        const Timing many = Cli(cli, imagePath.string(), consoles);
        ok &= bare.ok && one.ok && many.ok;
        ratios.push_back(one.seconds / bare.seconds);
        manyRatios.push_back(many.seconds / one.seconds);
        bareTimes.push_back(bare.seconds);
        cliTimes.push_back(one.seconds);
        manyTimes.push_back(many.seconds);
        std::printf("| %d | %.3f | %.3f (%.3f) | %.3f | %.3f (%.3f) | %.3f |\n", run, bare.seconds, one.seconds,
                    one.wallSeconds, ratios.back(), many.seconds, many.wallSeconds, manyRatios.back());
    }
    std::printf("\nmedian: bare loop %.3f s, brimsel-cli %.3f s, ratio %.3f (goal 1.03); %d consoles %.3f s, "
                "ratio to one %.3f (goal 1.2)\n",
                Median(bareTimes), Median(cliTimes), Median(ratios), consoles, Median(manyTimes), Median(manyRatios));
    std::filesystem::remove(imagePath);
    if (!ok) std::printf("TRANSFER FAILED\n");
    return ok ? 0 : 1;
}
