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
    EXPECT_EQ(display.status, "Программирование успешно завершено");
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

}  // namespace
}  // namespace brimsel::testing
