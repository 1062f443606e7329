#include "case_name.h"
#include "link_fixture.h"

namespace brimsel::testing {
namespace {

class Dispatcher : public LinkFixture {
protected:
    void SetUp() override { Open(); }
    std::vector<std::string> CallNames() const {
        std::vector<std::string> names;
        for (const auto& c : handlers.calls) names.push_back(c.name);
        return names;
    }
};

struct Case {
    const char* name;
    std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> queued;
    Frame answer;
    std::vector<std::string> calls;  // handler calls, in order
    std::size_t queueAfter;
    std::size_t queueSeenByHandler;  // queue length when the (first) handler ran
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::vector<Case> AnswerCases() {
    const std::vector<std::uint8_t> chunk(35, 0);
    std::vector<std::uint8_t> chunkAt0x120 = chunk;
    chunkAt0x120[0] = 0x20;
    chunkAt0x120[1] = 0x01;
    return {
        {"directory matches: handler before removal", {{cmdDirectory, {}}, {cmdFreeSpace, {}}},
         MakeFrame(cmdDirectory, {3}), {"ShowDirectoryHeader"}, 1, 2},
        {"entry matches", {{cmdDirectoryEntry, {0}}, {cmdFreeSpace, {}}},
         MakeFrame(cmdDirectoryEntry, {0, 0, 1, 0, 5, 0, 1, 'A'}), {"ShowDirectoryEntry"}, 1, 2},
        {"free space matches", {{cmdFreeSpace, {}}, {cmdDirectory, {}}},
         MakeFrame(cmdFreeSpace, {0x10, 0x27}), {"ShowFreeSpace"}, 1, 2},
        // The answer's own index chooses the row; the listing decides whether it completes.
        {"entry answer naming another index", {{cmdDirectoryEntry, {1}}, {cmdFreeSpace, {}}},
         MakeFrame(cmdDirectoryEntry, {0, 0, 1, 0, 5, 0, 1, 'A'}), {"ShowDirectoryEntry"}, 1, 2},
        {"entry answer while the head is free space", {{cmdFreeSpace, {}}},
         MakeFrame(cmdDirectoryEntry, {0, 0, 1, 0, 5, 0, 1, 'A'}), {}, 1, 0},
        {"clear all re-reads the directory before removal", {{cmdClearAll, {}}},
         MakeFrame(cmdClearAll), {"RequestDirectory"}, 0, 1},
        {"create file re-reads the directory", {{cmdCreateFile, {1}}, {cmdWriteFileData, {1}}},
         MakeFrame(cmdCreateFile), {"RequestDirectory"}, 1, 2},
        {"delete only removes the head", {{cmdDeleteFile, {0}}, {cmdDirectory, {}}},
         MakeFrame(cmdDeleteFile), {}, 1, 0},
        {"write data only removes the head", {{cmdWriteFileData, {0}}, {cmdDirectory, {}}},
         MakeFrame(cmdWriteFileData, {9, 9}), {}, 1, 0},
        {"program answer matches: report after removal", {{cmdProgram, chunk}, {cmdDirectory, {}}},
         MakeFrame(cmdProgram, {0, 0}), {"ReportProgram"}, 1, 1},
        {"program answer 256 apart still matches", {{cmdProgram, chunk}, {cmdDirectory, {}}},
         MakeFrame(cmdProgram, {0x00, 0x01}), {"ReportProgram"}, 1, 1},
        {"verify answer with another low byte: reported, head stays",
         {{cmdVerify, chunkAt0x120}, {cmdDirectory, {}}},
         MakeFrame(cmdVerify, {0x40, 0x01, 0}), {"ReportVerify"}, 2, 2},
        {"eeprom reports never take the head", {{cmdProgram, chunk}},
         MakeFrame(cmdEepromProgram, {0, 0}), {"ReportEepromProgram"}, 1, 1},
        {"eeprom verify report", {{cmdProgram, chunk}},
         MakeFrame(cmdEepromVerify, {0, 0, 0}), {"ReportEepromVerify"}, 1, 1},
        {"report with the queue empty", {}, MakeFrame(cmdVerify, {0, 0, 0}), {"ReportVerify"}, 0, 0},
        {"code without meaning", {{cmdDirectory, {}}}, MakeFrame(9, {1, 2, 3}), {}, 1, 0},
        {"code above the table", {{cmdDirectory, {}}}, MakeFrame(0x17), {}, 1, 0},
        // Answers too short for what their handler reads are left alone like a mismatch.
        {"entry too short for its fields", {{cmdDirectoryEntry, {0}}},
         MakeFrame(cmdDirectoryEntry, {0}), {}, 1, 0},
        {"entry shorter than its name", {{cmdDirectoryEntry, {0}}},
         MakeFrame(cmdDirectoryEntry, {0, 0, 1, 0, 5, 0, 4, 'A', 'B'}), {}, 1, 0},
        {"directory answer without a count", {{cmdDirectory, {}}}, MakeFrame(cmdDirectory), {}, 1, 0},
        {"free space with one byte", {{cmdFreeSpace, {}}}, MakeFrame(cmdFreeSpace, {1}), {}, 1, 0},
        {"verify answer without its error byte", {{cmdVerify, chunk}},
         MakeFrame(cmdVerify, {0, 0}), {}, 1, 0},
        {"program answer with one byte", {{cmdProgram, chunk}}, MakeFrame(cmdProgram, {0}), {}, 1, 0},
    };
}

class EachAnswer : public Dispatcher, public ::testing::WithParamInterface<Case> {};

TEST_P(EachAnswer, ActsByTheTable) {
    const Case& c = GetParam();
    for (const auto& [code, payload] : c.queued) Queue(code, payload);
    Feed(c.answer);
    EXPECT_EQ(CallNames(), c.calls);
    EXPECT_EQ(link.Queue().size(), c.queueAfter);
    if (!handlers.calls.empty()) {
        EXPECT_EQ(handlers.calls[0].queueLength, c.queueSeenByHandler);
    }
}

INSTANTIATE_TEST_SUITE_P(Dispatcher, EachAnswer, ::testing::ValuesIn(AnswerCases()),
                         [](const auto& info) { return TestName(info.param.name); });

TEST_F(Dispatcher, AnEntryTheListingRefusesCompletesNothing) {
    Queue(cmdDirectoryEntry, {1});
    handlers.acceptEntries = false;
    Feed(MakeFrame(cmdDirectoryEntry, {0, 0, 1, 0, 5, 0, 1, 'A'}));
    EXPECT_EQ(CallNames(), std::vector<std::string>{"ShowDirectoryEntry"});
    ASSERT_EQ(link.Queue().size(), 1u);
    EXPECT_EQ(link.Queue().head().payload[0], 1);
}

TEST_F(Dispatcher, HandlersGetTheAnswersFieldsDecoded) {
    const struct {
        const char* name;
        std::uint8_t code;
        Frame payload;
        std::vector<std::uint32_t> fields;
        Frame text;
    } cases[] = {
        {"count", cmdDirectory, {7}, {7}, {}},
        {"entry: index, type, size and the name", cmdDirectoryEntry, {0, 0xEE, 0x17, 0x5A, 0x34, 0x12, 3, 'A', 'B', 'C'},
         {0, 0x5A17, 0x1234}, {'A', 'B', 'C'}},
        {"entry with bytes after its name", cmdDirectoryEntry, {0, 0, 1, 0, 2, 0, 1, 'Z', 0x77}, {0, 1, 2}, {'Z'}},
        {"free space, little-endian; a byte more is ignored", cmdFreeSpace, {0x34, 0x12, 0x99}, {0x1234}, {}},
        {"program report: address", cmdProgram, {0xE0, 0xFF}, {0xFFE0, 0}, {}},
        {"verify report: address and error", cmdVerify, {0x20, 0x01, 0x05}, {0x120, 5}, {}},
        {"EEPROM program report", cmdEepromProgram, {0xE0, 0xFF}, {0xFFE0, 0}, {}},
        {"EEPROM verify report", cmdEepromVerify, {0x00, 0x02, 0x00}, {0x200, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link.AbortQueue();
        Open();
        handlers.calls.clear();
        Queue(c.code, c.code == cmdDirectoryEntry ? Frame{0} : Frame(35, 0));
        Feed(MakeFrame(c.code, c.payload));
        ASSERT_EQ(handlers.calls.size(), 1u);
        EXPECT_EQ(handlers.calls[0].fields, c.fields);
        EXPECT_EQ(handlers.calls[0].text, c.text);
    }
}

TEST_F(Dispatcher, ReadySendsTheHeadEachTimeUntilItsAnswerArrives) {
    Feed(ReadyFrame());  // empty queue: nothing goes out, nothing changes
    EXPECT_TRUE(port.sent.empty());
    Queue(cmdDirectory);
    Queue(cmdFreeSpace);
    Feed(MakeFrame(cmdReady, {1, 2, 3}));  // a payload on a ready frame is ignored
    Feed(ReadyFrame());
    ASSERT_EQ(port.sent.size(), 2u);
    EXPECT_EQ(port.sent[0], MakeFrame(cmdDirectory));
    EXPECT_EQ(port.sent[1], MakeFrame(cmdDirectory));
    Feed(MakeFrame(cmdDirectory, {0}));
    Feed(ReadyFrame());
    EXPECT_EQ(port.sent.back(), MakeFrame(cmdFreeSpace));
    EXPECT_EQ(link.Queue().size(), 1u);
}

TEST_F(Dispatcher, LastAnswerShowsItsDataThenEndsTheOperation) {
    Queue(cmdFreeSpace);
    Feed(MakeFrame(cmdFreeSpace, {0, 0}));
    EXPECT_EQ(handlers.calls.size(), 1u);
    EXPECT_EQ(display.status, "Операция успешно завершена.");
    EXPECT_FALSE(port.open);
    EXPECT_FALSE(watchdog.enabled);
    EXPECT_EQ(display.counter, "0");
}

TEST_F(Dispatcher, FramesAfterTheLastAnswerInTheSameChunkAreStillParsed) {
    Queue(cmdFreeSpace);
    const Frame both = [] {
        Frame f = MakeFrame(cmdFreeSpace, {1, 0});
        const Frame r = MakeFrame(cmdEepromProgram, {4, 0});
        f.insert(f.end(), r.begin(), r.end());
        return f;
    }();
    Feed(both);
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"ShowFreeSpace", "ReportEepromProgram"}));
    EXPECT_FALSE(watchdog.enabled);  // closed by the first frame; the chunk restarts nothing
}

}  // namespace
}  // namespace brimsel::testing
