// The link measures how long the line takes to turn the first exchanges of an operation
// round, beyond the bytes' own line time, and the outcome says so when a serial adapter
// holds the bytes back. Times are passed in: the device's answer and its next ready come
// together, `elapsed` after the ready that pulled the command.
#include <optional>
#include <vector>

#include "link_fixture.h"

namespace brimsel::testing {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

class Turnaround : public LinkFixture {
protected:
    // Runs `commands` deletes, exchange i taking elapsed(i); with `crossing`, a second ready
    // right behind each command, as from a device whose repeat time ran out while the
    // command was on its way. Returns the operation's outcome.
    template <class Elapsed>
    Outcome Run(std::int32_t baud, int commands, Elapsed elapsed, bool crossing = false) {
        port.baud = baud;
        Open();
        for (int i = 0; i < commands; ++i) Queue(CommandCode::DeleteFile, {static_cast<std::uint8_t>(i)});
        const std::size_t outcomesBefore = display.outcomes.size();
        FeedAt(ReadyFrame(), at);
        for (int i = 0; i < commands; ++i) {
            if (crossing) FeedAt(ReadyFrame(), at + microseconds(1));
            at += elapsed(i);
            Frame chunk = MakeFrame(CommandCode::DeleteFile);
            chunk.insert(chunk.end(), ReadyFrame().begin(), ReadyFrame().end());
            FeedAt(chunk, at);
        }
        EXPECT_EQ(display.outcomes.size(), outcomesBefore + 1);
        return display.outcomes.empty() ? Outcome{} : display.outcomes.back();
    }
    DeviceLink::Clock::time_point at{std::chrono::seconds(100)};
};

struct TurnaroundCase {
    const char* name;
    std::int32_t baud;
    int commands;
    // Each exchange's time, by its number.
    microseconds (*elapsed)(int);
    bool crossing;
    std::optional<milliseconds> delay;
};

// A delete (8 bytes), its answer and the ready (7 each): 242 us at 1000000 baud, 25.2 ms at 9600.
const TurnaroundCase kTurnaroundCases[] = {
    {"fast console line", 1000000, 30, [](int) { return microseconds(400); }, false, std::nullopt},
    {"adapter at 16 ms", 1000000, 30, [](int) { return microseconds(16'000); }, false, milliseconds(16)},
    {"adapter at 16 ms, a crossing ready after each command", 1000000, 30,
     [](int) { return microseconds(16'000); }, true, milliseconds(16)},
    // A program late to take some readies in sends the next command late, and the timer
    // has less left to run: the delay told is the common one.
    {"adapter at 16 ms, some readies taken in late", 1000000, 30,
     [](int i) { return microseconds(i % 3 == 0 ? 10'000 : 16'000); }, false, milliseconds(16)},
    {"adapter at 16 ms, one ready taken in very late", 1000000, 30,
     [](int i) { return microseconds(i == 2 ? 2'000 : 16'000); }, false, milliseconds(16)},
    {"adapter at 1 ms", 1000000, 30, [](int) { return microseconds(1'300); }, false, std::nullopt},
    // A device server that waits for more characters before it sends (ser2net's default
    // character delay): a few milliseconds, many times what the fast line needs.
    {"device server holding bytes 4 ms", 1000000, 30, [](int) { return microseconds(4'242); }, false,
     milliseconds(4)},
    {"tuned device server on loopback", 1000000, 30, [](int) { return microseconds(600); }, false, std::nullopt},
    {"fast line just under the floor", 1000000, 30, [](int) { return microseconds(2'150); }, false, std::nullopt},
    // On a slow line the same few milliseconds are a small share of the bytes' own time.
    {"timer at 19200, 4 ms more", 19200, 30, [](int) { return microseconds(12'600 + 4'000); }, false, std::nullopt},
    // A loaded machine, a device busy writing, a ready repeated after a lost command: some
    // exchanges take long, never all of them.
    {"fast line, every other exchange late", 1000000, 30,
     [](int i) { return microseconds(i % 2 == 0 ? 120'000 : 500); }, false, std::nullopt},
    // At 9600 baud the bytes alone take 25.2 ms: only what is beyond them counts.
    {"timer at 9600, fast", 9600, 30, [](int) { return microseconds(26'000); }, false, std::nullopt},
    {"timer at 9600, adapter at 16 ms", 9600, 30, [](int) { return microseconds(41'300); }, false, milliseconds(16)},
    // A listing of two files: too few exchanges to tell the line from one slow moment.
    {"three commands", 1000000, 3, [](int) { return microseconds(16'000); }, false, std::nullopt},
    // Only the first exchanges are measured: a device that slows down later is no adapter.
    {"slow only after the first sixteen", 1000000, 40,
     [](int i) { return microseconds(i < 20 ? 400 : 16'000); }, false, std::nullopt},
};

TEST_F(Turnaround, TheOutcomeCarriesAnAdapterDelayWhenMostExchangesPayIt) {
    for (const TurnaroundCase& c : kTurnaroundCases) {
        const Outcome outcome = Run(c.baud, c.commands, c.elapsed, c.crossing);
        EXPECT_EQ(outcome.kind, Outcome::Kind::Done) << c.name;
        EXPECT_EQ(outcome.adapterDelay, c.delay) << c.name;
        at += std::chrono::seconds(10);
    }
}

// A port whose delay has no cause to name (a pseudo-terminal, an on-board port) is judged
// from kSlow: a loaded machine can hold its exchanges back a few milliseconds, and a note
// then would blame the line.
TEST_F(Turnaround, APortWithoutANameableCauseIsJudgedFromTheSlowMark) {
    const auto fourMs = [](int) { return microseconds(4'242); };
    const auto sixteenMs = [](int) { return microseconds(16'000); };
    port.slowLineFloor = TurnaroundMeter::kSlow;
    EXPECT_EQ(Run(1000000, 30, fourMs).adapterDelay, std::nullopt);
    at += std::chrono::seconds(10);
    EXPECT_EQ(Run(1000000, 30, sixteenMs).adapterDelay, milliseconds(16));
    at += std::chrono::seconds(10);
    // The port's floor is read at each opening.
    port.slowLineFloor = TurnaroundMeter::kFloor;
    EXPECT_EQ(Run(1000000, 30, fourMs).adapterDelay, milliseconds(4));
}

TEST_F(Turnaround, EachOperationIsJudgedOnItsOwn) {
    const auto slow = [](int) { return microseconds(16'000); };
    const auto fast = [](int) { return microseconds(400); };
    EXPECT_EQ(Run(1000000, 20, slow).adapterDelay, milliseconds(16));
    // The next operation on a line mended meanwhile: nothing of the last one stays.
    EXPECT_EQ(Run(1000000, 20, fast).adapterDelay, std::nullopt);
    // A fast start after a slow operation's last exchanges is not mixed with them either.
    EXPECT_EQ(Run(1000000, 3, fast).adapterDelay, std::nullopt);
}

TEST_F(Turnaround, AnOperationThatEndsBeforeItsQueueTellsItToo) {
    // Stopped part-way (Ctrl+C, closing the window) after enough slow exchanges.
    port.baud = 1000000;
    Open();
    for (std::uint8_t i = 0; i < 20; ++i) Queue(CommandCode::DeleteFile, {i});
    FeedAt(ReadyFrame(), at);
    for (int i = 0; i < 8; ++i) {
        at += milliseconds(16);
        Frame chunk = MakeFrame(CommandCode::DeleteFile);
        chunk.insert(chunk.end(), ReadyFrame().begin(), ReadyFrame().end());
        FeedAt(chunk, at);
    }
    link.EndOperation(Outcome::Of(Outcome::Kind::Interrupted));
    ASSERT_FALSE(display.outcomes.empty());
    EXPECT_EQ(display.outcomes.back().kind, Outcome::Kind::Interrupted);
    EXPECT_EQ(display.outcomes.back().adapterDelay, milliseconds(16));
}

}  // namespace
}  // namespace brimsel::testing
