#include "e2e_fixture.h"

namespace brimsel::testing {
namespace {

using Listing = EndToEnd;

TEST_F(Listing, StartUpListsEveryFileAndTheFreeMemoryThenCloses) {
    auto o = Options();
    o.samples = true;
    StartDevice(o);
    Refresh();
    EXPECT_EQ(display.statusHistory.front(), "Порт открыт");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(display.status, "Операция успешно завершена.");
    EXPECT_EQ(display.counter, "0");
    EXPECT_EQ(display.progressPosition, 0u);
    EXPECT_FALSE(timer.Enabled());
    const auto files = sim->Files();
    ASSERT_GE(files.size(), 5u);
    EXPECT_EQ(Rows(), ExpectedRows(files, sim->FreeSpace()));
    EXPECT_EQ(session.store.FreeSpace(), sim->FreeSpace());
    // The Cyrillic sample arrives as the Cyrillic text it is.
    bool cyrillic = false;
    for (const auto& row : Rows()) cyrillic |= row[1].find("Перекресток") != std::string::npos;
    EXPECT_TRUE(cyrillic);
}

TEST_F(Listing, RefreshListsAgainAfterTheDeviceChanged) {
    auto o = Options();
    o.samples = true;
    StartDevice(o);
    Refresh();
    ASSERT_TRUE(Settled());
    sim->WithDevice([](sim::SimDevice& d) { d.EraseFiles(); });
    Refresh();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Rows(), ExpectedRows({}, 65535));
}

// Silence and a hang-up in the middle of a listing are fault drills
// (DeadLine, fault_drills_e2e_test.cpp).

TEST_F(Listing, AListingAskedWhileThePortFailsIsReadAtTheNextOpening) {
    portName = "/nonexistent/tty";
    Refresh();
    EXPECT_EQ(display.status, "Невозможно открыть порт!");
    EXPECT_EQ(display.counter, "1");
    auto o = Options();
    o.samples = true;
    StartDevice(o);
    Refresh();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Rows(), ExpectedRows(sim->Files(), sim->FreeSpace()));
    // Both listings: one directory request, one per entry, one for the free memory.
    EXPECT_EQ(sim->CommandsReceived(), 2 * (sim->Files().size() + 2));
}

}  // namespace
}  // namespace brimsel::testing
