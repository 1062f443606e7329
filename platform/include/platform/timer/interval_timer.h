#pragma once
// What the watchdog needs of a timer. The program runs it on a Qt timer
// (qt_interval_timer.h); tests pass the time by hand, so proving that nothing fires over
// twenty seconds takes none of them.
#include <functional>

namespace brimsel {

class IIntervalTimer {
public:
    virtual ~IIntervalTimer() = default;
    // Fires every `ms` from now until stopped; a timer already running starts a full
    // interval from now.
    virtual void Start(int ms) = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;

    // Called on each expiry, on the thread that started the timer. It may stop or start it.
    std::function<void()> onTimeout;
};

}  // namespace brimsel
