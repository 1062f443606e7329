#pragma once
// The watchdog timer. Its owner fixes the interval (20000 ms) and routes the expiry to
// DeviceLink::OnWatchdogExpired.

namespace brimsel {

inline constexpr int kWatchdogIntervalMs = 20000;

class IWatchdogTimer {
public:
    virtual ~IWatchdogTimer() = default;
    // Disabling stops the timer; enabling starts a full interval from now.
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool Enabled() const = 0;
};

}  // namespace brimsel
