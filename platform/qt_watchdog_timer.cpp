#include "platform/qt_watchdog_timer.h"

namespace brimsel {

QtWatchdogTimer::QtWatchdogTimer(QObject* parent) : QObject(parent) {
    timer_.setParent(this);
    timer_.setSingleShot(false);
    // A coarse timer may fire up to 5 % early: a second short of the 20 s the device is given.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kWatchdogIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (OnTimer) OnTimer();
    });
}

void QtWatchdogTimer::SetInterval(int ms) { timer_.setInterval(ms); }

int QtWatchdogTimer::Interval() const { return timer_.interval(); }

void QtWatchdogTimer::SetEnabled(bool enabled) {
    if (enabled) {
        timer_.start();
    } else {
        timer_.stop();
    }
}

bool QtWatchdogTimer::Enabled() const { return timer_.isActive(); }

}  // namespace brimsel
