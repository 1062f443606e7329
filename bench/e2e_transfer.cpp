// End-to-end transfer benchmark: a 65535-byte main program image programmed and verified
// through a pseudo-terminal, the simulated console on the far end. Prints total time, the
// turnaround per command as the device sees it (median, 99th percentile), and with --pace
// the ratio of the total time to the line time of every byte exchanged plus the
// simulator's own processing time.
//
// Usage: bench_e2e_transfer [--pace] [--size N] [--runs N] [--trace] [--no-idle] [--bare|--window]
//                           [--ready-interval MS]
//        bench_e2e_transfer --compare [--runs N]
//        bench_e2e_transfer --versus [--runs N] [--sizes N,N...] [--ready-interval MS] [--paced-only]
//
// The program under test is Brimsel's wiring (DeviceWiring: the serial adapter and the
// watchdog on the Qt event loop). --window runs the real main window instead, shown
// (offscreen, or on the X server of DISPLAY with -platform xcb), the write started by its
// toolbar button with the questions answered. --bare runs the same session wiring on a raw
// file descriptor read by a bare poll() loop: the least any program could add, so a paced
// figure can be read against the machine's own floor.
//
// --versus is the measure of the program as the technician runs it: the window and the
// bare loop take turns on the same simulated line, paced (and unpaced unless told not
// to), for each image size; it prints the totals, the turnarounds, the commands the
// device received, the window thread's CPU time per exchange, and the ratios.
//
// --no-idle runs one spinning thread at the idle scheduling class (SCHED_IDLE), which
// gives way to any other thread at once but keeps a core from halting between exchanges.
// On a virtual machine a halted core takes tens of microseconds to wake, and a paced
// transfer, which sleeps between bytes, pays that on every exchange. (One spinner is
// enough on two cores; one per core left the pseudo-terminal's kernel worker waiting.)
//
// --compare runs the paced transfer for both programs, with idle cores free to halt and
// with one kept awake, and prints the median ratio of each.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <pthread.h>
#include <time.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "bare_loop.h"
#include "event_wait.h"
#include "child_widget.h"
#include "fake_dialogs.h"
#include "fake_listing_view.h"
#include "fakes.h"
#include "platform/wiring/device_wiring.h"
#include "platform/dialogs/modal_seam.h"
#include "platform/settings/per_user_store.h"
#include "actions/technician_actions.h"
#include "shell/main_window.h"
#include "sim/pty_simulator.h"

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
    std::size_t commands = 0;       // queued by the write
    std::uint64_t commandsSent = 0;  // received by the device, repeats included
    double cpuSeconds = 0;           // the program's thread, during the write
    bool ok = false;
};

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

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

enum class Responder { Brimsel, Bare, Window };

const char* ResponderName(Responder responder) {
    switch (responder) {
        case Responder::Brimsel: return "the core on Brimsel's wiring and serial adapter";
        case Responder::Bare: return "the wiring on a bare poll() loop";
        case Responder::Window: return "the main window";
    }
    return "";
}

// The real main window, built from settings that name the simulator's port and saving them
// nowhere; the console is chosen by its button.
struct WindowUnderTest {
    explicit WindowUnderTest(const std::string& port) : window(Settings{port, std::nullopt, {}, {}}) {
        Child<QToolButton>(window, "consoleButton")->click();
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
    }
    bool Idle() { return window.Session().link.Queue().empty() && !window.Port().IsOpen(); }

    MainWindow window;
    bool exposed = false;
};

