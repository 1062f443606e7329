/*
 * Checks how the link keeps its command queue, by looking at what the queue, port, watchdog and
 * display hold after each step. A queued command waits until it is the head; SendHead or a fed
 * ready frame puts the head on the line, and its answer or CompleteHead removes it and brings up
 * the next. When the last command is completed, the operation ends: the port closes and the
 * display gets its status. AbortQueue drops the rest without a text, while StopAfterHead ends the
 * operation as interrupted.
 */
#include "link_fixture.h"

namespace brimsel::testing {
namespace {

using QueueOperations = LinkFixture;

// The length counts the command code as well as the payload, so 1 is a command with no payload and
// 250 is one with 249 payload bytes. A length of 0 would lack even the code.
TEST_F(QueueOperations, LengthOutsideOneTo250IsRefusedAndNothingIsQueued) {
    // Longer than the largest length in the table, 255, so no case points past the end of the
    // source bytes.
    const std::vector<std::uint8_t> payload(260, 0x11);
    struct Case { std::uint8_t length; bool accepted; };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{250, true}, Case{251, false},
                         Case{255, false}}) {
        const std::size_t before = link.Queue().size();
        EXPECT_EQ(link.QueueCommand(CommandCode::CreateFile, payload.data(), c.length).has_value(), c.accepted)
            << int(c.length);
        // A refusal must leave both the queue and the shown counter as they were: over the five
        // cases the size runs 0, 1, 2, 2, 2.
        EXPECT_EQ(link.Queue().size(), before + (c.accepted ? 1 : 0));
        EXPECT_EQ(display.counter, std::to_string(link.Queue().size()));
    }
}

// The serial QueueCommand gives is the number the link knows the command by from then on:
// the head's, the one Waiting finds it by. A refused command takes none; a dropped queue or
// one that ran empty gives no number twice.
TEST_F(QueueOperations, QueueCommandGivesTheSerialTheLinkKnowsTheCommandBy) {
    Open();
    std::vector<std::uint64_t> serials;
    // The payload byte repeats the command's index in serials, so the loop below can tell that a
    // serial found its own command and not a neighbour.
    for (std::uint8_t i = 0; i < 3; ++i) serials.push_back(Queue(CommandCode::DeleteFile, {i}));
    EXPECT_FALSE(link.QueueCommand(CommandCode::DeleteFile, nullptr, 0).has_value());
    serials.push_back(Queue(CommandCode::DeleteFile, {3}));
    EXPECT_EQ(link.HeadSerial(), serials[0]);
    EXPECT_EQ(link.Waiting(serials[0]), nullptr) << "the head may be on the line";
    // Starts at 1 because Waiting leaves out the head, which is serials[0] here.
    for (std::uint8_t i = 1; i < serials.size(); ++i) {
        const QueuedCommand* waiting = link.Waiting(serials[i]);
        ASSERT_NE(waiting, nullptr) << int(i);
        EXPECT_EQ(waiting->payload[0], i);
    }
    EXPECT_EQ(link.Waiting(serials.back() + 1), nullptr);

    // Completing the head makes serials[1] the new head, so Waiting stops giving it, while
    // serials[2] is still found although it has moved up a place.
    link.CompleteHead();
    EXPECT_EQ(link.HeadSerial(), serials[1]);
    EXPECT_EQ(link.Waiting(serials[1]), nullptr);
    ASSERT_NE(link.Waiting(serials[2]), nullptr);
    EXPECT_EQ(link.Waiting(serials[2])->payload[0], 2);

    link.AbortQueue();
    // Numbering carries on across the drop, so a serial kept from before can't be mistaken for a
    // command queued later.
    const std::uint64_t afterDrop = Queue(CommandCode::Directory);
    EXPECT_GT(afterDrop, serials.back());
    EXPECT_EQ(link.HeadSerial(), afterDrop);
    for (const std::uint64_t serial : serials) EXPECT_EQ(link.Waiting(serial), nullptr);

    link.CompleteHead();
    ASSERT_TRUE(link.Queue().empty());
    const std::uint64_t afterEmpty = Queue(CommandCode::Directory);
    EXPECT_GT(afterEmpty, afterDrop);
    EXPECT_EQ(link.HeadSerial(), afterEmpty);
}

