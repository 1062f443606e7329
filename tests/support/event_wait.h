#pragma once
// Runs the Qt event loop until a condition holds. Unlike QTest::qWaitFor, which sleeps
// 10 ms between turns, this blocks in the event loop itself and checks the condition after
// every batch of events, so the program answers the line as fast as it does in real use.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace brimsel::testing {

inline bool RunEventsUntil(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // Wakes the loop now and then, so a condition that no event announces is seen too.
    QTimer tick;
    tick.start(20);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace brimsel::testing
