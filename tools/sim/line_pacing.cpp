/*
 * Keeps output to the speed of a serial line by sleeping until absolute points in time, so a late
 * wake-up is made up for instead of adding to the next wait.
 */
#include "sim/line_pacing.h"

#include <time.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>

namespace brimsel::sim {

namespace {

// Timer slack is per thread: each pacing thread lowers its own once.
void LowerTimerSlack() {
#ifdef __linux__
    thread_local const bool lowered = ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)lowered;
#endif
}

}  // namespace

void WaitUntil(LineClock::time_point deadline) {
    LowerTimerSlack();
    // steady_clock is CLOCK_MONOTONIC on Linux, so its time points convert directly.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    const timespec at{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

LineClock::time_point WritePaced(const std::uint8_t* data, std::size_t n, LineClock::time_point start,
                                 std::chrono::nanoseconds byteTime,
                                 const std::function<bool(const std::uint8_t*, std::size_t)>& write) {
    std::size_t written = 0;
    while (written < n) {
        WaitUntil(start + byteTime * static_cast<long>(written + 1));
        const auto elapsed = LineClock::now() - start;
        // Every byte whose time has passed goes out in one write. With a byte time of 1 ms and a
        // first wake-up at 3.4 ms, due is 3, and the next wait ends 4 ms after start rather than 1
        // ms after now.
        const std::size_t due = std::min<std::size_t>(n, static_cast<std::size_t>(elapsed / byteTime));
        if (!write(data + written, due - written)) return LineClock::now();
        written = due;
    }
    return start + byteTime * static_cast<long>(n);
}

}  // namespace brimsel::sim