TEST_F(QueueOperations, RecordHoldsTheBodyAndZerosBeyondThePayload) {
    Queue(CommandCode::Directory);
    Queue(CommandCode::DeleteFile, {7});
    const QueuedCommand& first = link.Queue()[0];
    // The code alone makes up the length of 1. The payload array has a fixed size and is checked
    // to its end, since leftover bytes beyond the length would not show in the length itself.
    EXPECT_EQ(first.length, 1);
    EXPECT_EQ(first.code, CommandCode::Directory);
    for (auto b : first.payload) ASSERT_EQ(b, 0);
    const QueuedCommand& second = link.Queue()[1];
    EXPECT_EQ(second.payload[0], 7);
    for (std::size_t i = 1; i < sizeof second.payload; ++i) ASSERT_EQ(second.payload[i], 0);
    // Queueing alone leaves the progress bar alone.
    EXPECT_EQ(display.progressMax, 0u);
    EXPECT_EQ(display.counter, "2");
}

TEST_F(QueueOperations, SendHeadSendsTheHeadFrameAndKeepsIt) {
    Open();
    link.SendHead();  // empty queue: nothing
    EXPECT_TRUE(port.sent.empty());
    Queue(CommandCode::DeleteFile, {2});
    Queue(CommandCode::Directory);
    link.SendHead();
    link.SendHead();
    ASSERT_EQ(port.sent.size(), 2u);
    // Sync word, length 2 (code and one payload byte), code 0x14, payload 2, checksum. The
    // checksum is the complement of the low byte of the sum of all bytes before it: they add up to
    // 0x177, and the complement of 0x77 is 0x88.
    const Frame expected = {0x5C, 0x59, 0x53, 0x57, 0x02, 0x14, 0x02, 0x88};
    EXPECT_EQ(port.sent[0], expected);
    EXPECT_EQ(port.sent[1], expected);
    EXPECT_EQ(link.Queue().size(), 2u);
}

TEST_F(QueueOperations, LongestCommandGoesOutAs256Bytes) {
    Open();
    // 249 payload bytes and the code make the longest accepted length, 250; four sync bytes, the
    // length byte and the checksum bring the frame to 256. The filler is the first sync byte, so
    // the payload is full of possible false starts.
    Queue(CommandCode::CreateFile, std::vector<std::uint8_t>(249, 0x5C));
    link.SendHead();
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0].size(), 256u);
    EXPECT_TRUE(FrameIsValid(port.sent[0].data()));
}

TEST_F(QueueOperations, ThreeCommandsCountDownAfterReset) {
    Open();
    for (int i = 0; i < 3; ++i) Queue(CommandCode::DeleteFile, {static_cast<std::uint8_t>(i)});
    // Takes the present queue length as both maximum and position, so it has to follow the
    // queueing. Completions then lower the position and leave the maximum at 3.
    link.ResetProgress();
    EXPECT_EQ(display.progressMax, 3u);
    EXPECT_EQ(display.progressPosition, 3u);
    const std::vector<std::pair<std::size_t, std::string>> steps = {{2, "2"}, {1, "1"}, {0, "0"}};
    for (const auto& [position, counter] : steps) {
        // Looked at before each completion, because the port must stay open until the one that
        // empties the queue.
        EXPECT_TRUE(port.open);
        link.CompleteHead();
        EXPECT_EQ(display.progressPosition, position);
        EXPECT_EQ(display.counter, counter);
        EXPECT_EQ(display.progressMax, 3u);
    }
    EXPECT_EQ(display.status, "Операция успешно завершена.");
    EXPECT_FALSE(port.open);
    EXPECT_FALSE(watchdog.enabled);
}

TEST_F(QueueOperations, CompleteHeadKeepsTheOrderOfTheRest) {
    // The payload is the index modulo 256, so neighbours differ and a skipped or swapped command
    // shows; after 256 completions the head holds 0 again. Only 4999 of the 5000 are completed,
    // which leaves one queued and the operation not ended.
    for (int i = 0; i < 5000; ++i)
        Queue(CommandCode::DirectoryEntry, {static_cast<std::uint8_t>(i & 0xFF)});
    for (int i = 0; i < 4999; ++i) {
        link.CompleteHead();
        ASSERT_EQ(link.Queue().head().payload[0], (i + 1) & 0xFF);
    }
    EXPECT_EQ(display.counter, "1");
    EXPECT_TRUE(display.status.empty());
}

TEST_F(QueueOperations, CompleteHeadOnAnEmptyQueueStillEndsTheOperation) {
    Open();
    link.CompleteHead();
    EXPECT_EQ(display.status, "Операция успешно завершена.");
    EXPECT_FALSE(port.open);
    EXPECT_EQ(display.counter, "0");
}

