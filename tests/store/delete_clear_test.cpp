#include "case_name.h"
#include "session_fixture.h"

namespace brimsel::testing {
namespace {

class DeleteClear : public SessionFixture {
protected:
    // Lists n files, F0, F1...; the entries of the last `missing` of them never come, and
    // with none missing the listing is read to its end.
    void ListFiles(std::uint8_t n, std::uint8_t missing = 0) {
        Open();
        session.store.RequestDirectory();
        AnswerHead(MakeFrame(CommandCode::Directory, {n}));
        for (std::uint8_t i = 0; i + missing < n; ++i)
            AnswerHead(MakeFrame(CommandCode::DirectoryEntry, {i, 0, 0, 0x80, 5, 0, 2, 'F', std::uint8_t('0' + i)}));
        if (missing == 0) AnswerHead(MakeFrame(CommandCode::FreeSpace, {0, 1}));
        session.link.AbortQueue();
        port.open = false;
    }
};

// A double click on a listing row: three files listed.
struct RowCase {
    const char* name;
    int row;  // listing rows: 0..2 files, 3 free memory; -1 none
    std::optional<std::uint8_t> deleted;
};
void PrintTo(const RowCase& c, std::ostream* out) { *out << c.name; }

class DoubleClick : public DeleteClear, public ::testing::WithParamInterface<RowCase> {};

TEST_P(DoubleClick, DeletesTheFileOfThatRowOnly) {
    const RowCase& c = GetParam();
    ListFiles(3);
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
                                           RowCase{"free memory", 3, std::nullopt},
                                           RowCase{"beyond the table", 8, std::nullopt}),
                         [](const auto& info) { return TestName(info.param.name); });

TEST_F(DeleteClear, NoFilesMeansNoDoubleClickSendsAnything) {
    ListFiles(0);
    for (int row : {-1, 0, 1}) session.store.DeleteListed(row);
    EXPECT_TRUE(Queued().empty());
}

// A listing broken off before its end numbers nothing for certain: a row whose entry has not
// come deletes nothing, and a file listed is deleted once a listing read to its end tells
// where it stands.
TEST_F(DeleteClear, AFileOfAListingBrokenOffIsDeletedOnceAListingTellsWhereItIs) {
    ListFiles(4, 1);
    session.store.DeleteListed(3);
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(port.opens, 1);

    session.store.DeleteListed(2);
    ASSERT_EQ(Queued(), (std::vector<std::pair<CommandCode, Frame>>{{CommandCode::Directory, {}}}));
    // Meanwhile F0 has gone: F2 is the second file now.
    AnswerHead(MakeFrame(CommandCode::Directory, {2}));
    AnswerHead(MakeFrame(CommandCode::DirectoryEntry, {0, 0, 0, 0x80, 5, 0, 2, 'F', '1'}));
    AnswerHead(MakeFrame(CommandCode::DirectoryEntry, {1, 0, 0, 0x80, 5, 0, 2, 'F', '2'}));
    AnswerHead(MakeFrame(CommandCode::FreeSpace, {0, 1}));
    EXPECT_EQ(Queued(), (std::vector<std::pair<CommandCode, Frame>>{{CommandCode::DeleteFile, {1}},
                                                                    {CommandCode::Directory, {}}}));
}

// The same row double-clicked twice before the new listing came (nothing seemed to
// happen): the file goes once, and the second click is told it is on its way out.
TEST_F(DeleteClear, TwoDoubleClicksOnOneRowDeleteItOnce) {
    ListFiles(2);
    session.store.DeleteListed(1);
    session.store.DeleteListed(1);
    EXPECT_EQ(Queued(), (std::vector<std::pair<CommandCode, Frame>>{{CommandCode::DeleteFile, {1}},
                                                                    {CommandCode::Directory, {}}}));
    EXPECT_EQ(display.status, "Файл \"F1\" уже удаляется.");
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
