/*
 * Checks which handler an answer reaches, with what data, and whether it takes a command off the
 * queue. A ready frame sends the head; an answer can complete it only after that, so Feed alone
 * passes bytes in while AnswerHead also gets the head sent first. Handlers for listings, erase,
 * create and delete run while their command is still queued, those for matching Program and Verify
 * reports after its removal. The fixture records handler calls with the queue length, the command
 * given and the decoded fields, and the tests read these records back.
 */
#include "case_name.h"
#include "link_fixture.h"

namespace brimsel::testing {
namespace {

class Dispatcher : public LinkFixture {
protected:
    // The port is open before the test body starts. Tests that loop over cases abort the queue and
    // open again, so that no case inherits commands from the one before.
    void SetUp() override { Open(); }
    std::vector<std::string> CallNames() const {
        std::vector<std::string> names;
        for (const auto& c : handlers.calls) names.push_back(c.name);
        return names;
    }
};

// One row of the table: what is queued, the single answer fed once the head has gone out, and what
// must follow from it.
struct AnswerCase {
    const char* name;
    // In queue order: the first pair is the head, the command that goes out and that the answer
    // may complete.
    std::vector<std::pair<CommandCode, std::vector<std::uint8_t>>> queued;
    Frame answer;
    std::vector<std::string> calls;  // handler calls, in order
    // One less than the number queued if the answer completes the head, otherwise the same number.
    std::size_t queueAfter;
    // Compared only if a handler ran, so rows that expect no call hold 0 here.
    std::size_t queueSeenByHandler;  // queue length when the (first) handler ran
    // The command the (first) handler is given as the one its answer completes, by its
    // place in `queued`; none for a report that completes nothing.
    std::optional<std::size_t> completes;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in messages instead
// of a dump of its bytes.
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

std::vector<AnswerCase> AnswerCases() {
    // The size of a Program or Verify payload, all zero and so for address 0. An answer with low
    // byte 00h matches it, 0x0100 included.
    const std::vector<std::uint8_t> chunk(35, 0);
    // Address 0x0120, low byte first. The row that uses it answers with 0x0140: the high bytes
    // agree, the low ones do not, so the report is told and both commands stay.
    std::vector<std::uint8_t> chunkAt0x120 = chunk;
    chunkAt0x120[0] = 0x20;
    chunkAt0x120[1] = 0x01;
    // The last two numbers of a row give the order of steps. With two commands queued, a Directory
    // answer shows 1 left and 2 seen, so the handler ran before the removal; a matching Program
    // answer shows 1 and 1, so it ran after. Where nothing is completed both equal the number
    // queued, or the second is 0 because no handler ran.
    return {
        {"directory matches: handler before removal", {{CommandCode::Directory, {}}, {CommandCode::FreeSpace, {}}},
         MakeFrame(CommandCode::Directory, {3}), {"ShowDirectoryHeader"}, 1, 2, 0},
        {"entry matches", {{CommandCode::DirectoryEntry, {0}}, {CommandCode::FreeSpace, {}}},
         MakeFrame(CommandCode::DirectoryEntry, {0, 0, 1, 0, 5, 0, 1, 'A'}), {"ShowDirectoryEntry"}, 1, 2, 0},
        {"free space matches", {{CommandCode::FreeSpace, {}}, {CommandCode::Directory, {}}},
         MakeFrame(CommandCode::FreeSpace, {0x10, 0x27}), {"ShowFreeSpace"}, 1, 2, 0},
        // The answer's own index chooses the row; the listing decides whether it completes.
        {"entry answer naming another index", {{CommandCode::DirectoryEntry, {1}}, {CommandCode::FreeSpace, {}}},
         MakeFrame(CommandCode::DirectoryEntry, {0, 0, 1, 0, 5, 0, 1, 'A'}), {"ShowDirectoryEntry"}, 1, 2, 0},
        {"entry answer while the head is free space", {{CommandCode::FreeSpace, {}}},
         MakeFrame(CommandCode::DirectoryEntry, {0, 0, 1, 0, 5, 0, 1, 'A'}), {}, 1, 0, std::nullopt},
        {"clear all re-reads the directory before removal", {{CommandCode::ClearAll, {}}},
         MakeFrame(CommandCode::ClearAll), {"EraseAnswered"}, 0, 1, 0},
        {"create file re-reads the directory", {{CommandCode::CreateFile, {1}}, {CommandCode::WriteFileData, {1}}},
         MakeFrame(CommandCode::CreateFile), {"CreateAnswered"}, 1, 2, 0},
        {"delete names the entry it deleted before removal", {{CommandCode::DeleteFile, {3}}, {CommandCode::Directory, {}}},
         MakeFrame(CommandCode::DeleteFile), {"DeleteAnswered"}, 1, 2, 0},
        {"write data only removes the head", {{CommandCode::WriteFileData, {0}}, {CommandCode::Directory, {}}},
         MakeFrame(CommandCode::WriteFileData, {9, 9}), {}, 1, 0, std::nullopt},
        {"program answer matches: report after removal", {{CommandCode::Program, chunk}, {CommandCode::Directory, {}}},
         MakeFrame(CommandCode::Program, {0, 0}), {"ReportProgram"}, 1, 1, 0},
        {"program answer 256 apart still matches", {{CommandCode::Program, chunk}, {CommandCode::Directory, {}}},
         MakeFrame(CommandCode::Program, {0x00, 0x01}), {"ReportProgram"}, 1, 1, 0},
        {"verify answer with another low byte: reported, head stays",
         {{CommandCode::Verify, chunkAt0x120}, {CommandCode::Directory, {}}},
         MakeFrame(CommandCode::Verify, {0x40, 0x01, 0}), {"ReportVerify"}, 2, 2, std::nullopt},
        {"eeprom reports never take the head", {{CommandCode::Program, chunk}},
         MakeFrame(CommandCode::EepromProgram, {0, 0}), {"ReportEepromProgram"}, 1, 1, std::nullopt},
        {"eeprom verify report", {{CommandCode::Program, chunk}},
         MakeFrame(CommandCode::EepromVerify, {0, 0, 0}), {"ReportEepromVerify"}, 1, 1, std::nullopt},
        {"report with the queue empty", {}, MakeFrame(CommandCode::Verify, {0, 0, 0}), {"ReportVerify"}, 0, 0, std::nullopt},
        {"code without meaning", {{CommandCode::Directory, {}}}, MakeFrame(9, {1, 2, 3}), {}, 1, 0, std::nullopt},
        {"code above the table", {{CommandCode::Directory, {}}}, MakeFrame(0x17), {}, 1, 0, std::nullopt},
        // Answers too short for what their handler reads are left alone like a mismatch.
        {"entry too short for its fields", {{CommandCode::DirectoryEntry, {0}}},
         MakeFrame(CommandCode::DirectoryEntry, {0}), {}, 1, 0, std::nullopt},
        {"entry shorter than its name", {{CommandCode::DirectoryEntry, {0}}},
         MakeFrame(CommandCode::DirectoryEntry, {0, 0, 1, 0, 5, 0, 4, 'A', 'B'}), {}, 1, 0, std::nullopt},
        {"directory answer without a count", {{CommandCode::Directory, {}}}, MakeFrame(CommandCode::Directory), {}, 1, 0, std::nullopt},
        {"free space with one byte", {{CommandCode::FreeSpace, {}}}, MakeFrame(CommandCode::FreeSpace, {1}), {}, 1, 0, std::nullopt},
        {"verify answer without its error byte", {{CommandCode::Verify, chunk}},
         MakeFrame(CommandCode::Verify, {0, 0}), {}, 1, 0, std::nullopt},
        {"program answer with one byte", {{CommandCode::Program, chunk}}, MakeFrame(CommandCode::Program, {0}), {}, 1, 0, std::nullopt},
    };
}

class EachAnswer : public Dispatcher, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(EachAnswer, ActsByTheTable) {
    const AnswerCase& c = GetParam();
    // Kept in queue order, so that the place given in completes finds the serial of that command.
    std::vector<std::uint64_t> serials;
    for (const auto& [code, payload] : c.queued) serials.push_back(Queue(code, payload));
    // Without this the head would not be on the line and no answer could complete it. With an
    // empty queue it sends nothing.
    Feed(ReadyFrame());  // the head goes out
    Feed(c.answer);
    EXPECT_EQ(CallNames(), c.calls);
    EXPECT_EQ(link.Queue().size(), c.queueAfter);
    if (!handlers.calls.empty()) {
        // Only the first call is compared in detail; the list of names above already fixes how
        // many there are and in what order.
        const Call& call = handlers.calls[0];
        EXPECT_EQ(call.queueLength, c.queueSeenByHandler);
        if (c.completes) {
            EXPECT_EQ(call.serial, serials[*c.completes]);
            EXPECT_EQ(call.code, c.queued[*c.completes].first);
            EXPECT_EQ(call.payload, c.queued[*c.completes].second);
        } else {
            // A handler called for a report that matches nothing must be told so by a missing
            // serial, not be handed the head that happens to wait.
            EXPECT_FALSE(call.serial.has_value()) << "given a command it does not complete";
        }
    }
}

// GoogleTest takes only letters, digits and underscores in the name of a parameter, while the row
// names hold spaces and colons, so they go through TestName first.
INSTANTIATE_TEST_SUITE_P(Dispatcher, EachAnswer, ::testing::ValuesIn(AnswerCases()),
                         [](const auto& info) { return TestName(info.param.name); });

TEST_F(Dispatcher, AnEntryTheListingRefusesCompletesNothing) {
    Queue(CommandCode::DirectoryEntry, {1});
    // Makes the entry handler turn the entry down. The table has the opposite case: there the
    // handler accepts entry 0 for a request for entry 1, and the command is completed although the
    // indices differ.
    handlers.acceptEntries = false;
    AnswerHead(MakeFrame(CommandCode::DirectoryEntry, {0, 0, 1, 0, 5, 0, 1, 'A'}));
    EXPECT_EQ(CallNames(), std::vector<std::string>{"ShowDirectoryEntry"});
    // The handler was called, yet its refusal keeps the request for entry 1 at the head, where the
    // next ready frame can send it again.
    ASSERT_EQ(link.Queue().size(), 1u);
    EXPECT_EQ(link.Queue().head().payload[0], 1);
}

TEST_F(Dispatcher, HandlersGetTheAnswersFieldsDecoded) {
    const struct {
        const char* name;
        CommandCode code;
        Frame payload;
        // The numbers the handler received, in order. Two-byte values arrive low byte first: 17 5A
        // becomes 0x5A17. Program reports have 0 as their second number, since their answers bring
        // no error byte.
        std::vector<std::uint32_t> fields;
        Frame text;
    } cases[] = {
        {"count", CommandCode::Directory, {7}, {7}, {}},
        {"entry: index, type, size and the name", CommandCode::DirectoryEntry, {0, 0xEE, 0x17, 0x5A, 0x34, 0x12, 3, 'A', 'B', 'C'},
         {0, 0x5A17, 0x1234}, {'A', 'B', 'C'}},
        {"entry with bytes after its name", CommandCode::DirectoryEntry, {0, 0, 1, 0, 2, 0, 1, 'Z', 0x77}, {0, 1, 2}, {'Z'}},
        {"free space, little-endian; a byte more is ignored", CommandCode::FreeSpace, {0x34, 0x12, 0x99}, {0x1234}, {}},
        {"program report: address", CommandCode::Program, {0xE0, 0xFF}, {0xFFE0, 0}, {}},
        {"verify report: address and error", CommandCode::Verify, {0x20, 0x01, 0x05}, {0x120, 5}, {}},
        {"EEPROM program report", CommandCode::EepromProgram, {0xE0, 0xFF}, {0xFFE0, 0}, {}},
        {"EEPROM verify report", CommandCode::EepromVerify, {0x00, 0x02, 0x00}, {0x200, 0}, {}},
        {"delete: the entry index the request named, not the answer's bytes", CommandCode::DeleteFile, {9}, {3}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link.AbortQueue();
        Open();
        handlers.calls.clear();
        // The request has to suit the code: an entry request names index 0, and a delete request
        // names index 3 so that it can be told from the 9 in its answer. The others get 35 zero
        // bytes, enough for a chunk at address 0.
        Queue(c.code, c.code == CommandCode::DirectoryEntry ? Frame{0}
                      : c.code == CommandCode::DeleteFile   ? Frame{3}
                                                            : Frame(35, 0));
        AnswerHead(MakeFrame(c.code, c.payload));
        // The Program and Verify answers name low bytes E0h and 20h, which do not match the queued
        // address 0. They complete nothing, but must still reach the handler once with their
        // fields.
        ASSERT_EQ(handlers.calls.size(), 1u);
        EXPECT_EQ(handlers.calls[0].fields, c.fields);
        EXPECT_EQ(handlers.calls[0].text, c.text);
    }
}

// Each hook is given the command its answer completes, with the serial QueueCommand gave
// it: the one matched, not the next of the same code queued behind it, whether the
// dispatcher removes the head before telling the hook (chunk reports) or after. Whether
// anything waits behind it reads the same either way.
TEST_F(Dispatcher, EachHookIsGivenTheCommandItsAnswerCompletes) {
    // The two chunks differ in address and in fill, so a handler given the wrong one shows up in
    // the payload comparison as well as in the serial.
    std::vector<std::uint8_t> chunkAt0(35, 0x11);
    chunkAt0[0] = 0x00;
    chunkAt0[1] = 0x00;
    std::vector<std::uint8_t> chunkAt0x20(35, 0x22);
    chunkAt0x20[0] = 0x20;
    chunkAt0x20[1] = 0x00;
    const struct {
        const char* name;
        CommandCode code;
        // Where a code has a payload, the two differ in it. Directory, free memory and erase
        // requests have none, so only the serial tells the first from the second.
        Frame first, second;              // two commands of the code, queued in turn
        Frame firstAnswer, secondAnswer;  // their answers' payloads
    } cases[] = {
        {"count", CommandCode::Directory, {}, {}, {2}, {3}},
        {"entry", CommandCode::DirectoryEntry, {2}, {5}, {2, 0, 1, 0, 5, 0, 1, 'A'}, {5, 0, 1, 0, 5, 0, 1, 'B'}},
        {"free memory", CommandCode::FreeSpace, {}, {}, {1, 0}, {2, 0}},
        {"erase all", CommandCode::ClearAll, {}, {}, {}, {}},
        {"create", CommandCode::CreateFile, {1, 0, 9, 0, 1, 'A', 1, 0}, {1, 0, 9, 0, 1, 'B', 1, 0}, {}, {}},
        {"delete", CommandCode::DeleteFile, {3}, {4}, {}, {}},
        {"program chunk", CommandCode::Program, chunkAt0, chunkAt0x20, {0x00, 0}, {0x20, 0}},
        {"verify chunk", CommandCode::Verify, chunkAt0, chunkAt0x20, {0x00, 0, 0}, {0x20, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link.AbortQueue();
        Open();
        handlers.calls.clear();
        const std::uint64_t first = Queue(c.code, c.first);
        const std::uint64_t second = Queue(c.code, c.second);
        // Completes the first command while the second still waits, which is why queuedBehind is
        // true for this call and false for the next.
        AnswerHead(MakeFrame(c.code, c.firstAnswer));
        AnswerHead(MakeFrame(c.code, c.secondAnswer));
        EXPECT_TRUE(link.Queue().empty());
        ASSERT_EQ(handlers.calls.size(), 2u);
        const Call& a = handlers.calls[0];
        EXPECT_EQ(a.serial, first);
        EXPECT_EQ(a.code, c.code);
        EXPECT_EQ(a.payload, c.first);
        // For a chunk report the head is already gone when the handler runs, for the others it is
        // still there. A flag worked out from the bare queue length would therefore differ between
        // them.
        EXPECT_TRUE(a.queuedBehind);
        const Call& b = handlers.calls[1];
        EXPECT_EQ(b.serial, second);
        EXPECT_EQ(b.code, c.code);
        EXPECT_EQ(b.payload, c.second);
        EXPECT_FALSE(b.queuedBehind);
    }
}

// An answer completes only the command on the line. The same answer once more, before the
// next command went out (a device that answers twice), or an answer to what an earlier
// opening of the port sent, completes nothing: taken for the head, it would skip a command
// the device never received (an upload's data chunk left 0xFF).
TEST_F(Dispatcher, AnAnswerCompletesOnlyTheCommandOnTheLine) {
    const Frame chunk(35, 0);
    const struct {
        const char* name;
        CommandCode code;
        Frame payload;
        Frame answer;
    } cases[] = {
        {"directory", CommandCode::Directory, {}, {0}},
        {"entry", CommandCode::DirectoryEntry, {0}, {0, 0, 1, 0, 5, 0, 1, 'A'}},
        {"free memory", CommandCode::FreeSpace, {}, {1, 0}},
        {"erase all", CommandCode::ClearAll, {}, {}},
        {"delete", CommandCode::DeleteFile, {0}, {}},
        {"create", CommandCode::CreateFile, {1}, {}},
        {"file data", CommandCode::WriteFileData, {0}, {}},
        {"program chunk", CommandCode::Program, chunk, {0, 0}},
        {"verify chunk", CommandCode::Verify, chunk, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link.AbortQueue();
        Open();
        // Three identical commands: a repeated answer fits the next one in code and address too,
        // so only whether that command was sent can keep it from being completed. The queue length
        // goes 3, 3, 2, 2, 2, 1 through the steps below.
        Queue(c.code, c.payload);
        Queue(c.code, c.payload);
        Queue(c.code, c.payload);
        Feed(MakeFrame(c.code, c.answer));
        EXPECT_EQ(link.Queue().size(), 3u) << "the head has not gone out";
        AnswerHead(MakeFrame(c.code, c.answer));
        EXPECT_EQ(link.Queue().size(), 2u) << "the head on the line";
        // Remembers how many calls there were, so that the loop below looks only at those caused
        // by the repeated answer.
        const std::size_t told = handlers.calls.size();
        Feed(MakeFrame(c.code, c.answer));
        EXPECT_EQ(link.Queue().size(), 2u) << "the same answer again, the next command not sent";
        // A chunk report is told all the same, as completing nothing.
        for (std::size_t i = told; i < handlers.calls.size(); ++i) EXPECT_FALSE(handlers.calls[i].serial.has_value());
        // Sends the second command. With the send made by AnswerHead that is two frames since the
        // case began.
        Feed(ReadyFrame());
        EXPECT_EQ(port.sent.size(), 2u);
        // The port closes and opens again under the command (the settings dialog): what
        // the earlier opening sent is not on this line.
        port.ClosePort();
        // Opening again keeps the two queued commands but forgets that the head was sent, so it
        // has to go out once more before an answer counts.
        ASSERT_TRUE(link.ActivateComm());
        Feed(MakeFrame(c.code, c.answer));
        EXPECT_EQ(link.Queue().size(), 2u) << "an answer from before the port was opened";
        AnswerHead(MakeFrame(c.code, c.answer));
        EXPECT_EQ(link.Queue().size(), 1u) << "sent again on this opening";
        // The count of two sent frames above is per case, so the record must be empty when the
        // next one starts.
        port.sent.clear();
    }
}

TEST_F(Dispatcher, ReadySendsTheHeadEachTimeUntilItsAnswerArrives) {
    Feed(ReadyFrame());  // empty queue: nothing goes out, nothing changes
    EXPECT_TRUE(port.sent.empty());
    Queue(CommandCode::Directory);
    Queue(CommandCode::FreeSpace);
    Feed(MakeFrame(CommandCode::Ready, {1, 2, 3}));  // a payload on a ready frame is ignored
    Feed(ReadyFrame());
    // Sending does not remove the head: two ready frames give two copies of the Directory request,
    // and FreeSpace waits until the first is answered.
    ASSERT_EQ(port.sent.size(), 2u);
    EXPECT_EQ(port.sent[0], MakeFrame(CommandCode::Directory));
    EXPECT_EQ(port.sent[1], MakeFrame(CommandCode::Directory));
    AnswerHead(MakeFrame(CommandCode::Directory, {0}));
    // The Directory is off the queue now, so this ready frame sends the command behind it.
    Feed(ReadyFrame());
    EXPECT_EQ(port.sent.back(), MakeFrame(CommandCode::FreeSpace));
    // FreeSpace has been sent but not answered, so it still counts as queued.
    EXPECT_EQ(link.Queue().size(), 1u);
}

TEST_F(Dispatcher, LastAnswerShowsItsDataThenEndsTheOperation) {
    Queue(CommandCode::FreeSpace);
    // The only command is completed, which empties the queue. The handler must still get the data
    // before the status changes, the port closes, the watchdog stops and the counter returns to 0.
    AnswerHead(MakeFrame(CommandCode::FreeSpace, {0, 0}));
    EXPECT_EQ(handlers.calls.size(), 1u);
    EXPECT_EQ(display.status, "Операция успешно завершена.");
    EXPECT_FALSE(port.open);
    EXPECT_FALSE(watchdog.enabled);
    EXPECT_EQ(display.counter, "0");
}

TEST_F(Dispatcher, FramesAfterTheLastAnswerInTheSameChunkAreStillParsed) {
    Queue(CommandCode::FreeSpace);
    Feed(ReadyFrame());
    // Joins two frames into one chunk of input, so the second is parsed after the first has
    // already ended the operation and closed the port.
    const Frame both = [] {
        Frame f = MakeFrame(CommandCode::FreeSpace, {1, 0});
        const Frame r = MakeFrame(CommandCode::EepromProgram, {4, 0});
        f.insert(f.end(), r.begin(), r.end());
        return f;
    }();
    Feed(both);
    // The EEPROM report completes no command, so it can be told even with the queue empty; its
    // presence shows that parsing went on to the end of the chunk.
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"ShowFreeSpace", "ReportEepromProgram"}));
    EXPECT_FALSE(watchdog.enabled);  // closed by the first frame; the chunk restarts nothing
}

}  // namespace
}  // namespace brimsel::testing
