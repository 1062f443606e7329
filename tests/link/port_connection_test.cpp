#include "link_fixture.h"

namespace brimsel::testing {
namespace {

using PortConnection = LinkFixture;

TEST_F(PortConnection, OpeningUsesTheCurrentNameOddParityAndRaisesDtr) {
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
    const Frame partial = {0x5C, 0x59, 0x53, 0x57, 0x10, 0x01, 0x02};
    Feed(partial);
    ASSERT_EQ(link.BytesHeld(), 7u);
    link.ActivateComm();
    EXPECT_EQ(link.BytesHeld(), 0u);
}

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

TEST_F(PortConnection, OnlyAValidFrameRestartsTheWatchdog) {
    Open();
    Queue(cmdDirectory);
    const Frame ready = ReadyFrame();
    Frame damaged = ready;
    damaged.back() ^= 0x01;
    const Frame noise = {0x00, 0xFF, 0x5C, 0x59, 0x13, 0x88, 0x5C, 0x12, 0x40, 0x41};
    struct Case {
        const char* name;
        Frame chunk;
        bool restarts;
    };
    const Case cases[] = {
        {"ready frame", ready, true},
        {"noise of a line at the wrong rate", noise, false},
        {"frame with a bad checksum", damaged, false},
        {"noise around a frame", [&] {
             Frame f = noise;
             f.insert(f.end(), ready.begin(), ready.end());
             f.insert(f.end(), noise.begin(), noise.end());
             return f;
         }(), true},
        {"an answer that matches nothing", MakeFrame(cmdClearAll), true},
    };
    for (const Case& c : cases) {
        const int starts = watchdog.starts;
        watchdog.enabled = false;
        Feed(c.chunk);
        EXPECT_EQ(watchdog.starts, starts + (c.restarts ? 1 : 0)) << c.name;
        EXPECT_EQ(watchdog.enabled, c.restarts) << c.name;
    }
}

TEST_F(PortConnection, ALostLineEndsTheOperationAtOnce) {
    Open();
    for (int i = 0; i < 3; ++i) Queue(cmdDirectory);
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

TEST_F(PortConnection, ALostLineWithNothingRunningLeavesTheStatusAlone) {
    display.SetStatusText("Операция успешно завершена.");
    link.OnLineLost();
    EXPECT_EQ(display.status, "Операция успешно завершена.");
}

TEST_F(PortConnection, ExpiryAbortsEverythingAndReportsTheLostConnection) {
    Open();
    for (int i = 0; i < 5; ++i) Queue(cmdDirectory);
    link.ResetProgress();
    link.OnWatchdogExpired();
    EXPECT_TRUE(link.Queue().empty());
    EXPECT_EQ(display.counter, "0");
    EXPECT_EQ(display.progressPosition, 0u);
    EXPECT_EQ(display.status, "Нет связи с устройством!");
    EXPECT_FALSE(port.open);
    EXPECT_FALSE(watchdog.enabled);
}

TEST_F(PortConnection, NoRestartAfterTheQueueRanEmptyOrAfterClosing) {
    Open();
    Queue(cmdFreeSpace);
    Feed(MakeFrame(cmdFreeSpace, {5, 0}));
    EXPECT_FALSE(watchdog.enabled);
    EXPECT_EQ(display.status, "Операция успешно завершена.");
    // A chunk the port delivered before it closed changes nothing.
    Feed(ReadyFrame());
    EXPECT_FALSE(watchdog.enabled);
    EXPECT_FALSE(port.open);
    EXPECT_EQ(display.status, "Операция успешно завершена.");
}

TEST_F(PortConnection, CloseLinkStopsTheWatchdogEvenWhenAlreadyClosed) {
    watchdog.enabled = true;
    link.CloseLink();
    EXPECT_FALSE(watchdog.enabled);
    EXPECT_EQ(port.closes, 0);
}

}  // namespace
}  // namespace brimsel::testing
