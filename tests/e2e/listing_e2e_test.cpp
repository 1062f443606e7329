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

TEST_F(Listing, SilenceEndsWithNoConnectionAndAnEmptyQueue) {
    auto o = Options();
    o.samples = true;
    o.silenceAfter = 2;
    StartDevice(o);
    timer.SetInterval(300);
    Refresh();
    ASSERT_TRUE(Until([this] { return display.status == "Нет связи с устройством!"; }));
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_EQ(display.counter, "0");
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_FALSE(timer.Enabled());
}

TEST_F(Listing, HangUpInTheMiddleEndsByTheWatchdogWithoutACrash) {
    auto o = Options();
    o.samples = true;
    o.hangupAfter = 3;
    StartDevice(o);
    timer.SetInterval(300);
    Refresh();
    ASSERT_TRUE(Until([this] { return display.status == "Нет связи с устройством!"; }));
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_FALSE(serial.IsOpen());
    // The table keeps the rows that arrived before the line went dead.
    EXPECT_EQ(table.Cell(0, 1), "1");
}

TEST_F(Listing, UnopenablePortQueuesNothingAndTheNextOpeningListsOnce) {
    portName = "/nonexistent/tty";
    Refresh();
    EXPECT_EQ(display.status, "Невозможно открыть порт!");
    EXPECT_EQ(display.counter, "0");
    auto o = Options();
    o.samples = true;
    StartDevice(o);
    Refresh();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Rows(), ExpectedRows(sim->Files(), sim->FreeSpace()));
    // One directory request, one per entry, one for the free memory.
    EXPECT_EQ(sim->CommandsReceived(), sim->Files().size() + 2);
}

}  // namespace
}  // namespace brimsel::testing
