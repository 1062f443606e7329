// brimsel-sim: the device on a pseudo-terminal, for trying the program without hardware.
// Prints the port path on standard output and runs until SIGINT, SIGTERM or SIGHUP; then
// removes the link, prints the timing figures when asked and exits 0. After a hang-up fault
// it stays until signalled, so a test can still look at it.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <exception>
#include <string>

#include "brimsel/version.h"
#include "sim/pty_simulator.h"
#include "sim/sim_cli.h"

int main(int argc, char** argv) {
    using namespace brimsel::sim;
    CommandLine command = ParseCommandLine(argc, argv);
    if (command.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (command.version) {
        std::fputs("brimsel-sim " BRIMSEL_VERSION_TEXT "\n", stdout);
        return 0;
    }
    if (!command.error.empty()) {
        std::fprintf(stderr, "brimsel-sim: %s\n%s", command.error.c_str(), UsageText().c_str());
        return 2;
    }

    // Blocked before the device thread exists, so only sigwait below ever sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        PtySimulator simulator(command.options);
        std::printf("%s\n", simulator.SlavePath().c_str());
        std::fflush(stdout);
        simulator.Start();
        int signal = 0;
        sigwait(&signals, &signal);
        simulator.Stop();
        if (command.options.stats) std::fputs(FormatStats(simulator.Stats()).c_str(), stderr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brimsel-sim: %s\n", error.what());
        return 1;
    }
    return 0;
}