// A stop waits only for a command truly on the line: sent (the port took it) and not yet
// answered. The same command queued next is not on the line until it goes out.
TEST_F(QueueOperations, TheHeadIsOnTheLineFromItsSendingUntilItsAnswer) {
    Open();
    Queue(CommandCode::Directory);
    Queue(CommandCode::Directory);
    EXPECT_FALSE(link.HeadOnLine()) << "queued only";
    // The ready frame makes the link send the head, and the answer below removes it. Both commands
    // have the same code, so the state must follow the sending and not the code found at the head.
    Feed(ReadyFrame());
    EXPECT_TRUE(link.HeadOnLine());
    Feed(MakeFrame(CommandCode::Directory, {0}));
    EXPECT_FALSE(link.HeadOnLine()) << "answered; the same command behind it not sent";
    port.open = false;
    link.SendHead();
    EXPECT_FALSE(link.HeadOnLine()) << "a frame the port refused";
    port.open = true;
    link.SendHead();
    EXPECT_TRUE(link.HeadOnLine());
    link.AbortQueue();
    EXPECT_FALSE(link.HeadOnLine()) << "dropped";
}

TEST_F(QueueOperations, AbortDropsEverythingAndClosesWithoutAText) {
    Open();
    // A known text, so that a write to the status by the abort would show.
    display.status = "before";
    for (int i = 0; i < 100; ++i) Queue(CommandCode::Directory);
    link.ResetProgress();
    link.AbortQueue();
    EXPECT_TRUE(link.Queue().empty());
    EXPECT_EQ(display.counter, "0");
    EXPECT_EQ(display.progressPosition, 0u);
    EXPECT_EQ(display.progressMax, 100u);
    EXPECT_FALSE(port.open);
    EXPECT_FALSE(watchdog.enabled);
    EXPECT_EQ(display.status, "before");
}

}  // namespace
}  // namespace brimsel::testing

namespace brimsel::testing {
namespace {

using StoppingAnOperation = LinkFixture;

// The link knows it is stopping: it sends nothing more, ends the operation as interrupted
// once the command on the line is answered (at once when none is), and the next operation
// goes out as usual.
TEST_F(StoppingAnOperation, TheCommandOnTheLineIsAnsweredAndNothingMoreGoesOut) {
    const Frame ready = MakeFrame(CommandCode::Ready);
    struct Case {
        const char* name;
        bool headOnLine;
    };
    for (const Case c : {Case{"a command on the line", true}, Case{"none on the line yet", false}}) {
        SCOPED_TRACE(c.name);
        // Both cases share one display, and the first leaves an outcome behind that would upset
        // the count of one below.
        display.outcomes.clear();
        Open();
        Queue(CommandCode::DeleteFile, {0});
        Queue(CommandCode::DeleteFile, {1});
        if (c.headOnLine) Feed(ready);
        // Frames sent by the earlier case are still in the list, so the checks compare against
        // this count and not against a fixed number.
        const std::size_t sentBefore = port.sent.size();

        link.StopAfterHead();
        // With no command on the line there is no answer to wait for: the operation has ended by
        // the time StopAfterHead returns, and Stopping is already false.
        EXPECT_EQ(link.Stopping(), c.headOnLine);
        if (c.headOnLine) {
            Feed(ready);
            EXPECT_EQ(port.sent.size(), sentBefore) << "a ready while stopping pulls nothing";
            EXPECT_TRUE(display.outcomes.empty());
            // The answer to the first deletion ends the operation; the second deletion is dropped
            // without having been sent.
            Feed(MakeFrame(CommandCode::DeleteFile));
        }
        ASSERT_EQ(display.outcomes.size(), 1u);
        EXPECT_EQ(display.outcomes[0].kind, Outcome::Kind::Interrupted);
        EXPECT_FALSE(link.Stopping());
        EXPECT_TRUE(link.Queue().empty());
        EXPECT_EQ(port.sent.size(), sentBefore);

        // The stop belonged to that operation: the next one's command goes out.
        Open();
        Queue(CommandCode::Directory);
        Feed(ready);
        ASSERT_EQ(port.sent.size(), sentBefore + 1);
        EXPECT_EQ(port.sent.back(), MakeFrame(CommandCode::Directory));
        // The Directory command is still unanswered here, so its operation is ended by hand to
        // give the next case a fresh start.
        link.EndOperation(Outcome::Of(Outcome::Kind::Interrupted));
    }
}

}  // namespace
}  // namespace brimsel::testing
