/*
 * Drives the device link through opening, progress, expiry, line loss and closing, and checks what
 * it does to the port, the watchdog, the queue and the display. Port, watchdog and display are
 * fakes, so a test sets their fields beforehand to make a change visible, and reports an expiry or
 * a lost line by calling the link itself. A ready frame pulls the queued command out, a matching
 * answer completes it, and an emptied queue closes the port and stops the watchdog. The tables
 * reuse one link for their rows, so each row first restores the state it needs.
 */
#include "link_fixture.h"

namespace brimsel::testing {
namespace {

using PortConnection = LinkFixture;

TEST_F(PortConnection, OpeningUsesTheCurrentNameOddParityAndRaisesDtr) {
    // Starts from the wrong parity, so Odd afterwards can only have been set by the opening.
    port.parity = Parity::Even;
    portName = "COM7";
    link.ActivateComm();
    EXPECT_TRUE(port.open);
    EXPECT_EQ(port.name, "COM7");
    EXPECT_EQ(port.parity, Parity::Odd);
    EXPECT_TRUE(port.dtr);
    EXPECT_EQ(display.status, "Порт открыт");
    EXPECT_TRUE(watchdog.enabled);
}

TEST_F(PortConnection, OpeningClearsTheReceiveState) {
    // Length 0x10 announces a frame of 16 + 6 = 22 bytes. Only 7 are here, so they stay held until
    // the opening drops them.
    const Frame partial = {0x5C, 0x59, 0x53, 0x57, 0x10, 0x01, 0x02};
    Feed(partial);
    ASSERT_EQ(link.BytesHeld(), 7u);
    link.ActivateComm();
    EXPECT_EQ(link.BytesHeld(), 0u);
}

// A second activation in the middle of an operation must not disturb it: the half-received frame,
// the DTR line and the status text all stay, and only the watchdog gets a new start. The fields
// are set to values an opening would overwrite.
TEST_F(PortConnection, ActivateOnAnOpenPortOnlyRestartsTheWatchdog) {
    Open();
    const Frame partial = {0x5C, 0x59, 0x53, 0x57, 0x10, 0x01, 0x02};
    Feed(partial);
    port.dtr = false;
    portName = "COM9";
    display.status = "busy";
    const int starts = watchdog.starts;
    watchdog.enabled = true;
    link.ActivateComm();
    EXPECT_EQ(port.opens, 1);
    EXPECT_EQ(port.name, "/dev/ttyFAKE");  // a changed name waits for the next opening
    EXPECT_FALSE(port.dtr);
    EXPECT_EQ(link.BytesHeld(), 7u);
    EXPECT_EQ(display.status, "busy");
    EXPECT_EQ(watchdog.starts, starts + 1);
}

TEST_F(PortConnection, FailedOpeningShowsItsTextAndStartsNoWatchdog) {
    // An empty name ends in the same text as one that cannot be opened.
    for (const char* name : {"", "missing"}) {
        port.failOpen = true;
        portName = name;
        link.ActivateComm();
        EXPECT_FALSE(port.open);
        EXPECT_FALSE(watchdog.enabled);
        EXPECT_EQ(display.status, "Невозможно открыть порт!");
    }
}

TEST_F(PortConnection, ActivateTellsWhetherThePortIsOpen) {
    port.failOpen = true;
    EXPECT_FALSE(link.ActivateComm());
    EXPECT_EQ(display.status, "Невозможно открыть порт!");
    port.failOpen = false;
    EXPECT_TRUE(link.ActivateComm());
    EXPECT_TRUE(link.ActivateComm()) << "already open";
}

// Only an operation that moves on keeps the port: a command answered, or the device
// waiting while nothing is queued. A device that answers everything but the command asked
// for must not hold the watchdog off for ever.
TEST_F(PortConnection, OnlyProgressRestartsTheWatchdog) {
    // Each row says whether its chunk may restart the watchdog. A ready frame does so only with
    // nothing queued; with a command waiting it shows that the device is alive, but not that the
    // operation moves on.
    Open();
    const Frame ready = ReadyFrame();
    Frame damaged = ready;
    damaged.back() ^= 0x01;
    const Frame noise = {0x00, 0xFF, 0x5C, 0x59, 0x13, 0x88, 0x5C, 0x12, 0x40, 0x41};
    struct Case {
        const char* name;
        bool queued;  // a directory request and a free-memory request wait
        Frame chunk;
        bool restarts;
    };
    const Case cases[] = {
        {"ready frame, a command waiting", true, ready, false},
        {"ready frame, nothing queued", false, ready, true},
        {"noise of a line at the wrong rate", false, noise, false},
        {"frame with a bad checksum", false, damaged, false},
        {"noise around a ready frame, nothing queued", false, [&] {
             Frame f = noise;
             f.insert(f.end(), ready.begin(), ready.end());
             f.insert(f.end(), noise.begin(), noise.end());
             return f;
         }(), true},
        {"an answer that matches nothing", true, MakeFrame(CommandCode::ClearAll), false},
        {"an answer too short for its fields", true, MakeFrame(CommandCode::Directory), false},
        {"the answer to the head", true, MakeFrame(CommandCode::Directory, {0}), true},
    };
    for (const Case& c : cases) {
        // Drops what the row before left in the queue, since a leftover command would turn a
        // "nothing queued" row into a waiting one.
        link.AbortQueue();
        Open();
        if (c.queued) {
            Queue(CommandCode::Directory);
            // The second command keeps the operation alive after the head is answered. With the
            // head alone, its answer would empty the queue, and the link would stop the watchdog
            // instead of restarting it.
            Queue(CommandCode::FreeSpace);
            Feed(ready);  // the head goes out
        }
        // Taken only now, so that starts caused by the opening and by sending the head are not
        // counted. Clearing enabled lets the check below see a restart by itself.
        const int starts = watchdog.starts;
        watchdog.enabled = false;
        Feed(c.chunk);
        // The count must grow by exactly one, so noise around a ready frame adds no further start.
        EXPECT_EQ(watchdog.starts, starts + (c.restarts ? 1 : 0)) << c.name;
        EXPECT_EQ(watchdog.enabled, c.restarts) << c.name;
    }
}

// When it expires, the outcome tells a device that fell silent from one that went on
// sending after the command went out: only the second is "no answer", naming the command.
TEST_F(PortConnection, ExpiryTellsASilentDeviceFromOneThatAnswersOtherThings) {
    using std::chrono::seconds;
    const Frame entryForAnotherIndex = MakeFrame(CommandCode::DirectoryEntry, {9, 0, 1, 0, 5, 0, 1, 'A'});
    const Frame readyTwice = [] {
        Frame f = ReadyFrame();
        f.insert(f.end(), ReadyFrame().begin(), ReadyFrame().end());
        return f;
    }();
    struct Case {
        const char* name;
        std::vector<Frame> chunks;  // a second apart, the first pulls the command
        seconds expiresAfterLast;
        Outcome::Kind kind;
    };
    // Two things decide: whether a valid frame came after the command went out, and how long ago
    // the last one came. The first ready only pulls the command, so alone it is no sign, and
    // garbage never is. Three readies with expiry a second later give NoAnswer; an exchange
    // followed by 10 seconds of silence gives NoConnection. A last sign exactly kAnswerWindow old
    // still counts, so the limit is inclusive.
    const Case cases[] = {
        {"silence", {}, seconds(20), Outcome::Kind::NoConnection},
        {"garbage", {Frame(40, 0xA5)}, seconds(1), Outcome::Kind::NoConnection},
        {"switched off right after it pulled the command", {ReadyFrame()}, seconds(19), Outcome::Kind::NoConnection},
        {"a ready that crossed the command, then silence", {readyTwice}, seconds(19), Outcome::Kind::NoConnection},
        {"readies that pull the command again and again", {ReadyFrame(), ReadyFrame(), ReadyFrame()}, seconds(1),
         Outcome::Kind::NoAnswer},
        {"entry answers for an index never announced", {ReadyFrame(), entryForAnotherIndex}, seconds(1),
         Outcome::Kind::NoAnswer},
        {"an answer to another command", {ReadyFrame(), MakeFrame(CommandCode::FreeSpace, {1, 0})}, seconds(1),
         Outcome::Kind::NoAnswer},
        {"answers to other commands, then switched off", {ReadyFrame(), entryForAnotherIndex, ReadyFrame()},
         seconds(10), Outcome::Kind::NoConnection},
        {"the last sign just inside the window", {ReadyFrame(), ReadyFrame()}, DeviceLink::kAnswerWindow,
         Outcome::Kind::NoAnswer},
    };
    for (const Case& c : cases) {
        display.outcomes.clear();
        Open();
        // With entries refused, the answer for index 9 cannot complete the request for index 2,
        // which stays at the head until expiry.
        handlers.acceptEntries = false;
        Queue(CommandCode::DirectoryEntry, {2});
        for (const Frame& chunk : c.chunks) Feed(chunk);
        // The time is passed in, so up to 20 seconds of silence are tested without waiting.
        link.OnWatchdogExpired(now + c.expiresAfterLast);
        ASSERT_EQ(display.outcomes.size(), 1u) << c.name;
        const Outcome& o = display.outcomes.back();
        EXPECT_EQ(o.kind, c.kind) << c.name;
        EXPECT_TRUE(link.Queue().empty()) << c.name;
        EXPECT_FALSE(port.open) << c.name;
        // Only this outcome names a command. The argument 2 comes from the queued request, not
        // from the index 9 in the stray answer.
        if (c.kind == Outcome::Kind::NoAnswer) {
            EXPECT_EQ(o.command, CommandCode::DirectoryEntry) << c.name;
            EXPECT_EQ(o.commandArg, 2) << c.name;
            EXPECT_EQ(display.status, "Устройство не отвечает на команду!") << c.name;
        } else {
            EXPECT_EQ(display.status, "Нет связи с устройством!") << c.name;
        }
    }
}

TEST_F(PortConnection, AFailedOpeningReportsItsCause) {
    // The outcome carries the cause, and exactly one is reported for each failed attempt.
    for (const PortFailure failure : {PortFailure::CannotOpen, PortFailure::NotSerial, PortFailure::BadSettings}) {
        display.outcomes.clear();
        port.failOpen = true;
        port.failure = failure;
        EXPECT_FALSE(link.ActivateComm());
        ASSERT_EQ(display.outcomes.size(), 1u);
        EXPECT_EQ(display.outcomes[0].kind, Outcome::Kind::PortNotOpened);
        EXPECT_EQ(display.outcomes[0].port, failure);
        // The window's text is the same whatever the cause.
        EXPECT_EQ(display.status, "Невозможно открыть порт!");
    }
}

TEST_F(PortConnection, ALostLineEndsTheOperationAtOnce) {
    Open();
    for (int i = 0; i < 3; ++i) Queue(CommandCode::Directory);
    // No time passes and no expiry is raised: the loss alone empties the queue, closes the port
    // and stops the watchdog.
    link.OnLineLost();
    EXPECT_TRUE(link.Queue().empty());
    EXPECT_EQ(display.counter, "0");
    EXPECT_EQ(display.status, "Нет связи с устройством!");
    EXPECT_FALSE(port.open);
    EXPECT_FALSE(watchdog.enabled);
    // The next operation opens the port afresh.
    EXPECT_TRUE(link.ActivateComm());
    EXPECT_EQ(port.opens, 2);
}

// The port is never opened and nothing is queued here. A loss reported at that point must not
// replace the success text of an operation that has already ended.
TEST_F(PortConnection, ALostLineWithNothingRunningLeavesTheStatusAlone) {
    display.SetStatusText("Операция успешно завершена.");
    link.OnLineLost();
    EXPECT_EQ(display.status, "Операция успешно завершена.");
}

TEST_F(PortConnection, ExpiryAbortsEverythingAndReportsTheLostConnection) {
    Open();
    for (int i = 0; i < 5; ++i) Queue(CommandCode::Directory);
    // Brings the progress display into use before the expiry, which has to leave its position at
    // 0.
    link.ResetProgress();
    link.OnWatchdogExpired();
    EXPECT_TRUE(link.Queue().empty());
    EXPECT_EQ(display.counter, "0");
    EXPECT_EQ(display.progressPosition, 0u);
    EXPECT_EQ(display.status, "Нет связи с устройством!");
    EXPECT_FALSE(port.open);
    EXPECT_FALSE(watchdog.enabled);
}

// On an open port with an empty queue a ready frame restarts the watchdog. After the last answer
// the link has closed the port, and the same frame must then start nothing, or the watchdog would
// later expire and replace the success text with a lost connection.
TEST_F(PortConnection, NoRestartAfterTheQueueRanEmptyOrAfterClosing) {
    Open();
    Queue(CommandCode::FreeSpace);
    AnswerHead(MakeFrame(CommandCode::FreeSpace, {5, 0}));
    EXPECT_FALSE(watchdog.enabled);
    EXPECT_EQ(display.status, "Операция успешно завершена.");
    // A chunk the port delivered before it closed changes nothing.
    Feed(ReadyFrame());
    EXPECT_FALSE(watchdog.enabled);
    EXPECT_FALSE(port.open);
    EXPECT_EQ(display.status, "Операция успешно завершена.");
}

TEST_F(PortConnection, CloseLinkStopsTheWatchdogEvenWhenAlreadyClosed) {
    // Set by hand with the port never opened. CloseLink must stop the watchdog whatever the port's
    // state, yet not close a port that is already closed, so closes stays 0.
    watchdog.enabled = true;
    link.CloseLink();
    EXPECT_FALSE(watchdog.enabled);
    EXPECT_EQ(port.closes, 0);
}

}  // namespace
}  // namespace brimsel::testing
