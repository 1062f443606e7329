// End-to-end transfer benchmark: a 65535-byte main program image programmed and verified
// through a pseudo-terminal, the simulated console on the far end. Prints total time, the
// turnaround per command as the device sees it (median, 99th percentile), and with --pace
// the ratio of the total time to the line time of every byte exchanged plus the
// simulator's own processing time.
//
// Usage: bench_e2e_transfer [--pace] [--size N] [--runs N] [--trace] [--no-idle] [--bare]
//        bench_e2e_transfer --compare [--runs N]
//
// The program under test is Brimsel's serial adapter on the Qt event loop. --bare runs the
// same link on a raw file descriptor read by a bare poll() loop instead: the least any
// program could add, so a paced figure can be read against the machine's own floor.
//
// --no-idle runs one spinning thread at the idle scheduling class (SCHED_IDLE), which
// gives way to any other thread at once but keeps a core from halting between exchanges.
// On a virtual machine a halted core takes tens of microseconds to wake, and a paced
// transfer, which sleeps between bytes, pays that on every exchange. (One spinner is
// enough on two cores; one per core left the pseudo-terminal's kernel worker waiting.)
//
// --compare runs the paced transfer for both programs, with idle cores free to halt and
// with one kept awake, and prints the median ratio of each.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "bare_port.h"
#include "event_wait.h"
#include "fakes.h"
#include "platform/comm32.h"
#include "platform/qt_watchdog_timer.h"
#include "shell/device_session.h"
#include "tools/sim/pty_simulator.h"

using namespace brimsel;
using namespace brimsel::testing;

namespace {

struct Result {
    double seconds = 0;
    double medianUs = 0;
    double p99Us = 0;
    double lineSeconds = 0;
    double processingSeconds = 0;
    std::uint64_t bytes = 0;
    std::size_t commands = 0;
    bool ok = false;
};

std::string Machine() {
    utsname u{};
    uname(&u);
    std::string cpu = "unknown CPU";
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);)
        if (line.rfind("model name", 0) == 0) {
            cpu = line.substr(line.find(':') + 2);
            break;
        }
    return cpu + ", " + std::to_string(std::thread::hardware_concurrency()) + " cores, " + u.sysname + " " +
           u.release;
}

enum class Responder { Brimsel, Bare };

Result Run(std::size_t size, bool pace, bool trace, Responder responder) {
    const auto path = std::filesystem::temp_directory_path() / "brimsel-bench-image.fwb";
    {
        std::ofstream out(path, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>((i * 2654435761u) >> 13));
    }
    sim::SimOptions options;
    options.pace = pace;
    options.trace = trace;
    options.readyInterval = std::chrono::milliseconds(50);
    sim::PtySimulator device(options);
    device.Start();

    FakeDisplay display;
    FakeGrid grid;
    FakeDialogs dialogs;
    dialogs.chosenFile = path.string();
    const std::string port = device.SlavePath();
    std::size_t commands = 0;
    bool done = false;
    QElapsedTimer clock;
    qint64 elapsedNs = 0;
    if (responder == Responder::Brimsel) {
        TComm32 comm;
        QtWatchdogTimer timer;
        DeviceSession session(comm, timer, display, grid, dialogs, [&] { return port; });
        comm.OnReceiveData = [&](const std::uint8_t* d, std::uint16_t n) { session.link.Comm321ReceiveData(d, n); };
        timer.OnTimer = [&] { session.link.Timer1Timer(); };
        comm.SetBaudRate(1000000);
        clock.start();
        session.firmware.ToolButton10Click();
        commands = session.link.Queue().size();
        done = RunEventsUntil([&] { return session.link.Queue().empty() && !comm.PortOpen(); }, 300000);
        elapsedNs = clock.nsecsElapsed();
    } else {
        bench::BarePort bare;
        FakeWatchdog timer;
        DeviceSession session(bare, timer, display, grid, dialogs, [&] { return port; });
        bare.SetBaudRate(1000000);
        clock.start();
        session.firmware.ToolButton10Click();
        commands = session.link.Queue().size();
        done = bare.Pump([&](const std::uint8_t* d, std::uint16_t n) { session.link.Comm321ReceiveData(d, n); },
                         [&] { return session.link.Queue().empty() && !bare.PortOpen(); }, 300000);
        elapsedNs = clock.nsecsElapsed();
    }
    Result r;
    r.seconds = static_cast<double>(elapsedNs) / 1e9;
    const sim::SimStats stats = device.Stats();
    device.Stop();
    std::filesystem::remove(path);

    r.ok = done && display.status == "Программирование успешно завершено";
    if (!r.ok) {
        std::fprintf(stderr, "transfer ended with \"%s\"", display.status.c_str());
        for (const auto& e : dialogs.errors) std::fprintf(stderr, "; error box: %s", e.c_str());
        std::fprintf(stderr, "\n");
    }
    r.commands = commands;
    r.medianUs = static_cast<double>(stats.TurnaroundMedian().count()) / 1e3;
    r.p99Us = static_cast<double>(stats.TurnaroundPercentile(99).count()) / 1e3;
    r.bytes = stats.bytesSent + stats.bytesReceived;
    r.lineSeconds = static_cast<double>(r.bytes) * 11.0 / 1e6;
    r.processingSeconds = static_cast<double>(stats.processingTime.count()) / 1e9;
    return r;
}

