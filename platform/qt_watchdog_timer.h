#pragma once
// The main window's watchdog_: the link's watchdog. Like a window timer it keeps firing
// every interval until disabled; the link disables it from the expiry handler.
#include <QObject>
#include <QTimer>

#include <functional>

#include "link/watchdog_timer.h"

namespace brimsel {

class QtWatchdogTimer : public QObject, public IWatchdogTimer {
public:
    // Interval kWatchdogIntervalMs, disabled.
    explicit QtWatchdogTimer(QObject* parent = nullptr);

    // Takes effect at once; a running timer starts a full new interval.
    void SetInterval(int ms);
    int Interval() const;

    // Enabling starts a full interval from now, also when already enabled; disabling
    // stops the timer.
    void SetEnabled(bool enabled) override;
    bool Enabled() const override;

    // Expiry callback. May disable or re-enable the timer.
    std::function<void()> OnTimer;

private:
    QTimer timer_;
};

}  // namespace brimsel
