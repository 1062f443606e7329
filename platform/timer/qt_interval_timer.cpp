#include "platform/timer/qt_interval_timer.h"

namespace brimsel {

QtIntervalTimer::QtIntervalTimer() {
    timer_.setSingleShot(false);
    // A coarse timer may fire up to 5 % early: a second short of the 20 s the device is given.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (onTimeout) onTimeout();
    });
}

}  // namespace brimsel
