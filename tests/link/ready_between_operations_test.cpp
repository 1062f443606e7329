// brimsel-cli runs its operations one after the other on a port it keeps open. The device
// answers the last command of one and sends its next ready at once, often in the same
// chunk: that ready finds nothing queued, and a device need not say it again. The next
// operation's first command answers it as it is queued. Without such a ready, or once the
// port has closed, a command waits for the device's ready as always.
#include <functional>

#include "link_fixture.h"

namespace brimsel::testing {
namespace {

class ReadyBetweenOperations : public LinkFixture {
protected:
    void SetUp() override { port.baud = 1000000; }
    // An operation of one command; the device's answer comes with its next ready behind it
    // in one chunk, or alone.
    void RunOneCommand(bool readyWithAnswer = true) {
        Queue(CommandCode::ClearAll);
        Feed(ReadyFrame());
        Frame chunk = MakeFrame(CommandCode::ClearAll);
        if (readyWithAnswer) chunk.insert(chunk.end(), ReadyFrame().begin(), ReadyFrame().end());
        Feed(chunk);
        ASSERT_TRUE(link.Queue().empty());
        ASSERT_EQ(port.sent.size(), 1u);
    }
};

TEST_F(ReadyBetweenOperations, TheNextOperationAnswersTheReadyThatCameWithTheLastAnswer) {
    link.KeepOpenWhenDone(true);
    Open();
    RunOneCommand();
    Queue(CommandCode::ClearAll);
    Queue(CommandCode::CreateFile, {1, 2, 3});
    // The first command goes at once; the one behind waits for the device's next ready.
    ASSERT_EQ(port.sent.size(), 2u);
    EXPECT_EQ(port.sent[1], MakeFrame(CommandCode::ClearAll));
    // It is on the line: its answer completes it, and the next ready pulls the next.
    Frame chunk = MakeFrame(CommandCode::ClearAll);
    chunk.insert(chunk.end(), ReadyFrame().begin(), ReadyFrame().end());
    Feed(chunk);
    ASSERT_EQ(port.sent.size(), 3u);
    EXPECT_EQ(port.sent[2], MakeFrame(CommandCode::CreateFile, {1, 2, 3}));
    EXPECT_EQ(link.Queue().size(), 1u);
}

TEST_F(ReadyBetweenOperations, WithoutAReadyWaitingOnThisOpeningTheCommandWaitsForOne) {
    struct Case {
        const char* name;
        bool keepOpen;
        bool readyWithAnswer;
        std::function<void()> between;
    };
    const auto nothing = [] {};
    const auto reopened = [this] {
        link.CloseLink();
        Open();
    };
    const Case cases[] = {
        // The window's link closes the port when the queue runs empty.
        {"port not kept open", false, true, reopened},
        {"the answer came alone", true, false, nothing},
        {"the port closed and opened again", true, true, reopened},
    };
    for (const Case& c : cases) {
        link.AbortQueue();
        port.sent.clear();
        link.KeepOpenWhenDone(c.keepOpen);
        Open();
        RunOneCommand(c.readyWithAnswer);
        c.between();
        Queue(CommandCode::ClearAll);
        EXPECT_EQ(port.sent.size(), 1u) << c.name;
        Feed(ReadyFrame());
        EXPECT_EQ(port.sent.size(), 2u) << c.name;
    }
}

}  // namespace
}  // namespace brimsel::testing