Result Run(std::size_t size, bool pace, bool trace, Responder responder,
           std::chrono::milliseconds readyInterval = std::chrono::milliseconds(50)) {
    // A name of this process's own: ctest runs several of these benchmarks at once, and one
    // removing or rewriting another's image fails that one's transfer.
    const auto path = std::filesystem::temp_directory_path() /
                      ("brimsel-bench-image-" + std::to_string(::getpid()) + ".fwb");
    {
        std::ofstream out(path, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>((i * 2654435761u) >> 13));
    }
    sim::SimOptions options;
    options.pace = pace;
    options.trace = trace;
    options.readyInterval = readyInterval;
    sim::PtySimulator device(options);
    device.Start();
    sim::SimStats before;

    FakeDisplay display;
    FakeListingView table;
    FakeDialogs dialogs;
    dialogs.chosenFile = path.string();
    const std::string port = device.SlavePath();
    std::size_t commands = 0;
    bool done = false;
    QElapsedTimer clock;
    qint64 elapsedNs = 0;
    double cpuAtStart = 0;
    std::string finalStatus;
    if (responder == Responder::Window) {
        WindowUnderTest window(port);
        // The window lists the device as it comes up; the write starts once that is over.
        done = window.exposed && RunEventsUntil([&] { return window.Idle(); }, 60000);
        ScopedModalAnswer answer([&](QDialog& dialog) {
            if (qobject_cast<QMessageBox*>(&dialog)) return int(QMessageBox::Yes);
            if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
                files->selectFile(QString::fromStdString(path.string()));
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        });
        before = device.Stats();
        // The questions and the file dialog are the technician's time, not the line's:
        // the clock starts once the image is queued.
        Child<QToolButton>(window.window, "writeImageButton")->click();
        cpuAtStart = ThreadCpuSeconds();
        clock.start();
        commands = window.window.Session().link.Queue().size();
        done = done && RunEventsUntil([&] { return window.Idle(); }, 300000);
        elapsedNs = clock.nsecsElapsed();
        // What the technician is left looking at.
        done = done && RunEventsUntil([&] { return !window.window.Presenter().Pending(); }, 5000);
        finalStatus = window.window.StatusText().toStdString();
    } else if (responder == Responder::Brimsel) {
        DeviceWiring wiring(display, table, [&](const std::exception& error) { dialogs.ShowError(error.what()); },
                            [&] { return port; });
        DeviceSession& session = wiring.Session();
        wiring.Port().SetBaudRate(1000000);
        WriteImage(dialogs, session.firmware);
        cpuAtStart = ThreadCpuSeconds();
        clock.start();
        commands = session.link.Queue().size();
        done = RunEventsUntil([&] { return session.link.Queue().empty() && !wiring.Port().IsOpen(); }, 300000);
        elapsedNs = clock.nsecsElapsed();
        finalStatus = display.status;
    } else {
        bench::BareLoop bare(display, table, dialogs, port);
        bare.Port().SetBaudRate(1000000);
        WriteImage(dialogs, bare.Session().firmware);
        cpuAtStart = ThreadCpuSeconds();
        clock.start();
        commands = bare.Session().link.Queue().size();
        done = bare.ServeUntilIdle(300000);
        elapsedNs = clock.nsecsElapsed();
        finalStatus = display.status;
    }
    Result r;
    r.seconds = static_cast<double>(elapsedNs) / 1e9;
    r.cpuSeconds = ThreadCpuSeconds() - cpuAtStart;
    sim::SimStats stats = device.Stats();
    device.Stop();
    std::filesystem::remove(path);
    // Only the write counts, not the listing the window makes as it comes up.
    stats.turnarounds.erase(stats.turnarounds.begin(),
                            stats.turnarounds.begin() + static_cast<std::ptrdiff_t>(before.turnarounds.size()));
    stats.bytesSent -= before.bytesSent;
    stats.bytesReceived -= before.bytesReceived;
    stats.processingTime -= before.processingTime;
    r.commandsSent = stats.device.commands - before.device.commands;

    r.ok = done && finalStatus == "Операция успешно завершена.";
    if (!r.ok) {
        std::fprintf(stderr, "transfer ended with \"%s\"", finalStatus.c_str());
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
    const char* names[2] = {"Brimsel (Qt serial adapter, event loop)", "the wiring on a bare poll() loop (floor)"};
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

// The window and the bare loop take turns on the same simulated line, for each image size,
// paced and (unless `unpaced` is false) unpaced.
bool Versus(const std::vector<std::size_t>& sizes, int runs, std::chrono::milliseconds readyInterval,
            bool unpaced) {
    const Responder who[2] = {Responder::Window, Responder::Bare};
    struct Series {
        std::vector<double> seconds, median, p99, cpuPerExchange, sent;
    };
    std::vector<bool> paces = {true};
    if (unpaced) paces.push_back(false);
    // [pace][size][who]
    std::vector<std::vector<std::array<Series, 2>>> series(paces.size(),
                                                          std::vector<std::array<Series, 2>>(sizes.size()));
    bool ok = true;
    std::printf("| run | program | paced | image | commands queued / received | total s | turnaround median us | p99 us | CPU us per exchange |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (int run = 1; run <= runs; ++run)
        for (std::size_t p = 0; p < paces.size(); ++p)
            for (std::size_t s = 0; s < sizes.size(); ++s)
                for (int w = 0; w < 2; ++w) {
                    const Result r = Run(sizes[s], paces[p], false, who[w], readyInterval);
                    ok &= r.ok;
                    Series& out = series[p][s][static_cast<std::size_t>(w)];
                    out.seconds.push_back(r.seconds);
                    out.median.push_back(r.medianUs);
                    out.p99.push_back(r.p99Us);
                    out.cpuPerExchange.push_back(r.cpuSeconds * 1e6 /
                                                 static_cast<double>(std::max<std::size_t>(r.commands, 1)));
                    out.sent.push_back(static_cast<double>(r.commandsSent));
                    std::printf("| %d | %s | %s | %zu | %zu / %llu | %.3f | %.1f | %.1f | %.1f |\n", run,
                                ResponderName(who[w]), paces[p] ? "yes" : "no", sizes[s], r.commands,
                                static_cast<unsigned long long>(r.commandsSent), r.seconds, r.medianUs, r.p99Us,
                                out.cpuPerExchange.back());
                    std::fflush(stdout);
                }
    std::printf("\nmedians of %d runs, the window against the bare poll() loop on the same line\n\n", runs);
    std::printf("| paced | image | window s | loop s | ratio | window median / p99 us | loop median / p99 us |"
                " median ratio | commands received window / loop | window CPU us per exchange |"
                " window us per command |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (std::size_t p = 0; p < paces.size(); ++p)
        for (std::size_t s = 0; s < sizes.size(); ++s) {
            const Series& win = series[p][s][0];
            const Series& loop = series[p][s][1];
            const double commands = 2.0 * std::ceil(static_cast<double>(sizes[s]) / 32) + 1;
            std::printf("| %s | %zu | %.3f | %.3f | %.3f | %.0f / %.0f | %.0f / %.0f | %.2f | %.0f / %.0f | %.1f | %.1f |\n",
                        paces[p] ? "yes" : "no", sizes[s], Median(win.seconds), Median(loop.seconds),
                        Median(win.seconds) / Median(loop.seconds), Median(win.median), Median(win.p99),
                        Median(loop.median), Median(loop.p99), Median(win.median) / Median(loop.median),
                        Median(win.sent), Median(loop.sent), Median(win.cpuPerExchange),
                        Median(win.seconds) * 1e6 / commands);
        }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // The window needs a platform; without a display it runs offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool pace = false;
    std::size_t size = 65535;
    int runs = 1;
    bool trace = false;
    bool noIdle = false;
    bool bare = false;
    bool window = false;
    bool compare = false;
    bool versus = false;
    bool unpaced = true;
    std::vector<std::size_t> sizes = {16384, 65535};
    std::chrono::milliseconds readyInterval{50};
    bool readyGiven = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--pace")) pace = true;
        else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) size = std::strtoul(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--trace")) trace = true;
        else if (!std::strcmp(argv[i], "--no-idle")) noIdle = true;
        else if (!std::strcmp(argv[i], "--bare")) bare = true;
        else if (!std::strcmp(argv[i], "--window")) window = true;
        else if (!std::strcmp(argv[i], "--compare")) compare = true;
        else if (!std::strcmp(argv[i], "--versus")) versus = true;
        else if (!std::strcmp(argv[i], "--paced-only")) unpaced = false;
        else if (!std::strcmp(argv[i], "--ready-interval") && i + 1 < argc) {
            readyInterval = std::chrono::milliseconds(std::atoi(argv[++i]));
            readyGiven = true;
        } else if (!std::strcmp(argv[i], "--sizes") && i + 1 < argc) {
            sizes.clear();
            for (const QString& n : QString::fromLatin1(argv[++i]).split(QLatin1Char(',')))
                sizes.push_back(n.toULong());
        }
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    std::printf("machine: %s\n", Machine().c_str());
    bool ok = true;
    if (versus) {
        if (!readyGiven) readyInterval = std::chrono::milliseconds(5);
        std::printf("platform %s, ready frame repeated after %lld ms, paced at 11 bit times of 1000000 baud%s\n\n",
                    qPrintable(QGuiApplication::platformName()), static_cast<long long>(readyInterval.count()),
                    unpaced ? ", and unpaced" : "");
        ok = Versus(sizes, runs, readyInterval, unpaced);
    } else if (compare) {
        std::printf("image %zu bytes, paced at 11 bit times of 1000000 baud\n\n", size);
        ok = Compare(size, runs);
    } else {
        const Responder responder = bare ? Responder::Bare : window ? Responder::Window : Responder::Brimsel;
        std::printf("image %zu bytes, %s, %s%s\n\n", size, pace ? "paced at 11 bit times of 1000000 baud" : "unpaced",
                    ResponderName(responder),
                    noIdle ? ", a core kept from halting by an idle-class spinner" : "");
        std::unique_ptr<IdleSpinners> spinners;
        if (noIdle) spinners = std::make_unique<IdleSpinners>(1);
        PrintHeader();
        for (int run = 1; run <= runs; ++run) {
            const Result r = Run(size, pace, trace, responder, readyInterval);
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
