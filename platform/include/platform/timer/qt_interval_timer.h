#pragma once
// The watchdog's timer in the program: one QTimer, woken by the event loop, never polled.
#include <QTimer>

#include "platform/timer/interval_timer.h"

namespace brimsel {

class QtIntervalTimer : public IIntervalTimer {
public:
    QtIntervalTimer();
    QtIntervalTimer(const QtIntervalTimer&) = delete;
    QtIntervalTimer& operator=(const QtIntervalTimer&) = delete;

    void Start(int ms) override { timer_.start(ms); }
    void Stop() override { timer_.stop(); }
    bool Active() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

}  // namespace brimsel
