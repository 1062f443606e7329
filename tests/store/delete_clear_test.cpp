#include "session_fixture.h"

namespace brimsel::testing {
namespace {

class DeleteClear : public SessionFixture {
protected:
    // Lists n files; the entries of the last `missing` of them never come.
    void ListFiles(std::uint8_t n, std::uint8_t missing = 0) {
        Open();
        session.store.RequestDirectory();
        Feed(MakeFrame(cmdDirectory, {n}));
        for (std::uint8_t i = 0; i + missing < n; ++i)
            Feed(MakeFrame(cmdDirectoryEntry, {i, 0, 0, 0x80, 5, 0, 1, 'F'}));
        session.link.AbortQueue();
        port.open = false;
    }
};

TEST_F(DeleteClear, DoubleClickDeletesTheFileOfTheRowUnderThePointer) {
    ListFiles(4, 1);  // listing rows: 0..2 files, 3 not listed yet, 4 free memory
    struct Case { int row; bool sends; std::uint8_t index; };
    for (const Case c : {Case{0, true, 0}, Case{2, true, 2}, Case{1, true, 1}, Case{-1, false, 0},
                         Case{3, false, 0}, Case{4, false, 0}, Case{8, false, 0}}) {
        session.link.AbortQueue();
        port.open = false;
        const int opens = port.opens;
        session.store.DeleteListed(c.row);
        const auto q = Queued();
        if (!c.sends) {
            EXPECT_TRUE(q.empty()) << c.row;
            EXPECT_EQ(port.opens, opens) << c.row;
            continue;
        }
        ASSERT_EQ(q.size(), 2u) << c.row;
        EXPECT_EQ(q[0], (std::pair<std::uint8_t, Frame>{cmdDeleteFile, {c.index}}));
        EXPECT_EQ(q[1].first, cmdDirectory);
        EXPECT_TRUE(port.open);
        EXPECT_EQ(display.progressMax, 2u);
    }
}

TEST_F(DeleteClear, NoFilesMeansNoDoubleClickSendsAnything) {
    ListFiles(0);
    for (int row : {-1, 0, 1}) session.store.DeleteListed(row);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(DeleteClear, TwoDoubleClicksBeforeTheNewListingUseTheOldRows) {
    ListFiles(2);
    session.store.DeleteListed(1);
    session.store.DeleteListed(1);
    const auto q = Queued();
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0].second, Frame{1});
    EXPECT_EQ(q[1].first, cmdDirectory);
    EXPECT_EQ(q[2].second, Frame{1});
    EXPECT_EQ(q[3].first, cmdDirectory);
}

TEST_F(DeleteClear, EraseAllAsksFirst) {
    dialogs.answerYes = false;
    EraseAll(dialogs, session.store);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].first, "Warning");
    EXPECT_EQ(dialogs.questions[0].second,
              "Вы собираетесь удалить все файлы из памяти пульта!\x0A\x0DПодтвердите Ваше желание:");
    EXPECT_TRUE(Queued().empty());
    EXPECT_FALSE(port.open);

    dialogs.answerYes = true;
    EraseAll(dialogs, session.store);
    EXPECT_TRUE(port.open);
    ASSERT_EQ(Queued().size(), 1u);
    EXPECT_EQ(session.link.Queue()[0].code, cmdClearAll);
    EXPECT_EQ(session.link.Queue()[0].length, 1);
    EXPECT_EQ(display.progressMax, 1u);
    // The device's answer brings a fresh listing before the erase request goes.
    Feed(MakeFrame(cmdClearAll));
    ASSERT_EQ(Queued().size(), 1u);
    EXPECT_EQ(session.link.Queue()[0].code, cmdDirectory);
    EXPECT_EQ(display.counter, "1");
    EXPECT_TRUE(port.open);
}

TEST_F(DeleteClear, NothingIsQueuedWhenThePortWillNotOpen) {
    ListFiles(1);
    port.failOpen = true;
    session.store.DeleteListed(0);
    EXPECT_EQ(display.status, "Невозможно открыть порт!");
    EXPECT_TRUE(Queued().empty());
    EraseAll(dialogs, session.store);
    EXPECT_EQ(display.status, "Невозможно открыть порт!");
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(display.counter, "0");
}

}  // namespace
}  // namespace brimsel::testing
