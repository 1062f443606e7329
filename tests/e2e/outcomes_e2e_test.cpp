// How operations end when something outside the program goes wrong: the port will not
// open, the line carries only garbage, the progress shown on the way.
#include "e2e_fixture.h"

namespace brimsel::testing {
namespace {

using Outcomes = EndToEnd;

// Each step runs against a port that cannot open, and then one refresh on the working port shows
// whether a dropped change was kept after all.
TEST_F(Outcomes, OperationsAskedWhileThePortFailsAreDroppedNotRunLater) {
    auto o = Options();
    o.samples = true;
    StartDevice(o);
    // Taken while nothing has been asked yet, this is the state the device must still have at the
    // end.
    const auto files = sim->Files();
    const std::string devicePort = portName;
    portName = "/nonexistent/ttyUSB0";

    struct Step {
        const char* name;
        std::function<void()> run;
    };
    // The refresh has to stay last: its listing remains queued and would spoil the empty-queue
    // check of a step after it. The delete gets a hand-made entry because no listing has been
    // read.
    const Step steps[] = {
        {"erase all", [this] { EraseAll(dialogs, session.store); }},
        {"delete one", [this] { session.store.DeleteFile(DirectoryEntry{0, true, "MODULE.VMD", 0x8000, 512, 0}); }},
        {"write the main program", [this] {
             dialogs.chosenFile = WriteFile("main.fwb", Pattern(3000));
             WriteImage(dialogs, session.firmware);
         }},
        {"add a file", [this] {
             dialogs.chosenFile = WriteFile("m.vmd", Pattern(300));
             AddFile(dialogs, session.store);
         }},
        {"refresh", [this] { Refresh(); }},
    };
    for (const Step& step : steps) {
        step.run();
        EXPECT_EQ(display.status, "Невозможно открыть порт!") << step.name;
        // Only the refresh, last, waits for the next opening: a listing changes nothing.
        const bool listing = std::string(step.name) == "refresh";
        EXPECT_EQ(session.link.Queue().size(), listing ? 1u : 0u) << step.name;
        EXPECT_EQ(display.counter, listing ? "1" : "0") << step.name;
    }

    // The technician fixes the port and merely refreshes: no change asked before runs now.
    portName = devicePort;
    Refresh();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(display.status, "Операция успешно завершена.");
    EXPECT_EQ(sim->Files(), files);
    EXPECT_EQ(Rows(), ExpectedRows(files, sim->FreeSpace()));
}

TEST_F(Outcomes, ARefusedOperationEndsWithItsRefusalAndLeavesNoPortOpen) {
    auto o = Options();
    o.capacity = 300;
    StartDevice(o);
    Refresh();
    ASSERT_TRUE(Settled());
    ASSERT_EQ(session.store.FreeSpace(), 300);
    // The two expected texts differ: the one for the image ends with an exclamation mark, the one
    // for the upload does not.
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* status;
    };
    const Case cases[] = {
        {"image of 64 KiB", [this] {
             // One byte more than 65535, the size the firmware test writes in full.
             dialogs.chosenFile = WriteFile("big.fwb", Pattern(65536));
             WriteImage(dialogs, session.firmware);
         }, "Файл слишком большой!"},
        {"upload bigger than the free memory", [this] {
             dialogs.chosenFile = WriteFile("big.vmd", Pattern(300));
             AddFile(dialogs, session.store);
         }, "Файл слишком большой"},
    };
    for (const Case& c : cases) {
        // The count runs on from the listing above, so only the difference across the call shows
        // that nothing was sent.
        const std::uint64_t before = sim->CommandsReceived();
        c.run();
        EXPECT_EQ(display.status, c.status) << c.name;
        EXPECT_FALSE(serial.IsOpen()) << c.name;
        EXPECT_TRUE(session.link.Queue().empty()) << c.name;
        EXPECT_EQ(sim->CommandsReceived(), before) << c.name;
    }
}

TEST_F(Outcomes, ALineThatCarriesOnlyGarbageEndsByTheWatchdog) {
    auto o = Options();
    o.wrongRate = true;
    StartDevice(o);
    // If any arriving byte restarted the watchdog, bytes 20 ms apart would keep a 300 ms timer
    // from ever expiring and this test would not end by it.
    timer.SetInterval(300);  // the device's bytes come every 20 ms, far more often
    Refresh();
    ASSERT_TRUE(Until([this] { return display.status == "Нет связи с устройством!"; }));
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_FALSE(serial.IsOpen());
    // Without this check a silent device would pass too, since silence also runs into the
    // watchdog.
    EXPECT_GT(sim->Stats().bytesSent, 0u);
}

TEST_F(Outcomes, TheProgressBarFollowsTheCounterThroughAWrite) {
    auto o = Options();
    StartDevice(o);
    dialogs.chosenFile = WriteFile("main.fwb", Pattern(4096));
    WriteImage(dialogs, session.firmware);
    // 257 fits 128 chunks of 32 bytes, each written and then verified, plus the listing behind
    // them.
    EXPECT_EQ(display.counter, "257");
    EXPECT_EQ(display.progressMax, 257u);
    // Mismatches are counted and checked once after the wait, so a lagging bar gives one failure
    // instead of one per poll.
    std::size_t mismatches = 0;
    std::size_t samples = 0;
    // The condition doubles as a sampler: every time it is evaluated it compares the bar with the
    // counter text, then reports whether the queue is empty and the port closed.
    ASSERT_TRUE(Until([&] {
        ++samples;
        if (std::to_string(display.progressPosition) != display.counter) ++mismatches;
        return session.link.Queue().empty() && !serial.IsOpen();
    }));
    EXPECT_EQ(mismatches, 0u) << "of " << samples;
    EXPECT_EQ(display.progressPosition, 0u);
}

}  // namespace
}  // namespace brimsel::testing
