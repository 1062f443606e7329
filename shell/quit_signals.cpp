#include "shell/quit_signals.h"

#ifndef _WIN32
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace brimsel {

#ifndef _WIN32
namespace {

int signalPipe[2] = {-1, -1};

extern "C" void OnQuitSignal(int) {
    const char byte = 1;
    // Nothing else is safe here; a full pipe already holds a wake-up.
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

}  // namespace

void EndOnQuitSignals(std::function<void()> onSignal) {
    // One pipe and one reader for the run; a later call only replaces what a signal does.
    static std::function<void()> action;
    action = std::move(onSignal);
    if (signalPipe[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
        for (const int end : signalPipe) ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
        // Owned by the application, so it goes when the event loop it serves goes.
        auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
            char byte = 0;
            while (::read(signalPipe[1], &byte, 1) == 1)
                if (action) action();
        });
    }
    struct sigaction handler {};
    handler.sa_handler = OnQuitSignal;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &handler, nullptr);
}
#else
void EndOnQuitSignals(std::function<void()>) {}
#endif

}  // namespace brimsel
