#pragma once
// The link's watchdog. Like a window timer it keeps firing every interval until disabled;
// the link disables it from the expiry handler. It runs on a Qt timer of its own unless
// given another one, as tests give it a timer whose time they pass by hand.
#include <functional>
#include <memory>

#include "link/watchdog_timer.h"
#include "platform/timer/interval_timer.h"

namespace brimsel {

class QtWatchdogTimer : public IWatchdogTimer {
public:
    // Interval kWatchdogIntervalMs, disabled, on a Qt timer.
    QtWatchdogTimer();
    // The same on `timer`, which must outlive the watchdog.
    explicit QtWatchdogTimer(IIntervalTimer& timer);
    ~QtWatchdogTimer() override;
    QtWatchdogTimer(const QtWatchdogTimer&) = delete;
    QtWatchdogTimer& operator=(const QtWatchdogTimer&) = delete;

    // Takes effect at once; a running timer starts a full new interval.
    void SetInterval(int ms);
    int Interval() const noexcept { return interval_; }

    // Enabling starts a full interval from now, also when already enabled; disabling
    // stops the timer.
    void SetEnabled(bool enabled) override;
    bool Enabled() const override { return timer_.Active(); }

    // Expiry callback. May disable or re-enable the timer.
    std::function<void()> onTimer;

private:
    void ListenToTimer();

    std::unique_ptr<IIntervalTimer> ownTimer_;  // none when one was given
    IIntervalTimer& timer_;
    int interval_ = kWatchdogIntervalMs;
};

}  // namespace brimsel
