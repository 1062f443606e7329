// What a write has done, as the core tells it while it runs: the stage, the bytes the
// device acknowledged, the rate from the times the answers came, and a cut told from the
// very same count.
#include "session_fixture.h"

namespace brimsel::testing {
namespace {

class TransferProgress : public SessionFixture {
protected:
    static Frame ChunkAnswer(CommandCode code, std::uint16_t address) {
        return MakeFrame(code, {static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8), 0});
    }
    Transfer Now() const { return session.link.CurrentTransfer(); }
};

TEST_F(TransferProgress, AnUploadCountsItsDataAsTheDeviceTakesIt) {
    SetFreeSpace(1000);
    ASSERT_TRUE(session.store.QueueUpload("a.ypl", Frame(100, 1)).Queued());
    EXPECT_EQ(Now().stage, Transfer::Stage::Creating);
    EXPECT_EQ(Now().name, "a.ypl");
    EXPECT_EQ(Now().total, 100u);
    AnswerHead(MakeFrame(CommandCode::CreateFile));
    // Each chunk answered two seconds after the one before: 16 bytes a second.
    const std::size_t expected[] = {0, 32, 64, 96};
    for (std::size_t done : expected) {
        const DeviceSession::Progress p = session.TransferProgress();
        SCOPED_TRACE(done);
        EXPECT_EQ(p.transfer.stage, Transfer::Stage::Data);
        EXPECT_EQ(p.transfer.done, done);
        EXPECT_EQ(p.transfer.WriteDone(), done);
        EXPECT_EQ(p.transfer.WriteTotal(), 100u);
        if (done >= 64) {
            ASSERT_TRUE(p.bytesPerSecond);
            EXPECT_DOUBLE_EQ(*p.bytesPerSecond, 16.0);
            ASSERT_TRUE(p.secondsLeft);
            EXPECT_DOUBLE_EQ(*p.secondsLeft, (100.0 - done) / 16.0);
        }
        // Asking again, later, changes nothing: the times are the answers'.
        EXPECT_EQ(session.TransferProgress().bytesPerSecond, p.bytesPerSecond);
        AnswerHead(MakeFrame(CommandCode::WriteFileData));
    }
    // The upload is through; its listing follows.
    EXPECT_EQ(Now().stage, Transfer::Stage::Listing);
    EXPECT_FALSE(session.TransferProgress().bytesPerSecond);
    AnswerHead(MakeFrame(CommandCode::Directory, {2}));
    EXPECT_EQ(Now().total, 2u);
    EXPECT_EQ(Now().done, 0u);
    AnswerHead(MakeFrame(CommandCode::DirectoryEntry, {0, 0xEE, 0, 0, 100, 0, 5, 'A', '.', 'Y', 'P', 'L'}));
    EXPECT_EQ(Now().done, 1u);
}

TEST_F(TransferProgress, AnImageCountsBothPassesAndItsCutIsToldFromTheSameCount) {
    SetFreeSpace(1000);
    ASSERT_TRUE(session.firmware.QueueImage(Frame(64, 0x42)).Queued());
    struct Step {
        CommandCode code;
        std::uint16_t address;
        Transfer::Stage stage;
        std::size_t writeDone;
    };
    const Step steps[] = {
        {CommandCode::Program, 0x00, Transfer::Stage::Programming, 0},
        {CommandCode::Program, 0x20, Transfer::Stage::Programming, 32},
        {CommandCode::Verify, 0x00, Transfer::Stage::Verifying, 64},
        {CommandCode::Verify, 0x20, Transfer::Stage::Verifying, 96},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.writeDone);
        const Transfer t = Now();
        EXPECT_EQ(t.stage, step.stage);
        EXPECT_EQ(t.address, step.address);
        EXPECT_EQ(t.WriteDone(), step.writeDone);
        EXPECT_EQ(t.WriteTotal(), 128u);
        EXPECT_TRUE(t.name.empty());
        const CutWrite cut = session.link.DescribeRunning();
        EXPECT_EQ(cut.what, CutWrite::What::Image);
        EXPECT_EQ(cut.address, t.address);
        EXPECT_EQ(cut.stage == CutWrite::Stage::Verifying, t.stage == Transfer::Stage::Verifying);
        // A cut while verifying leaves the whole image programmed.
        EXPECT_EQ(cut.bytesDone, t.stage == Transfer::Stage::Verifying ? 64u : t.done);
        session.TransferProgress();
        AnswerHead(ChunkAnswer(step.code, step.address));
    }
    EXPECT_EQ(Now().stage, Transfer::Stage::Listing);
}

TEST_F(TransferProgress, NothingIsWrittenWhileDeletingOrIdle) {
    EXPECT_EQ(Now().stage, Transfer::Stage::None);
    SetFreeSpace(1000);
    ASSERT_TRUE(session.store.QueueEraseAll().Queued());
    EXPECT_EQ(Now().stage, Transfer::Stage::None);
    EXPECT_FALSE(Now().Writing());
    EXPECT_FALSE(session.TransferProgress().bytesPerSecond);
}

// A second file starts its rate afresh: the first one's pace says nothing of it.
TEST_F(TransferProgress, EachFileHasARateOfItsOwn) {
    SetFreeSpace(1000);
    ASSERT_TRUE(session.store.QueueUpload("a.ypl", Frame(96, 1)).Queued());
    ASSERT_TRUE(session.store.QueueUpload("b.ypl", Frame(64, 2)).Queued());
    AnswerHead(MakeFrame(CommandCode::CreateFile));
    for (int i = 0; i < 2; ++i) {
        session.TransferProgress();
        AnswerHead(MakeFrame(CommandCode::WriteFileData));
    }
    ASSERT_EQ(Now().name, "a.ypl");
    ASSERT_TRUE(session.TransferProgress().bytesPerSecond);
    // Its last chunk answered, the second file's create is the head.
    AnswerHead(MakeFrame(CommandCode::WriteFileData));
    const DeviceSession::Progress p = session.TransferProgress();
    ASSERT_EQ(p.transfer.stage, Transfer::Stage::Creating);
    EXPECT_EQ(p.transfer.name, "b.ypl");
    EXPECT_FALSE(p.bytesPerSecond);
}

}  // namespace
}  // namespace brimsel::testing
