// A ready frame that crossed the head on the line was sent before the device could have
// read the head; answering it again would put a second copy of every later command on
// the line. Only a ready that comes after the head's own line time, and the line's fastest
// turnaround on top of it, repeats it.
#include "link_fixture.h"

namespace brimsel::testing {
namespace {

using std::chrono::microseconds;

class RepeatedReady : public LinkFixture {
protected:
    void SetUp() override { Open(); }
    DeviceLink::Clock::time_point start{std::chrono::seconds(100)};
};

struct RepeatedReadyCase {
    const char* name;
    std::int32_t rate;
    std::size_t payload;         // payload bytes of the head: frame = payload + 7
    microseconds secondReadyAt;  // after the ready that sent the head
    bool resent;
};

TEST_F(RepeatedReady, IsAnsweredOnlyAfterTheHeadsLineTime) {
    const RepeatedReadyCase cases[] = {
        // 7 bytes at 9600 baud: 8.02 ms on the line.
        {"9600, right behind", 9600, 0, microseconds(1), false},
        {"9600, within the command's time", 9600, 0, microseconds(8000), false},
        {"9600, after it", 9600, 0, microseconds(8100), true},
        // 42 bytes at 1000000 baud: 462 us.
        {"console, within a chunk's time", 1000000, 35, microseconds(400), false},
        {"console, after it", 1000000, 35, microseconds(470), true},
        {"console, long after", 1000000, 35, microseconds(20000), true},
    };
    for (const RepeatedReadyCase& c : cases) {
        link.AbortQueue();
        Open();
        port.sent.clear();
        port.baud = c.rate;
        Queue(CommandCode::Program, std::vector<std::uint8_t>(c.payload, 0x11));
        FeedAt(ReadyFrame(), start);
        FeedAt(ReadyFrame(), start + c.secondReadyAt);
        EXPECT_EQ(port.sent.size(), c.resent ? 2u : 1u) << c.name;
        start += std::chrono::seconds(1);
    }
}

TEST_F(RepeatedReady, ReadiesWaitingInTheSameChunkSendNothingMore) {
    port.baud = 1000000;
    Queue(CommandCode::Directory);
    Frame chunk = ReadyFrame();
    chunk.insert(chunk.end(), ReadyFrame().begin(), ReadyFrame().end());
    chunk.insert(chunk.end(), ReadyFrame().begin(), ReadyFrame().end());
    FeedAt(chunk, start);
    EXPECT_EQ(port.sent.size(), 1u);
}

TEST_F(RepeatedReady, TheNextHeadGoesOutAtOnceAndARepeatRestartsTheWindow) {
    port.baud = 9600;
    Queue(CommandCode::DeleteFile, {0});
    Queue(CommandCode::Directory);
    FeedAt(ReadyFrame(), start);
    // Answer and a fresh ready together: the new head is not held back by the old one's time.
    Frame chunk = MakeFrame(CommandCode::DeleteFile);
    chunk.insert(chunk.end(), ReadyFrame().begin(), ReadyFrame().end());
    FeedAt(chunk, start + microseconds(100));
    ASSERT_EQ(port.sent.size(), 2u);
    EXPECT_EQ(port.sent[1], MakeFrame(CommandCode::Directory));
    // The device asks again much later: the head is repeated, then held for its own time.
    FeedAt(ReadyFrame(), start + microseconds(100000));
    FeedAt(ReadyFrame(), start + microseconds(101000));
    EXPECT_EQ(port.sent.size(), 3u);
    FeedAt(ReadyFrame(), start + microseconds(110000));
    EXPECT_EQ(port.sent.size(), 4u);
}

TEST_F(RepeatedReady, AnExtraReadyNoLongerDoublesEveryLaterCommand) {
    // The device answers each command and asks for the next; once, its ready timed out
    // while the command was on its way, so two readies come together.
    port.baud = 1000000;
    for (std::uint8_t i = 0; i < 5; ++i) Queue(CommandCode::DeleteFile, {i});
    auto t = start;
    FeedAt(ReadyFrame(), t);
    Frame twoReadies = ReadyFrame();
    twoReadies.insert(twoReadies.end(), ReadyFrame().begin(), ReadyFrame().end());
    t += microseconds(50);
    FeedAt(twoReadies, t);
    for (int i = 0; i < 5 && !link.Queue().empty(); ++i) {
        Frame answer = MakeFrame(CommandCode::DeleteFile);
        answer.insert(answer.end(), ReadyFrame().begin(), ReadyFrame().end());
        t += microseconds(600);
        FeedAt(answer, t);
    }
    EXPECT_TRUE(link.Queue().empty());
    EXPECT_EQ(port.sent.size(), 5u) << "each command once";
}

TEST_F(RepeatedReady, OnALineThatHoldsBytesBackACrossingReadyComesLaterAndStillSendsNothing) {
    // A device server or an adapter's timer holds every byte back 4 ms each way: the ready
    // the device sent just before the head reached it comes in up to 8 ms after the head
    // went out, long after the head's own line time.
    port.baud = 1000000;
    for (std::uint8_t i = 0; i < 3; ++i) Queue(CommandCode::DeleteFile, {i});
    auto t = start;
    FeedAt(ReadyFrame(), t);
    ASSERT_EQ(port.sent.size(), 1u);
    // The first exchange shows how fast the line turns at best: 8.3 ms.
    Frame answer = MakeFrame(CommandCode::DeleteFile);
    answer.insert(answer.end(), ReadyFrame().begin(), ReadyFrame().end());
    t += microseconds(8300);
    FeedAt(answer, t);
    ASSERT_EQ(port.sent.size(), 2u);
    // A ready sent before the second head arrived: not the device asking again.
    FeedAt(ReadyFrame(), t + microseconds(7000));
    EXPECT_EQ(port.sent.size(), 2u) << "a crossing ready repeated the head";
    // The device asks again when its repeat time runs out: the head is lost, and goes again.
    FeedAt(ReadyFrame(), t + microseconds(100000));
    EXPECT_EQ(port.sent.size(), 3u);
    EXPECT_EQ(port.sent[2], port.sent[1]);
}

TEST_F(RepeatedReady, TheLineIsTimedFromTheHeadsFirstCopyAndKeptFromOneOperationToTheNext) {
    link.AbortQueue();
    port.baud = 1000000;
    Open();
    Queue(CommandCode::Directory);
    FeedAt(ReadyFrame(), start);
    // Before the line is known a crossing ready repeats the head; the answer, to either
    // copy, comes 8.3 ms after the first.
    FeedAt(ReadyFrame(), start + microseconds(3000));
    ASSERT_EQ(port.sent.size(), 2u);
    Frame answer = MakeFrame(CommandCode::Directory, {0});
    answer.insert(answer.end(), ReadyFrame().begin(), ReadyFrame().end());
    FeedAt(answer, start + microseconds(8300));
    ASSERT_TRUE(link.Queue().empty());
    // The next operation opens the port again, on the same line: its first command, a
    // deletion, goes once, however late the crossing ready.
    link.AbortQueue();
    Open();
    port.sent.clear();
    Queue(CommandCode::DeleteFile, {1});
    const auto t = start + std::chrono::seconds(1);
    FeedAt(ReadyFrame(), t);
    FeedAt(ReadyFrame(), t + microseconds(7000));
    EXPECT_EQ(port.sent.size(), 1u);
}

TEST_F(RepeatedReady, AnotherLineIsLearntAfresh) {
    port.baud = 1000000;
    Queue(CommandCode::DeleteFile, {0});
    FeedAt(ReadyFrame(), start);
    Frame answer = MakeFrame(CommandCode::DeleteFile);
    answer.insert(answer.end(), ReadyFrame().begin(), ReadyFrame().end());
    FeedAt(answer, start + microseconds(30000));  // a slow line: 30 ms a turn
    ASSERT_TRUE(link.Queue().empty());
    // Another rate is another line: a ready past this head's own time repeats it.
    link.AbortQueue();
    port.baud = 19200;
    Open();
    port.sent.clear();
    Queue(CommandCode::Directory);
    const auto t = start + std::chrono::seconds(1);
    FeedAt(ReadyFrame(), t);
    FeedAt(ReadyFrame(), t + microseconds(5000));
    EXPECT_EQ(port.sent.size(), 2u);
}

}  // namespace
}  // namespace brimsel::testing
