// The adapter's latency timer as the simulator plays it, with the time passed in: bytes
// wait for the timer running from the last hand-over (after a longer quiet, from the
// first byte), or go at once as whole packets of 62.
#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <vector>

#include "sim/adapter_latency.h"

namespace {

using brimsel::sim::AdapterLatency;
using brimsel::sim::LineClock;
using std::chrono::milliseconds;
using Bytes = std::vector<std::uint8_t>;

const LineClock::time_point kHandOver{std::chrono::seconds(50)};

Bytes NumberedBytes(std::size_t n, std::uint8_t first = 0) {
    Bytes bytes(n);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

struct AdapterHoldCase {
    const char* name;
    milliseconds arrival;            // after kHandOver, the last hand-over
    std::size_t bytes;
    std::size_t atOnce;              // handed on as they came
    std::optional<milliseconds> due; // when the rest goes, after kHandOver
};

TEST(AdapterLatency, BytesWaitForTheTimerOrGoAsWholePackets) {
    const AdapterHoldCase cases[] = {
        {"a command soon after a hand-over", milliseconds(1), 8, 0, milliseconds(16)},
        {"right at the hand-over", milliseconds(0), 8, 0, milliseconds(16)},
        {"just before the expiry", milliseconds(15), 8, 0, milliseconds(16)},
        // The timer expired in the quiet: it starts again with the first byte.
        {"after a long quiet", milliseconds(40), 8, 0, milliseconds(56)},
        {"exactly at the expiry", milliseconds(16), 8, 0, milliseconds(32)},
        {"one packet", milliseconds(3), 62, 62, std::nullopt},
        // The packet went at 3 ms and restarted the timer: the tail waits until 19.
        {"a chunk and its tail", milliseconds(3), 258, 248, milliseconds(19)},
    };
    for (const AdapterHoldCase& c : cases) {
        AdapterLatency adapter(milliseconds(16), kHandOver);
        const Bytes sent = NumberedBytes(c.bytes);
        Bytes handed;
        adapter.Receive(sent.data(), sent.size(), kHandOver + c.arrival, handed);
        EXPECT_EQ(handed, Bytes(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(c.atOnce))) << c.name;
        const auto due = adapter.Due();
        EXPECT_EQ(due.has_value(), c.due.has_value()) << c.name;
        if (!due || !c.due) continue;
        EXPECT_EQ(*due, kHandOver + *c.due) << c.name;
        // Nothing goes a moment early; at the expiry the rest goes, in order.
        EXPECT_EQ(adapter.HandOnDue(*due - std::chrono::microseconds(1), handed), *due - std::chrono::microseconds(1));
        EXPECT_EQ(handed.size(), c.atOnce) << c.name;
        adapter.HandOnDue(*due, handed);
        EXPECT_EQ(handed, sent) << c.name;
        EXPECT_FALSE(adapter.Due()) << c.name;
    }
}

TEST(AdapterLatency, TheTimerRunsFromTheHandOverAndLaterBytesDoNotPostponeWaitingOnes) {
    AdapterLatency adapter(milliseconds(16), kHandOver);
    const Bytes first = NumberedBytes(5);
    const Bytes second = NumberedBytes(5, 100);
    Bytes handed;
    adapter.Receive(first.data(), first.size(), kHandOver + milliseconds(2), handed);
    adapter.Receive(second.data(), second.size(), kHandOver + milliseconds(10), handed);
    ASSERT_EQ(adapter.Due(), kHandOver + milliseconds(16));
    // Handed on late (a busy thread): the next expiry still counts from the timer's own moment.
    EXPECT_EQ(adapter.HandOnDue(kHandOver + milliseconds(17), handed), kHandOver + milliseconds(16));
    EXPECT_EQ(handed, (Bytes{0, 1, 2, 3, 4, 100, 101, 102, 103, 104}));
    adapter.Receive(first.data(), first.size(), kHandOver + milliseconds(18), handed);
    EXPECT_EQ(adapter.Due(), kHandOver + milliseconds(32));
}

}  // namespace