class IdleSpinners {
public:
    explicit IdleSpinners(unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            threads_.emplace_back([this] {
                sched_param none{};
                pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~IdleSpinners() {
        stop_ = true;
        for (auto& t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

double Ratio(const Result& r) { return r.seconds / (r.lineSeconds + r.processingSeconds); }

void PrintHeader() {
    std::printf("| run | commands | total s | turnaround median us | turnaround p99 us | bytes on line | line s | sim processing s | ratio |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
}

void PrintRow(int run, const Result& r, bool pace) {
    std::printf("| %d | %zu | %.3f | %.1f | %.1f | %llu | %.3f | %.3f | %s |\n", run, r.commands, r.seconds, r.medianUs,
                r.p99Us, static_cast<unsigned long long>(r.bytes), r.lineSeconds, r.processingSeconds,
                pace ? std::to_string(Ratio(r)).substr(0, 5).c_str() : "-");
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Paced runs of both programs, with idle cores free to halt and with one kept awake; the
// conditions take turns so a slow spell of the machine falls on all of them alike.
bool Compare(std::size_t size, int runs) {
    const char* names[2] = {"Brimsel (Qt serial adapter, event loop)", "the link on a bare poll() loop (floor)"};
    std::vector<double> ratios[2][2];
    std::vector<double> medians[2][2];
    bool ok = true;
    PrintHeader();
    int row = 0;
    for (int run = 0; run < runs; ++run)
        for (int awake = 0; awake < 2; ++awake)
            for (int who = 0; who < 2; ++who) {
                std::unique_ptr<IdleSpinners> spinners;
                if (awake) spinners = std::make_unique<IdleSpinners>(1);
                const Result r = Run(size, true, false, who == 0 ? Responder::Brimsel : Responder::Bare);
                ok &= r.ok;
                ratios[who][awake].push_back(Ratio(r));
                medians[who][awake].push_back(r.medianUs);
                PrintRow(++row, r, true);
                std::printf("|   | %s, %s |\n", names[who], awake ? "a core kept awake" : "idle cores halt");
            }
    std::printf("\nmedian of %d runs: paced ratio (turnaround median us)\n\n", runs);
    std::printf("| program | idle cores halt | one core kept awake (--no-idle) |\n|---|---|---|\n");
    for (int who = 0; who < 2; ++who)
        std::printf("| %s | %.3f (%.0f) | %.3f (%.0f) |\n", names[who], Median(ratios[who][0]),
                    Median(medians[who][0]), Median(ratios[who][1]), Median(medians[who][1]));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool pace = false;
    std::size_t size = 65535;
    int runs = 1;
    bool trace = false;
    bool noIdle = false;
    bool bare = false;
    bool compare = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--pace")) pace = true;
        else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) size = std::strtoul(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--trace")) trace = true;
        else if (!std::strcmp(argv[i], "--no-idle")) noIdle = true;
        else if (!std::strcmp(argv[i], "--bare")) bare = true;
        else if (!std::strcmp(argv[i], "--compare")) compare = true;
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    std::printf("machine: %s\n", Machine().c_str());
    bool ok = true;
    if (compare) {
        std::printf("image %zu bytes, paced at 11 bit times of 1000000 baud\n\n", size);
        ok = Compare(size, runs);
    } else {
        std::printf("image %zu bytes, %s%s%s\n\n", size, pace ? "paced at 11 bit times of 1000000 baud" : "unpaced",
                    bare ? ", the link on a bare poll() loop" : "",
                    noIdle ? ", a core kept from halting by an idle-class spinner" : "");
        std::unique_ptr<IdleSpinners> spinners;
        if (noIdle) spinners = std::make_unique<IdleSpinners>(1);
        PrintHeader();
        for (int run = 1; run <= runs; ++run) {
            const Result r = Run(size, pace, trace, bare ? Responder::Bare : Responder::Brimsel);
            ok &= r.ok;
            PrintRow(run, r, pace);
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("\npeak resident memory of the whole process: %.1f MiB\n", usage.ru_maxrss / 1024.0);
    if (!ok) std::printf("TRANSFER FAILED\n");
    return ok ? 0 : 1;
}
