// The wiring every program drives a device through, over fakes: what the adapter's events
// do to the link, what the owner hears of them, what goes on the wire, and that serving a
// chunk allocates nothing.
#include "link/outcome.h"
#include "platform/wiring/session_wiring.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "alloc_counter.h"
#include "fake_listing_view.h"
#include "fakes.h"

namespace brimsel::testing {
namespace {

// One wiring on fakes, with what its owner hears.
struct WiredLine {
    WiredLine() {
        wiring.afterEvent = [this](bool commandSent) { heard.push_back(commandSent); };
    }

    void Feed(const Frame& bytes) { wiring.OnBytesReceived(bytes.data(), static_cast<std::uint16_t>(bytes.size())); }
    DeviceSession& Session() { return wiring.Session(); }
    // The window's start-up: the port opened, the directory request queued.
    void StartListing() {
        ASSERT_TRUE(Session().store.QueueListing().Queued());
    }
    static Frame Joined(const Frame& a, const Frame& b) {
        Frame bytes = a;
        bytes.insert(bytes.end(), b.begin(), b.end());
        return bytes;
    }

    FakePort port;
    FakeWatchdog watchdog;
    FakeDisplay display;
    FakeListingView table;
    FakeWatchdog closeWait;
    std::vector<std::string> errors;
    SessionWiring wiring{port, watchdog, closeWait, display, table,
                         [this](const std::exception& error) { errors.push_back(error.what()); },
                         [] { return std::string("/dev/ttyFAKE"); }};
    std::vector<bool> heard;  // afterEvent's commandSent, one per event
};

class SessionWiringTest : public ::testing::Test, public WiredLine {};

// The window paints a due frame only right after a command went out, while the device is
// busy with it; so the owner must hear of every event, and truly whether a command went.
TEST_F(SessionWiringTest, TheOwnerHearsOfEveryEventAndWhetherACommandWentOut) {
    StartListing();
    const Frame& ready = ReadyFrame();
    Feed(ready);
    Feed(MakeFrame(CommandCode::Directory, {0}));  // no files: the free memory is asked for next
    Feed(Frame(ready.begin(), ready.begin() + 3));
    Feed(Frame(ready.begin() + 3, ready.end()));
    wiring.OnLineLost();
    wiring.OnWatchdogExpired();

    EXPECT_EQ(heard, (std::vector<bool>{true, false, false, true, false, false}));
    EXPECT_EQ(port.sent, (std::vector<Frame>{MakeFrame(CommandCode::Directory), MakeFrame(CommandCode::FreeSpace)}));
    EXPECT_EQ(display.status, OutcomeText(Outcome::Of(Outcome::Kind::NoConnection)));
    EXPECT_TRUE(Session().link.Queue().empty());
    EXPECT_FALSE(port.open);
    EXPECT_TRUE(wiring.WatchdogExpired());
    EXPECT_TRUE(errors.empty());
}

// A display that fails while armed, as any handler might.
class FailingDisplay : public FakeDisplay {
public:
    void SetStatusText(std::string_view text) override {
        if (failing) throw std::runtime_error("the status line is gone");
        FakeDisplay::SetStatusText(text);
    }
    bool failing = false;
};

// What a handler lets through goes to the operator's error box, as from any event; the
// owner still hears of the event and the line is served on.
TEST(SessionWiringErrors, WhatAHandlerLetsThroughGoesToTheErrorBox) {
    const struct {
        const char* event;
        void (*happen)(SessionWiring&);
    } cases[] = {
        {"the answer that ends the operation",
         [](SessionWiring& w) {
             const Frame answer = MakeFrame(CommandCode::DeleteFile);
             w.OnBytesReceived(answer.data(), static_cast<std::uint16_t>(answer.size()));
         }},
        {"a lost line", [](SessionWiring& w) { w.OnLineLost(); }},
        {"the watchdog's expiry", [](SessionWiring& w) { w.OnWatchdogExpired(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        FakePort port;
        FakeWatchdog watchdog;
        FailingDisplay display;
        FakeListingView table;
        FakeWatchdog closeWait;
        std::vector<std::string> errors;
        SessionWiring wiring(port, watchdog, closeWait, display, table,
                             [&](const std::exception& error) { errors.push_back(error.what()); },
                             [] { return std::string("/dev/ttyFAKE"); });
        std::vector<bool> heard;
        wiring.afterEvent = [&](bool commandSent) { heard.push_back(commandSent); };
        DeviceLink& link = wiring.Session().link;
        const std::uint8_t index = 0;
        ASSERT_TRUE(link.ActivateComm());
        link.QueueCommand(CommandCode::DeleteFile, &index, 2);
        wiring.OnBytesReceived(ReadyFrame().data(), static_cast<std::uint16_t>(ReadyFrame().size()));
        ASSERT_EQ(port.sent.size(), 1u);

        display.failing = true;
        c.happen(wiring);
        EXPECT_EQ(errors, (std::vector<std::string>{"the status line is gone"}));
        EXPECT_EQ(heard, (std::vector<bool>{true, false}));

        display.failing = false;
        ASSERT_TRUE(link.ActivateComm());
        link.QueueCommand(CommandCode::DeleteFile, &index, 2);
        wiring.OnBytesReceived(ReadyFrame().data(), static_cast<std::uint16_t>(ReadyFrame().size()));
        EXPECT_EQ(port.sent.size(), 2u) << "the next ready is answered";
    }
}

// brimsel-cli's Ctrl+C: the command on the line is answered, nothing further goes out,
// and then the queue is dropped and the port closed.
TEST_F(SessionWiringTest, StoppingLetsTheCommandOnTheLineBeAnsweredAndSendsNothingMore) {
    StartListing();
    Feed(ReadyFrame());
    ASSERT_TRUE(wiring.CommandOnLine());
    wiring.StopAfterCommandOnLine();
    EXPECT_TRUE(wiring.Stopping());
    EXPECT_EQ(Session().link.Queue().size(), 1u) << "the answer is still awaited";
    EXPECT_TRUE(port.open);

    // Two files: their entries would be asked for by the ready right behind the answer.
    Feed(Joined(MakeFrame(CommandCode::Directory, {2}), ReadyFrame()));
    EXPECT_EQ(port.sent, (std::vector<Frame>{MakeFrame(CommandCode::Directory)}));
    EXPECT_TRUE(Session().link.Queue().empty());
    EXPECT_FALSE(port.open);
    EXPECT_FALSE(wiring.CommandOnLine());
}

// The refresh pressed twice: the command behind the answered one has the same bytes but
// never went out, so once the answer is in nothing is on the line and the stop ends it.
TEST_F(SessionWiringTest, StoppingEndsOnTheAnswerWhenTheSameCommandWaitsUnsent) {
    StartListing();
    Session().store.RequestDirectory();
    Feed(ReadyFrame());
    wiring.StopAfterCommandOnLine();
    ASSERT_EQ(Session().link.Queue().size(), 2u);

    Feed(Joined(MakeFrame(CommandCode::Directory, {0}), ReadyFrame()));
    EXPECT_EQ(port.sent, (std::vector<Frame>{MakeFrame(CommandCode::Directory)}));
    EXPECT_FALSE(wiring.CommandOnLine());
    EXPECT_TRUE(Session().link.Queue().empty());
    EXPECT_FALSE(port.open);
    ASSERT_FALSE(display.outcomes.empty());
    EXPECT_EQ(display.outcomes.back().kind, Outcome::Kind::Interrupted);
}

TEST_F(SessionWiringTest, StoppingWithNoCommandOnTheLineDropsTheQueueAtOnce) {
    StartListing();
    ASSERT_FALSE(wiring.CommandOnLine());
    wiring.StopAfterCommandOnLine();
    EXPECT_TRUE(Session().link.Queue().empty());
    EXPECT_FALSE(port.open);
    EXPECT_TRUE(port.sent.empty());
}

// Ctrl+C twice: the second does not wait for the answer the first one waits for.
TEST_F(SessionWiringTest, ASecondStopEndsTheOperationAtOnce) {
    StartListing();
    Feed(ReadyFrame());
    wiring.Stop();
    EXPECT_EQ(Session().link.Queue().size(), 1u) << "the first waits for the answer";
    EXPECT_TRUE(port.open);
    wiring.Stop();
    EXPECT_TRUE(Session().link.Queue().empty());
    EXPECT_FALSE(port.open);
    ASSERT_EQ(display.outcomes.size(), 1u);
    EXPECT_EQ(display.outcomes.back().kind, Outcome::Kind::Interrupted);
}

// Closing the program: what it cuts decides whether the answer to the command on the line
// is waited for; either way the port ends closed and the closer hears of it once.
TEST(SessionWiringClose, WaitsOnlyForAWriteUnderWay) {
    const struct {
        const char* name;
        void (*start)(WiredLine&);
        bool waits;
    } cases[] = {
        {"nothing running", [](WiredLine&) {}, false},
        {"a listing with its request on the line",
         [](WiredLine& t) {
             t.StartListing();
             t.Feed(ReadyFrame());
         },
         false},
        {"an image write before its first chunk went out",
         [](WiredLine& t) { ASSERT_TRUE(t.Session().firmware.QueueImage(Frame(100, 0x5A)).Queued()); }, false},
        {"an image write with a chunk on the line",
         [](WiredLine& t) {
             ASSERT_TRUE(t.Session().firmware.QueueImage(Frame(100, 0x5A)).Queued());
             t.Feed(ReadyFrame());
         },
         true},
        {"an erase on the line",
         [](WiredLine& t) {
             ASSERT_TRUE(t.Session().store.QueueEraseAll().Queued());
             t.Feed(ReadyFrame());
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WiredLine t;
        c.start(t);
        const std::size_t sent = t.port.sent.size();
        int closed = 0;
        t.wiring.Close([&] { ++closed; });
        EXPECT_EQ(closed, c.waits ? 0 : 1);
        EXPECT_EQ(t.wiring.Closing(), c.waits);
        EXPECT_EQ(t.closeWait.enabled, c.waits);
        EXPECT_EQ(t.port.open, c.waits);
        if (c.waits) {
            // The answer ends it; the ready behind it is answered with nothing.
            t.Feed(WiredLine::Joined(MakeFrame(t.Session().link.Queue().head().code, {0, 0}), ReadyFrame()));
            EXPECT_EQ(closed, 1);
            EXPECT_FALSE(t.wiring.Closing());
            EXPECT_FALSE(t.closeWait.enabled);
            EXPECT_FALSE(t.port.open);
        }
        EXPECT_EQ(t.port.sent.size(), sent) << "nothing more goes out";
        EXPECT_TRUE(t.Session().link.Queue().empty());
        if (sent != 0 || !t.display.outcomes.empty()) {
            ASSERT_FALSE(t.display.outcomes.empty());
            EXPECT_EQ(t.display.outcomes.back().kind, Outcome::Kind::Interrupted);
        }
    }
}

// A device that never answers the command on the line is not waited for past the close
// wait; a second close meanwhile neither restarts it nor closes twice.
TEST_F(SessionWiringTest, ClosingEndsWhenTheCloseWaitRunsOut) {
    ASSERT_TRUE(Session().firmware.QueueImage(Frame(100, 0x5A)).Queued());
    Feed(ReadyFrame());
    std::vector<std::string> closed;
    wiring.Close([&] { closed.push_back("first"); });
    wiring.Close([&] { closed.push_back("second"); });
    EXPECT_EQ(closeWait.starts, 1);
    EXPECT_TRUE(closed.empty());

    wiring.OnCloseWaitExpired();
    EXPECT_EQ(closed, std::vector<std::string>{"second"});
    EXPECT_FALSE(port.open);
    EXPECT_FALSE(closeWait.enabled);
    EXPECT_TRUE(Session().link.Queue().empty());
    ASSERT_EQ(display.outcomes.size(), 1u);
    EXPECT_EQ(display.outcomes.back().kind, Outcome::Kind::Interrupted);
    EXPECT_EQ(display.outcomes.back().cut.what, CutWrite::What::Image);

    wiring.OnCloseWaitExpired();
    EXPECT_EQ(closed.size(), 1u) << "an expiry after the close does nothing";
}

// The window's stop key ends an operation as a close does, but the window goes on: the
// next operation's commands go out, whether the stop waited for an answer or not.
TEST(SessionWiringClose, TheLineTakesTheNextOperationAfterwards) {
    for (const bool waited : {false, true}) {
        SCOPED_TRACE(waited ? "a write whose chunk was on the line" : "a listing dropped at once");
        WiredLine t;
        if (waited) ASSERT_TRUE(t.Session().firmware.QueueImage(Frame(100, 0x5A)).Queued());
        else t.StartListing();
        t.Feed(ReadyFrame());
        int closed = 0;
        t.wiring.Close([&] { ++closed; });
        if (waited) t.Feed(MakeFrame(CommandCode::Program, {0, 0, 0}));
        ASSERT_EQ(closed, 1);
        EXPECT_FALSE(t.wiring.Stopping());
        EXPECT_FALSE(t.port.open);

        const std::size_t sent = t.port.sent.size();
        t.StartListing();
        t.Feed(ReadyFrame());
        ASSERT_EQ(t.port.sent.size(), sent + 1);
        EXPECT_EQ(t.port.sent.back(), MakeFrame(CommandCode::Directory));
    }
}

// Choosing the device: a closed port only takes the rate; an open one is reopened at it,
// the operation on it going on; a failed reopening goes to the error report alone.
TEST_F(SessionWiringTest, ChoosingTheDeviceReopensAnOpenPortAtItsRate) {
    wiring.SetDevice(DeviceProfile::Console);
    EXPECT_EQ(port.baud, 1000000);
    EXPECT_EQ(port.opens, 0);

    StartListing();
    wiring.SetDevice(DeviceProfile::Timer19200);
    EXPECT_EQ(port.baud, 19200);
    EXPECT_EQ(port.opens, 2);
    EXPECT_EQ(port.closes, 1);
    EXPECT_TRUE(port.open);
    EXPECT_EQ(Session().link.Queue().size(), 1u);
    Feed(ReadyFrame());
    EXPECT_EQ(port.sent, (std::vector<Frame>{MakeFrame(CommandCode::Directory)}));

    // The same device again cycles the port but sets no rate.
    port.baud = 4800;
    wiring.SetDevice(DeviceProfile::Timer19200);
    EXPECT_EQ(port.baud, 4800);
    EXPECT_EQ(port.opens, 3);

    port.failOpen = true;
    port.failure = PortFailure::AccessDenied;
    wiring.SetDevice(DeviceProfile::Timer9600);
    EXPECT_EQ(port.baud, 9600);
    EXPECT_FALSE(port.open);
    EXPECT_EQ(errors, std::vector<std::string>{PortFailureName(PortFailure::AccessDenied)});
    EXPECT_FALSE(wiring.LastOpenDenied()) << "no operation's opening failed";
}

// The wire trace sees the line as it was: what came in, then the answer to it.
TEST_F(SessionWiringTest, TheLineTapSeesEveryByteBothWaysInOrder) {
    std::vector<std::pair<SessionWiring::Direction, Frame>> passed;
    wiring.SetLineTap([&](SessionWiring::Direction direction, const std::uint8_t* data, std::size_t n) {
        passed.emplace_back(direction, Frame(data, data + n));
    });
    StartListing();
    const Frame answer = MakeFrame(CommandCode::Directory, {0});
    Feed(ReadyFrame());
    Feed(answer);
    using D = SessionWiring::Direction;
    EXPECT_EQ(passed, (std::vector<std::pair<D, Frame>>{
                          {D::Received, ReadyFrame()}, {D::Sent, MakeFrame(CommandCode::Directory)}, {D::Received, answer}}));
}

TEST_F(SessionWiringTest, KeepsTheReasonOfTheLastFailedOpeningUntilOneSucceeds) {
    port.failOpen = true;
    EXPECT_FALSE(Session().link.ActivateComm());
    EXPECT_EQ(wiring.LastOpenError(), PortFailureName(PortFailure::CannotOpen));
    port.failOpen = false;
    EXPECT_TRUE(Session().link.ActivateComm());
    EXPECT_EQ(wiring.LastOpenError(), "");
}

// Port and display that keep nothing, so the count below is the wiring's, the link's and
// the features' alone.
class QuietPort : public FakePort {
public:
    bool SendBytes(const std::uint8_t*, std::uint16_t) override { return open; }
};
class QuietDisplay : public ILinkDisplay {
public:
    void ShowStatus(const Status&) override {}
    void ShowOutcome(const Outcome&) override {}
    void ShowNotice(const Notice&) override {}
    void SetQueueCounter(std::size_t) override {}
    void SetProgressMax(std::size_t) override {}
    void SetProgressPosition(std::size_t) override {}
};

// Nothing between a ready frame and its answer may allocate: a chunk goes through the
// wiring, the link and the firmware writer's report to the owner's hook without one.
TEST(SessionWiringAllocations, AnImageWriteAllocatesNothingPerExchange) {
    QuietPort port;
    FakeWatchdog watchdog;
    QuietDisplay display;
    FakeListingView table;
    FakeWatchdog closeWait;
    SessionWiring wiring(port, watchdog, closeWait, display, table, [](const std::exception&) {},
                         [] { return std::string("/dev/ttyFAKE"); });
    std::size_t commandsSent = 0;
    wiring.afterEvent = [&](bool commandSent) { commandsSent += commandSent; };
    const CommandQueue& queue = wiring.Session().link.Queue();
    ASSERT_TRUE(wiring.Session().firmware.QueueImage(std::vector<std::uint8_t>(kMaxImageSize, 0x5A)).Queued());

    const Frame& ready = ReadyFrame();
    std::uint8_t answer[kMaxSendFrame];
    const auto exchange = [&] {
        wiring.OnBytesReceived(ready.data(), static_cast<std::uint16_t>(ready.size()));
        // The console's answer to a program chunk: its address.
        const QueuedCommand& head = queue.head();
        const std::size_t size = BuildFrame(head.code, head.payload, 2, answer);
        wiring.OnBytesReceived(answer, static_cast<std::uint16_t>(size));
    };
    for (int i = 0; i < 10; ++i) exchange();
    const std::size_t before = AllocationCount();
    for (int i = 0; i < 1000; ++i) exchange();
    EXPECT_EQ(AllocationCount() - before, 0u);
    EXPECT_EQ(commandsSent, 1010u);
    EXPECT_EQ(queue.head().code, CommandCode::Program);
}

}  // namespace
}  // namespace brimsel::testing
