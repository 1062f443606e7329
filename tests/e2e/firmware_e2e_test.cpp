#include "e2e_fixture.h"

namespace brimsel::testing {
namespace {

using Firmware = EndToEnd;

TEST_F(Firmware, FullImageIsProgrammedVerifiedAndTheListReadAgain) {
    auto o = Options();
    o.samples = true;
    StartDevice(o);
    const auto image = Pattern(65535, 9);
    dialogs.chosenFile = WriteFile("main.fwb", image);
    WriteImage(dialogs, session.firmware);
    EXPECT_EQ(display.counter, "4097");
    ASSERT_TRUE(Settled(120000));
    // The listing behind the image ends the write, as it ends every operation.
    EXPECT_EQ(display.status, "Операция успешно завершена.");
    const auto programmed = sim->Image();
    ASSERT_GE(programmed.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), programmed.begin()));
    // The verification pass went all the way to the last chunk before the listing.
    bool sawLastVerify = false;
    for (const auto& s : display.statusHistory) sawLastVerify |= s == "Идет верификация по адресу FFE0h";
    EXPECT_TRUE(sawLastVerify);
    EXPECT_EQ(Rows(), ExpectedRows(sim->Files(), sim->FreeSpace()));
}

TEST_F(Firmware, VerificationErrorStopsThereAndTheTextStays) {
    auto o = Options();
    o.verifyErrorAddresses = {0x0140};
    StartDevice(o);
    dialogs.chosenFile = WriteFile("main.fwb", Pattern(2000, 3));
    WriteImage(dialogs, session.firmware);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(display.status, "Ошибка верификации по адресу 140h!");
    EXPECT_EQ(display.counter, "0");
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_FALSE(timer.Enabled());
    // The directory was not read again: no listing answer arrived after the error.
    EXPECT_EQ(table.changes, 0);
}

// Uploads queued behind a write that failed verification never began: the ending names them.
TEST_F(Firmware, UploadsQueuedBehindAFailedVerificationAreNamed) {
    auto o = Options();
    o.verifyErrorAddresses = {0x0140};
    StartDevice(o);
    session.store.ShowFreeSpace(FreeSpaceAnswer{60000});  // room, as a listing would report
    dialogs.chosenFile = WriteFile("main.fwb", Pattern(2000, 3));
    WriteImage(dialogs, session.firmware);
    const std::string first = WriteFile("a.vmd", Pattern(100, 4));
    const std::string second = WriteFile("bc.vmd", Pattern(100, 5));
    for (const std::string& file : {first, second}) {
        dialogs.chosenFile = file;
        AddFile(dialogs, session.store);
    }
    ASSERT_TRUE(Settled());
    ASSERT_FALSE(display.outcomes.empty());
    const Outcome& outcome = display.outcomes.back();
    EXPECT_EQ(outcome.kind, Outcome::Kind::VerifyError);
    EXPECT_EQ(outcome.notStarted, (std::vector<std::string>{first, second}));
    EXPECT_EQ(display.status, "Ошибка верификации по адресу 140h! Файлы \"" + first + "\" и \"" + second +
                                  "\" не записаны.");
    EXPECT_TRUE(sim->Files().empty());
}

}  // namespace
}  // namespace brimsel::testing
