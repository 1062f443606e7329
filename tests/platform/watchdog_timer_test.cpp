#include "platform/qt_watchdog_timer.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace brimsel {
namespace {

constexpr int kWaitMs = 10000;

// Runs the event loop until `ms` have passed by a second, independent timer. Used to
// show that the watchdog stayed quiet over a span at least as long as several of its
// intervals; the assertion is on the watchdog's own count, not on the span.
void RunEventLoopFor(int ms) {
    bool done = false;
    QTimer::singleShot(ms, [&done] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, ms + kWaitMs));
}

class QtWatchdogTimerTest : public ::testing::Test {
protected:
    QtWatchdogTimerTest() {
        clock_.start();
        watchdog_.OnTimer = [this] { firedAt_.push_back(clock_.elapsed()); };
    }

    bool WaitForFirings(std::size_t count) {
        return QTest::qWaitFor([&] { return firedAt_.size() >= count; }, kWaitMs);
    }

    QtWatchdogTimer watchdog_;
    QElapsedTimer clock_;
    std::vector<qint64> firedAt_;
};

TEST_F(QtWatchdogTimerTest, StartsDisabledWithTheLinkInterval) {
    EXPECT_FALSE(watchdog_.Enabled());
    EXPECT_EQ(watchdog_.Interval(), kWatchdogIntervalMs);
}

TEST_F(QtWatchdogTimerTest, KeepsFiringWhileEnabled) {
    watchdog_.SetInterval(20);
    watchdog_.SetEnabled(true);
    EXPECT_TRUE(watchdog_.Enabled());
    ASSERT_TRUE(WaitForFirings(3));
    EXPECT_TRUE(watchdog_.Enabled());
}

// The device is given its full interval: the timer never fires early (a coarse Qt timer
// may fire up to 5 % early).
TEST_F(QtWatchdogTimerTest, NeverFiresBeforeItsInterval) {
    watchdog_.SetInterval(400);
    clock_.restart();
    watchdog_.SetEnabled(true);
    ASSERT_TRUE(WaitForFirings(1));
    EXPECT_GE(firedAt_[0], 400);
}

TEST_F(QtWatchdogTimerTest, DisablingStopsIt) {
    watchdog_.SetInterval(20);
    watchdog_.SetEnabled(true);
    ASSERT_TRUE(WaitForFirings(1));
    watchdog_.SetEnabled(false);
    EXPECT_FALSE(watchdog_.Enabled());
    const std::size_t firings = firedAt_.size();
    RunEventLoopFor(5 * 20);
    EXPECT_EQ(firedAt_.size(), firings);
}

// The link's own pattern: the expiry handler switches the watchdog off.
TEST_F(QtWatchdogTimerTest, DisablingFromTheExpiryHandlerStopsIt) {
    watchdog_.OnTimer = [this] {
        firedAt_.push_back(clock_.elapsed());
        watchdog_.SetEnabled(false);
    };
    watchdog_.SetInterval(20);
    watchdog_.SetEnabled(true);
    ASSERT_TRUE(WaitForFirings(1));
    RunEventLoopFor(5 * 20);
    EXPECT_EQ(firedAt_.size(), 1u);
    EXPECT_FALSE(watchdog_.Enabled());

    watchdog_.SetEnabled(true);
    EXPECT_TRUE(WaitForFirings(2));
}

// Each received chunk restarts the watchdog, by enabling it again or by disabling and
// enabling it; either must push the expiry a whole interval away, or a long transfer
// would be cut off while the device is still talking.
TEST_F(QtWatchdogTimerTest, RestartingStartsAFullInterval) {
    constexpr int kInterval = 400;
    const struct {
        const char* label;
        bool disableFirst;
    } cases[] = {{"enable again", false}, {"disable, then enable", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        firedAt_.clear();
        watchdog_.SetInterval(kInterval);
        watchdog_.SetEnabled(true);
        const qint64 enabledAt = clock_.elapsed();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return clock_.elapsed() - enabledAt >= kInterval / 2; }, kWaitMs));
        ASSERT_TRUE(firedAt_.empty());

        const qint64 restartedAt = clock_.elapsed();
        if (c.disableFirst) watchdog_.SetEnabled(false);
        watchdog_.SetEnabled(true);
        ASSERT_TRUE(WaitForFirings(1));
        // Qt's coarse timers may fire up to 5 % early.
        EXPECT_GE(firedAt_.front() - restartedAt, kInterval * 9 / 10);
        watchdog_.SetEnabled(false);
    }
}

}  // namespace
}  // namespace brimsel
