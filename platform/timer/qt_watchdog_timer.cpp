/*
 * Turns an interval timer, its own or one handed in, into a watchdog that passes each expiry on to
 * onTimer.
 */
#include "platform/timer/qt_watchdog_timer.h"

#include "platform/timer/qt_interval_timer.h"

namespace brimsel {

QtWatchdogTimer::QtWatchdogTimer() : ownTimer_(std::make_unique<QtIntervalTimer>()), timer_(*ownTimer_) {
    ListenToTimer();
}

// The timer handed in must outlive this object, whose destructor still stops it.
QtWatchdogTimer::QtWatchdogTimer(IIntervalTimer& timer) : timer_(timer) { ListenToTimer(); }

void QtWatchdogTimer::ListenToTimer() {
    timer_.onTimeout = [this] {
        if (onTimer) onTimer();
    };
}

QtWatchdogTimer::~QtWatchdogTimer() {
    timer_.Stop();
    timer_.onTimeout = nullptr;
}

// A running timer starts over with the full new interval; a stopped one stays stopped.
void QtWatchdogTimer::SetInterval(int ms) {
    interval_ = ms;
    if (timer_.Active()) timer_.Start(interval_);
}

void QtWatchdogTimer::SetEnabled(bool enabled) {
    if (enabled) {
        timer_.Start(interval_);
    } else {
        timer_.Stop();
    }
}

}  // namespace brimsel
