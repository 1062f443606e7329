// Readies and answers that come twice: every command still goes out once, no file is
// deleted twice and no entry of a listing is lost.
#include "e2e_fixture.h"

namespace brimsel::testing {
namespace {

using Repeats = EndToEnd;

TEST_F(Repeats, DoubleReadiesSendEachCommandOnceAndDeleteOneFile) {
    auto o = Options();
    o.samples = true;
    o.doubleReady = true;
    o.executeRepeats = true;  // a repeated delete would take the next file too
    StartDevice(o);
    Refresh();
    ASSERT_TRUE(Settled());
    auto files = sim->Files();
    ASSERT_GE(files.size(), 3u);
    const std::uint64_t before = sim->CommandsReceived();

    session.store.DeleteListed(1);
    ASSERT_TRUE(Settled());
    files.erase(files.begin() + 1);
    EXPECT_EQ(sim->Files(), files);
    // delete, directory, one entry request per file left, free memory
    EXPECT_EQ(sim->CommandsReceived() - before, 2 + files.size() + 1);
    EXPECT_EQ(Rows(), ExpectedRows(files, sim->FreeSpace()));
}

TEST_F(Repeats, RepeatedEntryAnswersLeaveNoFileOutOfTheListing) {
    for (const std::uint32_t every : {1u, 2u, 3u}) {
        auto o = Options();
        o.samples = true;
        o.repeatEvery = every;
        StartDevice(o);
        Refresh();
        ASSERT_TRUE(Settled()) << every;
        EXPECT_EQ(display.status, "Операция успешно завершена.") << every;
        EXPECT_EQ(Rows(), ExpectedRows(sim->Files(), sim->FreeSpace())) << "every " << every;
    }
}

}  // namespace
}  // namespace brimsel::testing
