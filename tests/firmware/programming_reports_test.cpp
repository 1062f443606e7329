#include "session_fixture.h"

namespace brimsel::testing {
namespace {

class ProgrammingReports : public SessionFixture {
protected:
    void QueueChunk(std::uint8_t code, std::uint16_t address) {
        ProgramChunk chunk;
        chunk.address[0] = static_cast<std::uint8_t>(address);
        chunk.address[1] = static_cast<std::uint8_t>(address >> 8);
        ASSERT_TRUE(session.link.QueueCommand(code, reinterpret_cast<const std::uint8_t*>(&chunk), 36));
    }
    static Frame Answer(std::uint8_t code, std::uint16_t address, std::uint8_t error = 0) {
        return MakeFrame(code, {static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8), error});
    }
    // The device answers a listing with no files and 16 bytes free.
    void ReadEmptyListing() {
        Feed(MakeFrame(cmdDirectory, {0}));
        Feed(MakeFrame(cmdFreeSpace, {0x10, 0x00}));
    }
};

TEST_F(ProgrammingReports, TextsForEachCodeWithAndWithoutCommandsLeft) {
    struct Case { std::uint8_t code; std::uint16_t address; bool more; const char* text; };
    const std::vector<Case> cases = {
        {cmdProgram, 0x01A0, true, "Идет программирование по адресу 1A0h"},
        {cmdProgram, 0xFFE0, false, "Идет программирование по адресу FFE0h"},
        {cmdVerify, 0x0000, true, "Идет верификация по адресу 0h"},
        {cmdVerify, 0x0020, false, "Программирование успешно завершено"},
        {cmdEepromProgram, 0x0040, true, "Идет программирование EEPROM по адресу 40h"},
        {cmdEepromProgram, 0x0040, false, "Идет программирование EEPROM по адресу 40h"},
        {cmdEepromVerify, 0x1234, true, "Идет верификация EEPROM по адресу 1234h"},
        {cmdEepromVerify, 0x1234, false, "Программирование EEPROM успешно завершено"},
    };
    for (const auto& c : cases) {
        session.link.AbortQueue();
        Open();
        if (c.code == cmdProgram || c.code == cmdVerify) QueueChunk(c.code, c.address);
        if (c.more) session.store.RequestDirectory();
        Feed(Answer(c.code, c.address));
        EXPECT_EQ(display.status, c.text) << int(c.code) << " more=" << c.more;
        EXPECT_EQ(session.link.Queue().size(), c.more ? 1u : 0u);
    }
}

TEST_F(ProgrammingReports, LastAnswerReplacesTheDoneText) {
    Open();
    QueueChunk(cmdVerify, 0x40);
    Feed(Answer(cmdVerify, 0x40));
    ASSERT_GE(display.statusHistory.size(), 2u);
    EXPECT_EQ(display.statusHistory[display.statusHistory.size() - 2], "Операция успешно завершена.");
    EXPECT_EQ(display.status, "Программирование успешно завершено");
    EXPECT_FALSE(port.open);
}

TEST_F(ProgrammingReports, AWriteEndsWithItsOwnTextOnceItsListingIsRead) {
    Open();
    QueueChunk(cmdVerify, 0x20);
    session.store.RequestDirectory();
    Feed(Answer(cmdVerify, 0x20));
    EXPECT_EQ(display.status, "Идет верификация по адресу 20h");
    ReadEmptyListing();
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_EQ(display.status, "Программирование успешно завершено");

    // The text belongs to that write alone: the next listing ends as usual.
    Open();
    session.store.RequestDirectory();
    ReadEmptyListing();
    EXPECT_EQ(display.status, "Операция успешно завершена.");
}

TEST_F(ProgrammingReports, AWriteCutOffBeforeItsListingEndsEndsWithTheCause) {
    Open();
    QueueChunk(cmdVerify, 0x20);
    session.store.RequestDirectory();
    Feed(Answer(cmdVerify, 0x20));
    session.link.OnWatchdogExpired();
    EXPECT_EQ(display.status, "Нет связи с устройством!");
    Open();
    session.store.RequestDirectory();
    ReadEmptyListing();
    EXPECT_EQ(display.status, "Операция успешно завершена.");
}

TEST_F(ProgrammingReports, AnswerForAnotherLowByteIsReportedAndLeavesTheHead) {
    Open();
    QueueChunk(cmdProgram, 0x0020);
    Feed(Answer(cmdProgram, 0x0040));
    EXPECT_EQ(display.status, "Идет программирование по адресу 40h");
    EXPECT_EQ(session.link.Queue().size(), 1u);
    Feed(ReadyFrame());
    ASSERT_FALSE(port.sent.empty());
    EXPECT_EQ(port.sent.back()[6], 0x20);  // the same chunk goes out again
}

TEST_F(ProgrammingReports, AnswerForAnAddress256ApartCompletesTheHead) {
    Open();
    QueueChunk(cmdProgram, 0x0120);
    session.store.RequestDirectory();
    Feed(Answer(cmdProgram, 0x0220));
    EXPECT_EQ(session.link.Queue().size(), 1u);
    EXPECT_EQ(display.status, "Идет программирование по адресу 220h");
}

TEST_F(ProgrammingReports, VerificationErrorOnTheFirstChunkDropsEverything) {
    session.firmware.QueueImage(Frame(100, 0x42));
    for (int i = 0; i < 4; ++i) Feed(Answer(cmdProgram, static_cast<std::uint16_t>(i * 32)));
    Feed(Answer(cmdVerify, 0, 0x01));
    EXPECT_EQ(display.status, "Ошибка верификации по адресу 0h!");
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
    QueueChunk(cmdProgram, 0);
    session.store.RequestDirectory();
    Feed(Answer(cmdProgram, 0, 0xFF));
    EXPECT_EQ(session.link.Queue().size(), 1u);
    EXPECT_TRUE(port.open);
}

TEST_F(ProgrammingReports, EepromAnswersNeverDropTheHeadButTheirErrorAborts) {
    Open();
    QueueChunk(cmdProgram, 0);
    Feed(Answer(cmdEepromVerify, 0, 0));
    EXPECT_EQ(session.link.Queue().size(), 1u);
    EXPECT_EQ(display.status, "Идет верификация EEPROM по адресу 0h");
    Feed(Answer(cmdEepromVerify, 0x80, 2));
    EXPECT_EQ(display.status, "Ошибка верификации EEPROM по адресу 80h!");
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_FALSE(port.open);
}

TEST_F(ProgrammingReports, ErrorInAnAnswerMatchingNothingStillAborts) {
    Open();
    session.store.RequestDirectory();
    Feed(Answer(cmdVerify, 0x60, 9));
    EXPECT_EQ(display.status, "Ошибка верификации по адресу 60h!");
    EXPECT_TRUE(session.link.Queue().empty());
}

}  // namespace
}  // namespace brimsel::testing
