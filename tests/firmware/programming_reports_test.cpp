/*
 * Feeds the device's answers to a running write and checks the status text, the queue and the port
 * after them. A Program or Verify answer takes the head off the queue when the code and the low
 * byte of the address agree, and a nonzero error byte in a verify answer, flash or EEPROM, empties
 * the queue. The address shown comes from the answer, not from the queued chunk. Tests that queue
 * chunks by hand call Open first; those that go through QueueImage or QueueUpload do not need to.
 */
#include "link/requests.h"
#include "session_fixture.h"

namespace brimsel::testing {
namespace {

class ProgrammingReports : public SessionFixture {
protected:
    // Puts a single zero-filled chunk in the queue without QueueImage, so no image write stands
    // behind it. A failed ASSERT here returns from this helper only; the calling test runs on.
    void QueueChunk(CommandCode code, std::uint16_t address) {
        const std::uint8_t data[kChunkSize] = {};
        std::uint8_t chunk[kDataChunkHeader + kChunkSize];
        ASSERT_EQ(EncodeDataChunk({address, data}, chunk), sizeof chunk);
        ASSERT_TRUE(session.link.QueueCommand(code, chunk, 36).has_value());
    }
    // The address goes low byte first, then the error byte: 0x01A0 without an error becomes A0 01
    // 00.
    static Frame Answer(CommandCode code, std::uint16_t address, std::uint8_t error = 0) {
        return MakeFrame(code, {static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8), error});
    }
    // The device answers a listing with no files and 16 bytes free.
    void ReadEmptyListing() {
        AnswerHead(MakeFrame(CommandCode::Directory, {0}));
        AnswerHead(MakeFrame(CommandCode::FreeSpace, {0x10, 0x00}));
    }
};

TEST_F(ProgrammingReports, TextsForEachCodeWithAndWithoutCommandsLeft) {
    struct Case { CommandCode code; std::uint16_t address; bool more; const char* text; };
    const std::vector<Case> cases = {
        {CommandCode::Program, 0x01A0, true, "Идет программирование по адресу 1A0h"},
        {CommandCode::Program, 0xFFE0, false, "Идет программирование по адресу FFE0h"},
        {CommandCode::Verify, 0x0000, true, "Идет верификация по адресу 0h"},
        // A verify chunk no write of the image queued earns no success text of its own.
        {CommandCode::Verify, 0x0020, false, "Операция успешно завершена."},
        {CommandCode::EepromProgram, 0x0040, true, "Идет программирование EEPROM по адресу 40h"},
        {CommandCode::EepromProgram, 0x0040, false, "Идет программирование EEPROM по адресу 40h"},
        {CommandCode::EepromVerify, 0x1234, true, "Идет верификация EEPROM по адресу 1234h"},
        {CommandCode::EepromVerify, 0x1234, false, "Программирование EEPROM успешно завершено"},
    };
    for (const auto& c : cases) {
        session.link.AbortQueue();
        Open();
        // The EEPROM rows queue no chunk, because their answers are reports that complete no
        // command.
        if (c.code == CommandCode::Program || c.code == CommandCode::Verify) QueueChunk(c.code, c.address);
        // The listing request is what stays behind the chunk. Without it a matching Verify answer
        // empties the queue, and the closing text replaces the one with the address.
        if (c.more) session.store.RequestDirectory();
        AnswerHead(Answer(c.code, c.address));
        EXPECT_EQ(display.status, c.text) << int(c.code) << " more=" << c.more;
        EXPECT_EQ(session.link.Queue().size(), c.more ? 1u : 0u);
    }
}

// A verified write ends, once the listing behind it is read, as every operation does: the
// programming text belongs only to a verify answer that leaves the queue empty.
TEST_F(ProgrammingReports, AVerifiedWriteEndsWithItsListing) {
    // 64 bytes queue two Program commands, two Verify commands and a Directory. The four answers
    // below therefore leave the Directory waiting, and the status still names address 20h.
    ASSERT_TRUE(session.firmware.QueueImage(Frame(64, 0x42)).Queued());
    AnswerHead(Answer(CommandCode::Program, 0));
    AnswerHead(Answer(CommandCode::Program, 32));
    AnswerHead(Answer(CommandCode::Verify, 0));
    AnswerHead(Answer(CommandCode::Verify, 32));
    EXPECT_EQ(display.status, "Идет верификация по адресу 20h");
    ReadEmptyListing();
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_EQ(display.status, "Операция успешно завершена.");
    ASSERT_FALSE(display.outcomes.empty());
    EXPECT_EQ(display.outcomes.back().kind, Outcome::Kind::Done);
}

// Only the answer to the last verify chunk of the image a write queued earns the text: a
// stray verify answer during anything else (an upload here) must not arm it.
TEST_F(ProgrammingReports, AStrayVerifyAnswerEarnsNoSuccessText) {
    SetFreeSpace(1000);
    // 40 bytes need two data chunks, so one CreateFile and two WriteFileData answers carry the
    // upload through to its listing.
    ASSERT_TRUE(session.store.QueueUpload("a.ypl", Frame(40, 1)).Queued());
    AnswerHead(MakeFrame(CommandCode::CreateFile));
    // A WriteFileData command is the head at this point, so the Verify answer completes nothing
    // and both data answers are still needed.
    AnswerHead(Answer(CommandCode::Verify, 0x20));
    AnswerHead(MakeFrame(CommandCode::WriteFileData));
    AnswerHead(MakeFrame(CommandCode::WriteFileData));
    AnswerHead(MakeFrame(CommandCode::Directory, {1}));
    // Entry 0, type 1, size 40 (low byte first), then a name of five bytes.
    AnswerHead(MakeFrame(CommandCode::DirectoryEntry, {0, 0, 1, 0, 40, 0, 5, 'a', '.', 'y', 'p', 'l'}));
    AnswerHead(MakeFrame(CommandCode::FreeSpace, {0x10, 0x00}));
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_EQ(display.status, "Операция успешно завершена.");
    ASSERT_FALSE(display.outcomes.empty());
    EXPECT_EQ(display.outcomes.back().kind, Outcome::Kind::Done);
}

TEST_F(ProgrammingReports, AWriteCutOffBeforeItsListingEndsEndsWithTheCause) {
    Open();
    QueueChunk(CommandCode::Verify, 0x20);
    session.store.RequestDirectory();
    // This completes the chunk but leaves the Directory request queued, so the operation is still
    // running when the watchdog expires.
    AnswerHead(Answer(CommandCode::Verify, 0x20));
    session.link.OnWatchdogExpired();
    EXPECT_EQ(display.status, "Нет связи с устройством!");
    // A fresh listing after the loss must end with the ordinary text: nothing of the interrupted
    // write may carry over into it.
    Open();
    session.store.RequestDirectory();
    ReadEmptyListing();
    EXPECT_EQ(display.status, "Операция успешно завершена.");
}

TEST_F(ProgrammingReports, AnswerForAnotherLowByteIsReportedAndLeavesTheHead) {
    Open();
    QueueChunk(CommandCode::Program, 0x0020);
    // 40h against the queued 20h: the low bytes differ, so the chunk is kept while the status
    // already shows the answer's address.
    AnswerHead(Answer(CommandCode::Program, 0x0040));
    EXPECT_EQ(display.status, "Идет программирование по адресу 40h");
    EXPECT_EQ(session.link.Queue().size(), 1u);
    // The head is still queued, so the next ready frame sends it once more. Byte 6 of that frame
    // is the low byte of the chunk's address.
    Feed(ReadyFrame());
    ASSERT_FALSE(port.sent.empty());
    EXPECT_EQ(port.sent.back()[6], 0x20);  // the same chunk goes out again
}

TEST_F(ProgrammingReports, AnswerForAnAddress256ApartCompletesTheHead) {
    Open();
    QueueChunk(CommandCode::Program, 0x0120);
    session.store.RequestDirectory();
    // 0x0120 and 0x0220 share the low byte 20h, the only part compared, so the chunk is completed
    // and the Directory remains. The status shows 220h, as answered.
    AnswerHead(Answer(CommandCode::Program, 0x0220));
    EXPECT_EQ(session.link.Queue().size(), 1u);
    EXPECT_EQ(display.status, "Идет программирование по адресу 220h");
}

TEST_F(ProgrammingReports, VerificationErrorOnTheFirstChunkDropsEverything) {
    session.firmware.QueueImage(Frame(100, 0x42));
    // 100 bytes make four chunks, at 0h, 20h, 40h and 60h. All four must be answered before the
    // first Verify becomes the head.
    for (int i = 0; i < 4; ++i) AnswerHead(Answer(CommandCode::Program, static_cast<std::uint16_t>(i * 32)));
    AnswerHead(Answer(CommandCode::Verify, 0, 0x01));
    EXPECT_EQ(display.status, "Ошибка верификации по адресу 0h!");
    // The error takes away the remaining Verify commands and the closing Directory too, resets the
    // counter and progress, closes the port and stops the watchdog.
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_EQ(display.counter, "0");
    EXPECT_EQ(display.progressPosition, 0u);
    EXPECT_FALSE(port.open);
    EXPECT_FALSE(watchdog.enabled);
    // Nothing later replaces the error: a late chunk neither restarts nor reports a loss.
    Feed(ReadyFrame());
    EXPECT_EQ(display.status, "Ошибка верификации по адресу 0h!");
}

TEST_F(ProgrammingReports, ProgramAnswerNeverAbortsWhateverItsThirdByte) {
    Open();
    QueueChunk(CommandCode::Program, 0);
    session.store.RequestDirectory();
    // In a verify answer the third byte is an error; here 0xFF is ignored, the chunk completes as
    // usual and the Directory stays queued.
    AnswerHead(Answer(CommandCode::Program, 0, 0xFF));
    EXPECT_EQ(session.link.Queue().size(), 1u);
    EXPECT_TRUE(port.open);
}

TEST_F(ProgrammingReports, EepromAnswersNeverDropTheHeadButTheirErrorAborts) {
    Open();
    QueueChunk(CommandCode::Program, 0);
    // The address equals that of the queued chunk, but the code is not Program, so the head stays.
    AnswerHead(Answer(CommandCode::EepromVerify, 0, 0));
    EXPECT_EQ(session.link.Queue().size(), 1u);
    EXPECT_EQ(display.status, "Идет верификация EEPROM по адресу 0h");
    // Error 2 empties the queue although the command in it was a Program, not an EEPROM one.
    AnswerHead(Answer(CommandCode::EepromVerify, 0x80, 2));
    EXPECT_EQ(display.status, "Ошибка верификации EEPROM по адресу 80h!");
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_FALSE(port.open);
}

TEST_F(ProgrammingReports, ErrorInAnAnswerMatchingNothingStillAborts) {
    Open();
    session.store.RequestDirectory();
    // The head is a Directory request, which this answer cannot complete. The error byte is acted
    // on regardless of a match.
    AnswerHead(Answer(CommandCode::Verify, 0x60, 9));
    EXPECT_EQ(display.status, "Ошибка верификации по адресу 60h!");
    EXPECT_TRUE(session.link.Queue().empty());
}

// Cut part-way, a write says which pass it was in, where, and what the console holds.
TEST_F(ProgrammingReports, ACutWriteNamesItsStageAndAddress) {
    struct Case {
        const char* name;
        int programmed;  // program chunks answered
        int verified;    // verify chunks answered
        CutWrite::Stage stage;
        std::uint16_t address;
        std::size_t bytesDone;
        const char* text;
    };
    // The address is that of the first unanswered chunk in the current pass. Two Program answers
    // give 40h and 64 bytes; four give 100 bytes, not 128, since the padding is not counted, and
    // one Verify answer then moves the address to 20h.
    const Case cases[] = {
        {"before the first answer", 0, 0, CutWrite::Stage::Programming, 0, 0,
         "Нет связи с устройством! В пульте неполная программа (программирование, адрес 0h, записано 0 из 100 байт): "
         "запишите ее заново перед перезапуском пульта."},
        {"programming", 2, 0, CutWrite::Stage::Programming, 0x40, 64,
         "Нет связи с устройством! В пульте неполная программа (программирование, адрес 40h, записано 64 из 100 "
         "байт): запишите ее заново перед перезапуском пульта."},
        {"verifying", 4, 1, CutWrite::Stage::Verifying, 0x20, 100,
         "Нет связи с устройством! Программа записана, но не проверена (верификация, адрес 20h): запишите ее заново "
         "перед перезапуском пульта."},
    };
    for (const Case& c : cases) {
        // Leaves only this case's line loss for the size check below.
        display.outcomes.clear();
        session.link.AbortQueue();
        ASSERT_TRUE(session.firmware.QueueImage(Frame(100, 0x42)).Queued());
        for (int i = 0; i < c.programmed; ++i) AnswerHead(Answer(CommandCode::Program, static_cast<std::uint16_t>(i * 32)));
        for (int i = 0; i < c.verified; ++i) AnswerHead(Answer(CommandCode::Verify, static_cast<std::uint16_t>(i * 32)));
        session.link.OnLineLost();
        ASSERT_EQ(display.outcomes.size(), 1u) << c.name;
        const Outcome& o = display.outcomes[0];
        EXPECT_EQ(o.kind, Outcome::Kind::LineLost) << c.name;
        EXPECT_EQ(o.cut.what, CutWrite::What::Image) << c.name;
        EXPECT_EQ(o.cut.stage, c.stage) << c.name;
        EXPECT_EQ(o.cut.address, c.address) << c.name;
        EXPECT_EQ(o.cut.bytesDone, c.bytesDone) << c.name;
        EXPECT_EQ(display.status, c.text) << c.name;
    }
    // Through both passes, with only the listing left, the write cuts nothing.
    session.link.AbortQueue();
    // 32 bytes are one chunk per pass, so two answers leave nothing but the Directory.
    ASSERT_TRUE(session.firmware.QueueImage(Frame(32, 0x42)).Queued());
    AnswerHead(Answer(CommandCode::Program, 0));
    AnswerHead(Answer(CommandCode::Verify, 0));
    EXPECT_FALSE(session.link.DescribeRunning().Cut());
}

}  // namespace
}  // namespace brimsel::testing
