#include "platform/timer/qt_watchdog_timer.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace brimsel {
namespace {

// A timer whose time the test passes by hand. It fires as the Qt timer does: every
// interval from its start, and a start while running begins a full interval from then.
class ManualTimer : public IIntervalTimer {
public:
    void Start(int ms) override {
        interval_ = ms;
        deadline_ = now_ + ms;
        active_ = true;
    }
    void Stop() override { active_ = false; }
    bool Active() const override { return active_; }

    // Moves the time on by `ms`, firing at every deadline on the way.
    void Advance(long long ms) {
        const long long until = now_ + ms;
        while (active_ && deadline_ <= until) {
            now_ = deadline_;
            deadline_ += interval_;
            if (onTimeout) onTimeout();
        }
        now_ = until;
    }
    long long Now() const { return now_; }

private:
    long long now_ = 0;
    long long deadline_ = 0;
    int interval_ = 0;
    bool active_ = false;
};

class QtWatchdogTimerTest : public ::testing::Test {
protected:
    QtWatchdogTimerTest() {
        watchdog_.onTimer = [this] { firedAt_.push_back(timer_.Now()); };
    }

    ManualTimer timer_;
    QtWatchdogTimer watchdog_{timer_};
    std::vector<long long> firedAt_;
};

TEST_F(QtWatchdogTimerTest, StartsDisabledWithTheLinkInterval) {
    EXPECT_FALSE(watchdog_.Enabled());
    EXPECT_EQ(watchdog_.Interval(), 20000) << "20 seconds of silence end an operation";
    timer_.Advance(10 * kWatchdogIntervalMs);
    EXPECT_TRUE(firedAt_.empty());
}

TEST_F(QtWatchdogTimerTest, KeepsFiringEveryIntervalWhileEnabled) {
    watchdog_.SetEnabled(true);
    EXPECT_TRUE(watchdog_.Enabled());
    timer_.Advance(kWatchdogIntervalMs - 1);
    EXPECT_TRUE(firedAt_.empty()) << "the device is given its full interval";
    timer_.Advance(2 * kWatchdogIntervalMs + 1);
    EXPECT_EQ(firedAt_, (std::vector<long long>{20000, 40000, 60000}));
    EXPECT_TRUE(watchdog_.Enabled());
}

// The link's own pattern is to switch the watchdog off from the expiry handler; either
// way it stays quiet until enabled again, and then gives a full interval.
TEST_F(QtWatchdogTimerTest, DisablingStopsItUntilEnabledAgain) {
    for (const bool fromTheHandler : {false, true}) {
        SCOPED_TRACE(fromTheHandler ? "disabled by the expiry handler" : "disabled after the expiry");
        firedAt_.clear();
        watchdog_.onTimer = [&] {
            firedAt_.push_back(timer_.Now());
            if (fromTheHandler) watchdog_.SetEnabled(false);
        };
        const long long start = timer_.Now();
        watchdog_.SetEnabled(true);
        timer_.Advance(kWatchdogIntervalMs);
        if (!fromTheHandler) watchdog_.SetEnabled(false);
        EXPECT_FALSE(watchdog_.Enabled());
        timer_.Advance(10 * kWatchdogIntervalMs);
        EXPECT_EQ(firedAt_, (std::vector<long long>{start + kWatchdogIntervalMs}));

        const long long again = timer_.Now();
        watchdog_.SetEnabled(true);
        timer_.Advance(kWatchdogIntervalMs);
        EXPECT_EQ(firedAt_.back(), again + kWatchdogIntervalMs);
        watchdog_.SetEnabled(false);
    }
}

// Each received chunk restarts the watchdog, by disabling and enabling it; enabling it
// again or a new interval must push the expiry a whole interval away too, or a long
// transfer would be cut off while the device is still talking.
TEST_F(QtWatchdogTimerTest, RestartingStartsAFullInterval) {
    constexpr int kNewInterval = 5000;
    const struct {
        const char* label;
        void (*restart)(QtWatchdogTimer&);
        int interval;  // after the restart
    } cases[] = {
        {"enable again", [](QtWatchdogTimer& w) { w.SetEnabled(true); }, kWatchdogIntervalMs},
        {"disable, then enable", [](QtWatchdogTimer& w) {
             w.SetEnabled(false);
             w.SetEnabled(true);
         }, kWatchdogIntervalMs},
        {"a new interval", [](QtWatchdogTimer& w) { w.SetInterval(kNewInterval); }, kNewInterval},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        firedAt_.clear();
        watchdog_.SetInterval(kWatchdogIntervalMs);
        watchdog_.SetEnabled(true);
        timer_.Advance(kWatchdogIntervalMs / 2);
        const long long restartedAt = timer_.Now();
        c.restart(watchdog_);
        timer_.Advance(c.interval - 1);
        EXPECT_TRUE(firedAt_.empty());
        timer_.Advance(1);
        EXPECT_EQ(firedAt_, (std::vector<long long>{restartedAt + c.interval}));
        watchdog_.SetEnabled(false);
    }
}

TEST_F(QtWatchdogTimerTest, ANewIntervalStartsNothingWhileDisabled) {
    watchdog_.SetInterval(300);
    EXPECT_FALSE(watchdog_.Enabled());
    timer_.Advance(10 * kWatchdogIntervalMs);
    EXPECT_TRUE(firedAt_.empty());

    watchdog_.SetEnabled(true);
    timer_.Advance(300);
    EXPECT_EQ(firedAt_, (std::vector<long long>{10 * kWatchdogIntervalMs + 300}));
}

// The program's own watchdog runs on a Qt timer: it fires on the event loop, again and
// again, and never before its interval (a coarse Qt timer may fire up to 5 % early).
TEST(QtWatchdogOnTheQtTimer, FiresEveryIntervalAndNeverEarly) {
    constexpr int kInterval = 100;
    QtWatchdogTimer watchdog;
    QElapsedTimer clock;
    std::vector<qint64> firedAt;
    watchdog.onTimer = [&] { firedAt.push_back(clock.elapsed()); };
    watchdog.SetInterval(kInterval);
    clock.start();
    watchdog.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return firedAt.size() >= 2; }, 10000));
    EXPECT_GE(firedAt[0], kInterval);
    EXPECT_GE(firedAt[1], 2 * kInterval);
    EXPECT_TRUE(watchdog.Enabled());
    watchdog.SetEnabled(false);
    EXPECT_FALSE(watchdog.Enabled());
}

}  // namespace
}  // namespace brimsel
