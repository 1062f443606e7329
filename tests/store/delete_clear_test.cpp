#include "case_name.h"
#include "session_fixture.h"

namespace brimsel::testing {
namespace {

class DeleteClear : public SessionFixture {
protected:
    // Lists n files; the entries of the last `missing` of them never come.
    void ListFiles(std::uint8_t n, std::uint8_t missing = 0) {
        Open();
        session.store.RequestDirectory();
        AnswerHead(MakeFrame(CommandCode::Directory, {n}));
        for (std::uint8_t i = 0; i + missing < n; ++i)
            AnswerHead(MakeFrame(CommandCode::DirectoryEntry, {i, 0, 0, 0x80, 5, 0, 1, 'F'}));
        session.link.AbortQueue();
        port.open = false;
    }
};

// A double click on a listing row: four files announced, the entry of the fourth not come.
struct RowCase {
    const char* name;
    int row;  // listing rows: 0..2 files, 3 not listed yet, 4 free memory; -1 none
    std::optional<std::uint8_t> deleted;
};
void PrintTo(const RowCase& c, std::ostream* out) { *out << c.name; }

class DoubleClick : public DeleteClear, public ::testing::WithParamInterface<RowCase> {};

TEST_P(DoubleClick, DeletesTheFileOfThatRowOnly) {
    const RowCase& c = GetParam();
    ListFiles(4, 1);
    const int opens = port.opens;
    session.store.DeleteListed(c.row);
    const auto q = Queued();
    if (!c.deleted) {
        EXPECT_TRUE(q.empty());
        EXPECT_EQ(port.opens, opens) << "no port is opened for nothing";
        return;
    }
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0], (std::pair<CommandCode, Frame>{CommandCode::DeleteFile, {*c.deleted}}));
    EXPECT_EQ(q[1].first, CommandCode::Directory);
    EXPECT_TRUE(port.open);
    EXPECT_EQ(display.progressMax, 2u);
}

INSTANTIATE_TEST_SUITE_P(DeleteClear, DoubleClick,
                         ::testing::Values(RowCase{"first file", 0, 0}, RowCase{"third file", 2, 2},
                                           RowCase{"second file", 1, 1}, RowCase{"no row", -1, std::nullopt},
                                           RowCase{"file whose entry has not come", 3, std::nullopt},
                                           RowCase{"free memory", 4, std::nullopt},
                                           RowCase{"beyond the table", 8, std::nullopt}),
                         [](const auto& info) { return TestName(info.param.name); });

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
    EXPECT_EQ(q[1].first, CommandCode::Directory);
    EXPECT_EQ(q[2].second, Frame{1});
    EXPECT_EQ(q[3].first, CommandCode::Directory);
}

TEST_F(DeleteClear, NothingIsQueuedWhenThePortWillNotOpen) {
    ListFiles(1);
    port.failOpen = true;
    session.store.DeleteListed(0);
    EXPECT_EQ(display.status, "Невозможно открыть порт!");
    EXPECT_TRUE(Queued().empty());
    EXPECT_FALSE(session.store.QueueEraseAll().Queued());
    EXPECT_EQ(display.status, "Невозможно открыть порт!");
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(display.counter, "0");
}

}  // namespace
}  // namespace brimsel::testing
