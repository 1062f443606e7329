/*
 * Plays the device's side of a directory listing and checks what the store makes of each answer. A
 * listing runs in a fixed order: the answer to the count request sizes the table and queues one
 * request per file plus one for the free memory, and those answers then fill the rows. The tests
 * look at the same exchange from several sides: the requests still queued, the grid, the listing
 * kept as data, and the status and progress shown. Answers that repeat, come out of turn or name
 * an unknown index are fed in as well, to pin down which requests they complete and which rows
 * they may touch.
 */
#include "session_fixture.h"

namespace brimsel::testing {
namespace {

using ListingRequest = SessionFixture;

class DirectoryListing : public SessionFixture {
protected:
    // Leaves exactly one unanswered count request in the queue, so the first thing a test can
    // usefully answer is Directory. The fatal assertion matters: when it fails here, GoogleTest
    // does not run the test body.
    void SetUp() override {
        Open();
        ASSERT_TRUE(session.store.QueueListing().Queued());
    }
    // Builds an entry answer with type and size low byte first, then the name's length and its
    // bytes. Type 0x5A17 with size 300 (0x012C) goes in as 17 5A 2C 01. The length is a single
    // byte, so a name must stay within 255 bytes. No expectation here depends on the second byte,
    // 0xEE.
    static Frame Entry(std::uint8_t index, std::uint16_t type, std::uint16_t size, Frame name) {
        Frame p = {index, 0xEE, static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(type >> 8),
                   static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                   static_cast<std::uint8_t>(name.size())};
        p.insert(p.end(), name.begin(), name.end());
        return MakeFrame(CommandCode::DirectoryEntry, p);
    }
    // Row 0 is the heading, so the file with index i stands in row i + 1, and the free memory
    // stands one row below the last file.
    std::vector<std::string> Row(int row) const {
        return {table.Cell(0, row), table.Cell(1, row), table.Cell(2, row), table.Cell(3, row)};
    }
};

// Start-up, the refresh button and brimsel-cli's listing: the port opened and the count
// asked for. When the port will not open the count waits in the queue, counted, for the
// next opening: a listing changes nothing on the device.
TEST_F(ListingRequest, OpensThePortAndQueuesTheCountOrLeavesItWaiting) {
    port.failOpen = true;
    const QueueOutcome failed = session.store.QueueListing();
    EXPECT_TRUE(failed.PortNotOpened());
    // The request survives the failed opening, which is why the second call below ends with two
    // count requests: a waiting one is not merged with a new one.
    EXPECT_EQ(Queued(), (std::vector<std::pair<CommandCode, Frame>>{{CommandCode::Directory, {}}}));
    EXPECT_EQ(display.counter, "1");
    EXPECT_EQ(display.status, "Невозможно открыть порт!");
    EXPECT_FALSE(watchdog.enabled);

    port.failOpen = false;
    EXPECT_TRUE(session.store.QueueListing().Queued());
    EXPECT_TRUE(port.open);
    EXPECT_EQ(Queued(), (std::vector<std::pair<CommandCode, Frame>>{{CommandCode::Directory, {}}, {CommandCode::Directory, {}}}));
    EXPECT_EQ(display.counter, "2");
    EXPECT_TRUE(watchdog.enabled);
}

// brimsel-cli's df: the free memory alone, one request, and the listing read before keeps
// its files; only its free memory follows the answer.
TEST_F(DirectoryListing, TheFreeMemoryIsAskedAloneAndLeavesTheFilesListed) {
    AnswerHead(MakeFrame(CommandCode::Directory, {1}));
    AnswerHead(Entry(0, TypeCode(FileType::Program), 10, {'F'}));
    AnswerHead(MakeFrame(CommandCode::FreeSpace, {0x00, 0x01}));
    ASSERT_TRUE(Queued().empty());

    // Unlike the count, a free memory request is not left waiting when the port will not open: the
    // queue must still be empty after the refusal.
    port.failOpen = true;
    ASSERT_FALSE(port.open);  // closed once the listing was read
    EXPECT_FALSE(session.store.QueueFreeSpace().Queued());
    EXPECT_TRUE(Queued().empty());

    port.failOpen = false;
    ASSERT_TRUE(session.store.QueueFreeSpace().Queued());
    EXPECT_TRUE(port.open);
    EXPECT_EQ(Queued(), (std::vector<std::pair<CommandCode, Frame>>{{CommandCode::FreeSpace, {}}}));
    // The value comes low byte first, so 34 12 reads as 0x1234. Both the store's own figure and
    // the one kept in the listing must take it.
    AnswerHead(MakeFrame(CommandCode::FreeSpace, {0x34, 0x12}));
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(session.store.FreeSpace(), 0x1234);
    EXPECT_EQ(session.store.Listing().freeMemory, 0x1234);
    ASSERT_EQ(session.store.Listing().entries.size(), 1u);
    EXPECT_EQ(session.store.Listing().entries[0].name, "F");
    EXPECT_EQ(display.status, "Операция успешно завершена.");
}

TEST_F(DirectoryListing, CountAnswerSizesTheTableAndQueuesEntriesThenFreeSpace) {
    AnswerHead(MakeFrame(CommandCode::Directory, {3}));
    // Three files plus the heading and the free memory row make five. The file rows exist from now
    // on but stay blank until their entries come.
    EXPECT_EQ(table.RowCount(), 5);
    EXPECT_EQ(table.Cell(1, 1), "");
    const auto q = Queued();
    ASSERT_EQ(q.size(), 4u);
    for (std::uint8_t i = 0; i < 3; ++i) EXPECT_EQ(q[i], (std::pair<CommandCode, Frame>{CommandCode::DirectoryEntry, {i}}));
    EXPECT_EQ(q[3].first, CommandCode::FreeSpace);
    // The bar was reset with the answered request still counted, then lowered by one.
    EXPECT_EQ(display.progressMax, 5u);
    // Four requests were added while the answered count was still included, giving a maximum of 5;
    // taking the count off leaves 4.
    EXPECT_EQ(display.progressPosition, 4u);
    EXPECT_EQ(display.counter, "4");
}

// With no files the free memory row moves up to row 1, directly under the heading, and a reported
// 0 replaces the starting figure like any other value.
TEST_F(DirectoryListing, NoFilesGivesHeadingAndFreeRowOnly) {
    AnswerHead(MakeFrame(CommandCode::Directory, {0}));
    EXPECT_EQ(table.RowCount(), 2);
    ASSERT_EQ(Queued().size(), 1u);
    EXPECT_EQ(Queued()[0].first, CommandCode::FreeSpace);
    AnswerHead(MakeFrame(CommandCode::FreeSpace, {0, 0}));
    EXPECT_EQ(table.Cell(1, 1), "Свободно - 0 байт");
    EXPECT_EQ(session.store.FreeSpace(), 0);
    EXPECT_EQ(display.status, "Операция успешно завершена.");
}

// 255 is the largest count one byte can carry. Its indexes run from 0 to 254, the free memory
// request makes the queue 256 long, and index 254 is shown as number 255 in row 255.
TEST_F(DirectoryListing, Full255FilesAreRequestedInOrderAndFreeRowIs256) {
    AnswerHead(MakeFrame(CommandCode::Directory, {255}));
    const auto q = Queued();
    ASSERT_EQ(q.size(), 256u);
    for (int i = 0; i < 255; ++i) ASSERT_EQ(q[i].second, Frame{static_cast<std::uint8_t>(i)});
    for (int i = 0; i < 255; ++i) AnswerHead(Entry(static_cast<std::uint8_t>(i), TypeCode(FileType::Program), 10, {'F'}));
    AnswerHead(MakeFrame(CommandCode::FreeSpace, {0xFF, 0xFF}));
    EXPECT_EQ(table.Cell(1, 256), "Свободно - 65535 байт");
    EXPECT_EQ(table.Cell(0, 255), "255");
    EXPECT_EQ(session.store.FreeSpace(), 65535);
}

TEST_F(DirectoryListing, EntriesFillTheRowOfTheirOwnIndex) {
    AnswerHead(MakeFrame(CommandCode::Directory, {3}));
    struct Case { std::uint8_t index; std::uint16_t type; std::uint16_t size; Frame name; std::vector<std::string> row; };
    // The last case has an empty name and size 0: it is still a file, so its row gets a number, a
    // type and "0 б.".
    const std::vector<Case> cases = {
        {0, TypeCode(FileType::Program), 1234, {'A', '.', 'V', 'M', 'D'}, {"1", "A.VMD", "Программа", "1234 б."}},
        // Cyrillic in code page 1251: "План" then 0xB9 (№)
        {1, TypeCode(FileType::Intersection), 65535, {0xCF, 0xEB, 0xE0, 0xED, 0xB9},
         {"2", "План№", "Организация перекрестка ВИРТ-6", "65535 б."}},
        {2, TypeCode(FileType::YearPlan), 0, {}, {"3", "", "Годовой план орбиса-5 \"ВЕЛНОРА\"", "0 б."}},
    };
    for (const auto& c : cases) {
        AnswerHead(Entry(c.index, c.type, c.size, c.name));
        EXPECT_EQ(Row(c.index + 1), c.row);
    }
}

TEST_F(DirectoryListing, UnknownTypesShowTheirCodeInHex) {
    // The hex is upper case without leading zeros, so 0x00FF gives FFh, and 0x8001 must not turn
    // negative. 0x5A17 is the contrast: a known type, shown by its name instead of its code.
    for (const auto& [code, text] : std::vector<std::pair<std::uint16_t, std::string>>{
             {0, "Неизвестный тип 0h"}, {0x00FF, "Неизвестный тип FFh"}, {0x12AB, "Неизвестный тип 12ABh"},
             {0x5A17, "Организация перекрестка ВИРТ-6"}, {0x8001, "Неизвестный тип 8001h"}})
        EXPECT_EQ(FileTypeText(code), text);
}

// A count of 2 allows indexes 0 and 1. Index 2 is the telling case, because it would land in row
// 3, which belongs to the free memory.
TEST_F(DirectoryListing, IndexBeyondTheCountIsIgnoredAndTheTableNeverGrows) {
    AnswerHead(MakeFrame(CommandCode::Directory, {2}));
    AnswerHead(Entry(2, TypeCode(FileType::Program), 5, {'X'}));  // head is entry 0; the answer's index is out of range
    EXPECT_EQ(table.RowCount(), 4);
    EXPECT_EQ(Row(3), (std::vector<std::string>{"", "", "", ""}));
    AnswerHead(Entry(200, TypeCode(FileType::Program), 5, {'X'}));
    EXPECT_EQ(table.RowCount(), 4);
}

TEST_F(DirectoryListing, ARepeatedAnswerForAnEarlierEntryTakesNoRequest) {
    AnswerHead(MakeFrame(CommandCode::Directory, {2}));
    AnswerHead(Entry(0, TypeCode(FileType::Program), 5, {'O', 'N', 'E'}));
    // The head is now the request for entry 1. If this repeat completed it, row 2 would stay blank
    // for good.
    AnswerHead(Entry(0, TypeCode(FileType::Program), 5, {'O', 'N', 'E'}));  // the same answer again
    EXPECT_EQ(Row(2), (std::vector<std::string>{"", "", "", ""}));
    ASSERT_EQ(Queued().size(), 2u) << "entry 1 and the free memory still to come";
    EXPECT_EQ(Queued()[0].second, Frame{1});
    AnswerHead(Entry(1, TypeCode(FileType::Program), 6, {'T', 'W', 'O'}));
    AnswerHead(MakeFrame(CommandCode::FreeSpace, {0x10, 0x00}));
    EXPECT_EQ(Row(1), (std::vector<std::string>{"1", "ONE", "Программа", "5 б."}));
    EXPECT_EQ(Row(2), (std::vector<std::string>{"2", "TWO", "Программа", "6 б."}));
    EXPECT_EQ(table.Cell(1, 3), "Свободно - 16 байт");
}

// In the first listing row 2 held the free memory text; in the second it belongs to a file.
// Without the clearing, old text would stand in a file's row until its entry came.
TEST_F(DirectoryListing, ANewCountClearsEveryRowOfTheListingBefore) {
    AnswerHead(MakeFrame(CommandCode::Directory, {1}));
    AnswerHead(Entry(0, TypeCode(FileType::Program), 7, {'A'}));
    AnswerHead(MakeFrame(CommandCode::FreeSpace, {0x10, 0x00}));
    ASSERT_EQ(Row(1), (std::vector<std::string>{"1", "A", "Программа", "7 б."}));
    ASSERT_TRUE(session.store.QueueListing().Queued());
    AnswerHead(MakeFrame(CommandCode::Directory, {2}));
    EXPECT_EQ(table.RowCount(), 4);
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(Row(row), (std::vector<std::string>{"", "", "", ""})) << row;
    EXPECT_EQ(session.store.FreeSpace(), 16) << "the free memory still counts for the size check";
}

TEST_F(DirectoryListing, FreeSpaceStartsAt10000AndFollowsOnlyAcceptedAnswers) {
    EXPECT_EQ(session.store.FreeSpace(), 10000);
    AnswerHead(MakeFrame(CommandCode::FreeSpace, {0x10, 0x00}));  // not the head: dropped
    EXPECT_EQ(session.store.FreeSpace(), 10000);
}

// Only entry 0 came before the link was given up, so the free memory row, row 4 for three files,
// stays blank and the store keeps its starting figure.
TEST_F(DirectoryListing, ListingBrokenByTheWatchdogKeepsWhatArrived) {
    AnswerHead(MakeFrame(CommandCode::Directory, {3}));
    AnswerHead(Entry(0, TypeCode(FileType::Program), 7, {'A'}));
    session.link.OnWatchdogExpired();
    EXPECT_EQ(Row(1), (std::vector<std::string>{"1", "A", "Программа", "7 б."}));
    EXPECT_EQ(Row(2), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(table.Cell(1, 4), "");
    EXPECT_EQ(session.store.FreeSpace(), 10000);
    EXPECT_EQ(display.status, "Нет связи с устройством!");
}

TEST_F(DirectoryListing, AnswerToAnotherHeadChangesNothing) {
    AnswerHead(Entry(0, TypeCode(FileType::Program), 7, {'A'}));  // head is the count request
    // Counting changes catches even a write that would leave the cells looking the same.
    EXPECT_EQ(table.changes, 0);
    EXPECT_EQ(Queued().size(), 1u);
}

}  // namespace
}  // namespace brimsel::testing

namespace brimsel::testing {
namespace {

TEST_F(DirectoryListing, TheListingIsKeptAsDataBesideTheGrid) {
    // Held by reference across both listings, so the checks below also show that the store updates
    // this same object in place.
    const auto& listing = session.store.Listing();
    AnswerHead(MakeFrame(CommandCode::Directory, {2}));
    ASSERT_EQ(listing.entries.size(), 2u);
    EXPECT_FALSE(listing.entries[0].received);
    EXPECT_FALSE(listing.freeMemory);
    AnswerHead(Entry(0, 0x5A17, 300, {0xCF, 0xEB, 0x2E, 0x78, 0x30}));  // "Пл.x0" in code page 1251
    AnswerHead(Entry(1, 0x0000, 0, {}));
    AnswerHead(MakeFrame(CommandCode::FreeSpace, {0xD2, 0x04}));
    // Copied, because the next count replaces the entries.
    const DirectoryEntry first = listing.entries[0];
    EXPECT_TRUE(first.received);
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(first.name, std::string("\xCF\xEB.x0"));  // the device's bytes, unconverted
    EXPECT_EQ(first.type, 0x5A17);
    EXPECT_EQ(first.size, 300);
    EXPECT_TRUE(listing.entries[1].received);
    EXPECT_EQ(listing.entries[1].name, "");
    EXPECT_EQ(listing.freeMemory, std::optional<std::uint16_t>(1234));

    // The next count starts the listing afresh.
    ASSERT_TRUE(session.store.QueueListing().Queued());
    AnswerHead(MakeFrame(CommandCode::Directory, {1}));
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_FALSE(listing.entries[0].received);
    // The listing forgets its free memory at a new count, whereas the store's FreeSpace() keeps
    // the last figure for the size check.
    EXPECT_FALSE(listing.freeMemory);
}

// The answer's own index chooses the row; an index this listing already received completes
// nothing, so the request goes out again and no row is skipped.
TEST_F(DirectoryListing, EntryAnswersFillTheRowTheirIndexNamesEachOnce) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> answered;  // the index of each entry answer, in order
        std::size_t sendsAfter;              // entry requests still queued afterwards
    };
    // Three entries are requested in each case. Answers 0, 0, 1, 1, 2 hold three different
    // indexes, so nothing is left; 1 four times completes one request and leaves two; 7 is out of
    // range and leaves all three.
    const Case cases[] = {
        {"in order", {0, 1, 2}, 0},
        {"in reverse order", {2, 1, 0}, 0},
        {"each entry first answered with the one before", {0, 0, 1, 1, 2}, 0},
        {"the same entry over and over", {1, 1, 1, 1}, 2},
        {"an index the count never announced", {7, 7}, 3},
    };
    for (const Case& c : cases) {
        // Drops the fixture's own request or whatever the previous case left unanswered, which
        // would otherwise stand ahead of this case's count.
        session.link.AbortQueue();
        Open();
        ASSERT_TRUE(session.store.QueueListing().Queued());
        AnswerHead(MakeFrame(CommandCode::Directory, {3}));
        // Name and size both depend on the index, so an entry put in the wrong row shows up: index
        // 1 must give "2", "F1" and "11 б." in row 2.
        for (std::uint8_t index : c.answered) AnswerHead(Entry(index, TypeCode(FileType::Program), 10 + index, {'F', static_cast<std::uint8_t>('0' + index)}));
        std::size_t entriesLeft = 0;
        // Adds 1 for each entry request and 0 for others, so the free memory request still waiting
        // is not counted.
        for (const auto& [code, payload] : Queued()) entriesLeft += code == CommandCode::DirectoryEntry;
        EXPECT_EQ(entriesLeft, c.sendsAfter) << c.name;
        for (std::uint8_t index : c.answered) {
            if (index >= 3) continue;
            EXPECT_EQ(Row(index + 1), (std::vector<std::string>{std::to_string(index + 1), std::string{'F', char('0' + index)},
                                                                 "Программа", std::to_string(10 + index) + " б."}))
                << c.name;
        }
    }
}

// Two listings one behind the other: the second asks for every entry again, and gets them.
TEST_F(DirectoryListing, ASecondListingBehindTheFirstReadsEveryEntryAgain) {
    ASSERT_TRUE(session.store.QueueListing().Queued());
    AnswerHead(MakeFrame(CommandCode::Directory, {2}));
    // The first count's entries were queued behind this second count request, so both counts are
    // answered before any entry. Two runs of entry 0, entry 1 and free memory then wait, six
    // requests in all.
    AnswerHead(MakeFrame(CommandCode::Directory, {2}));
    // The second round brings indexes already received in the first. They must count as new again,
    // or the queue would never empty.
    for (int round = 0; round < 2; ++round) {
        AnswerHead(Entry(0, TypeCode(FileType::Program), 1, {'A'}));
        AnswerHead(Entry(1, TypeCode(FileType::Program), 2, {'B'}));
        AnswerHead(MakeFrame(CommandCode::FreeSpace, {9, 0}));
    }
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_EQ(display.status, "Операция успешно завершена.");
    EXPECT_EQ(table.Cell(1, 2), "B");
}

}  // namespace
}  // namespace brimsel::testing
