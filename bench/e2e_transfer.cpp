// End-to-end transfer benchmark: a 65535-byte main program image programmed and verified
// through the real serial adapter and a pseudo-terminal, the simulated console on the far
// end. Prints total time, the program's turnaround per command as the device sees it
// (median, 99th percentile), and with --pace the ratio of the total time to the line time
// of every byte exchanged plus the simulator's own processing time.
//
// Usage: bench_e2e_transfer [--pace] [--size N] [--runs N] [--trace] [--no-idle]
//
// --no-idle runs one spinning thread at the idle scheduling class (SCHED_IDLE), which
// gives way to any other thread at once but keeps a core from halting between exchanges.
// On a virtual machine a halted core takes tens of microseconds to wake, and a paced
// transfer, which sleeps between bytes, pays that twice on every exchange. (One spinner
// is enough on two cores; one per core left the pseudo-terminal's kernel worker waiting.)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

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

Result Run(std::size_t size, bool pace, bool trace) {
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

    TComm32 comm;
    QtWatchdogTimer timer;
    FakeDisplay display;
    FakeGrid grid;
    FakeDialogs dialogs;
    const std::string port = device.SlavePath();
    DeviceSession session(comm, timer, display, grid, dialogs, [&] { return port; });
    comm.OnReceiveData = [&](const std::uint8_t* d, std::uint16_t n) { session.link.Comm321ReceiveData(d, n); };
    timer.OnTimer = [&] { session.link.Timer1Timer(); };
    comm.SetBaudRate(1000000);
    dialogs.chosenFile = path.string();

    QElapsedTimer clock;
    clock.start();
    session.firmware.ToolButton10Click();
    const std::size_t commands = session.link.Queue().size();
    const bool done = RunEventsUntil([&] { return session.link.Queue().empty() && !comm.PortOpen(); }, 300000);
    Result r;
    r.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const sim::SimStats stats = device.Stats();
    device.Stop();
    std::filesystem::remove(path);

    r.ok = done && display.status == "Операция успешно завершена.";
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool pace = false;
    std::size_t size = 65535;
    int runs = 1;
    bool trace = false;
    bool noIdle = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--pace")) pace = true;
        else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) size = std::strtoul(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--trace")) trace = true;
        else if (!std::strcmp(argv[i], "--no-idle")) noIdle = true;
    }
    std::printf("machine: %s\n", Machine().c_str());
    std::printf("image %zu bytes, %s%s\n\n", size, pace ? "paced at 11 bit times of 1000000 baud" : "unpaced",
                noIdle ? ", a core kept from halting by an idle-class spinner" : "");
    std::unique_ptr<IdleSpinners> spinners;
    if (noIdle) spinners = std::make_unique<IdleSpinners>(1);
    std::printf("| run | commands | total s | turnaround median us | turnaround p99 us | bytes on line | line s | sim processing s | ratio |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    bool ok = true;
    for (int run = 1; run <= runs; ++run) {
        const Result r = Run(size, pace, trace);
        ok &= r.ok;
        const double ratio = r.seconds / (r.lineSeconds + r.processingSeconds);
        std::printf("| %d | %zu | %.3f | %.1f | %.1f | %llu | %.3f | %.3f | %s |\n", run, r.commands, r.seconds,
                    r.medianUs, r.p99Us, static_cast<unsigned long long>(r.bytes), r.lineSeconds,
                    r.processingSeconds, pace ? std::to_string(ratio).substr(0, 5).c_str() : "-");
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("\npeak resident memory of the whole process: %.1f MiB\n", usage.ru_maxrss / 1024.0);
    if (!ok) std::printf("TRANSFER FAILED\n");
    return ok ? 0 : 1;
}
