// The rate and the time left from readings dated by the answers that made them.
#include <gtest/gtest.h>

#include <chrono>

#include "link/rate_meter.h"

namespace brimsel::testing {
namespace {

using std::chrono::milliseconds;
const RateMeter::Clock::time_point t0{};

TEST(RateMeter, NoRateBeforeTwoReadingsApart) {
    RateMeter meter;
    EXPECT_FALSE(meter.PerSecond());
    meter.Add(t0, 0);
    EXPECT_FALSE(meter.PerSecond());
    EXPECT_FALSE(meter.SecondsLeft(100));
    // Asked again with nothing new, at no later time: still nothing to measure over.
    meter.Add(t0, 0);
    EXPECT_FALSE(meter.PerSecond());
}

TEST(RateMeter, ASteadyTransferHasItsExactRateAndTimeLeft) {
    RateMeter meter;
    for (int i = 0; i <= 50; ++i) meter.Add(t0 + milliseconds(100 * i), 320u * i);
    ASSERT_TRUE(meter.PerSecond());
    EXPECT_DOUBLE_EQ(*meter.PerSecond(), 3200.0);
    EXPECT_DOUBLE_EQ(*meter.SecondsLeft(320u * 50 + 6400), 2.0);
    EXPECT_DOUBLE_EQ(*meter.SecondsLeft(100), 0.0) << "done already";
}

TEST(RateMeter, TheRateFollowsADeviceThatSlowsDown) {
    RateMeter meter;
    int i = 0;
    std::uint64_t done = 0;
    for (; i <= 40; ++i, done += 400) meter.Add(t0 + milliseconds(100 * i), done);  // 4000/s
    for (; i <= 80; ++i, done += 100) meter.Add(t0 + milliseconds(100 * i), done);  // 1000/s
    ASSERT_TRUE(meter.PerSecond());
    EXPECT_NEAR(*meter.PerSecond(), 1000.0, 1e-9) << "only the last seconds count";
}

TEST(RateMeter, ACountThatGoesBackStartsAfresh) {
    RateMeter meter;
    meter.Add(t0, 0);
    meter.Add(t0 + milliseconds(1000), 5000);
    meter.Add(t0 + milliseconds(1500), 10);
    EXPECT_FALSE(meter.PerSecond());
    meter.Add(t0 + milliseconds(2500), 110);
    EXPECT_DOUBLE_EQ(*meter.PerSecond(), 100.0);
}

TEST(RateMeter, ManyReadingsWithinTheWindowKeepTheRing) {
    RateMeter meter;
    // More readings than the ring holds, all within one window: the oldest kept still
    // gives the exact rate.
    for (int i = 0; i <= 1000; ++i) meter.Add(t0 + milliseconds(i), 2u * i);
    EXPECT_DOUBLE_EQ(*meter.PerSecond(), 2000.0);
}

}  // namespace
}  // namespace brimsel::testing
