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

// Rows deleted one behind the other before the device has answered, on a device that
// fills a deleted file's place with its last file: each deletion reaches the file pointed
// at, wherever the one before moved it, and the ending says the numbers changed.
TEST_F(Repeats, DeletionsOneBehindAnotherReachTheFilesPointedAtOnADeviceThatFillsTheGap) {
    auto o = Options();
    o.samples = true;
    o.fillDeletedPlace = true;
    StartDevice(o);
    Refresh();
    ASSERT_TRUE(Settled());
    auto files = sim->Files();
    ASSERT_GE(files.size(), 4u);
    display.outcomes.clear();
    // The first and the third file, as the table shows them.
    const DirectoryEntry first = session.store.Listing().entries.at(0);
    const DirectoryEntry third = session.store.Listing().entries.at(2);
    ASSERT_TRUE(session.store.DeleteFile(first).Queued());
    ASSERT_TRUE(session.store.DeleteFile(third).Queued());
    ASSERT_TRUE(Settled());
    std::vector<std::vector<std::uint8_t>> left;
    for (const sim::SimFile& file : sim->Files()) left.push_back(file.name);
    for (const sim::SimFile& file : files) {
        const bool pointedAt = std::string(file.name.begin(), file.name.end()) == first.name ||
                               std::string(file.name.begin(), file.name.end()) == third.name;
        EXPECT_EQ(std::count(left.begin(), left.end(), file.name), pointedAt ? 0 : 1)
            << std::string(file.name.begin(), file.name.end());
    }
    EXPECT_EQ(left.size(), files.size() - 2);
    ASSERT_EQ(display.outcomes.size(), 1u);
    EXPECT_EQ(display.outcomes.back().kind, Outcome::Kind::Done) << display.status;
    EXPECT_TRUE(display.outcomes.back().renumbered);
    EXPECT_EQ(Rows(), ExpectedRows(sim->Files(), sim->FreeSpace()));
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

// A device that answers a command twice: the second answer must not complete the command
// behind it, which has not gone out. An upload stored with a chunk skipped would be left
// with erased bytes in it and reported as stored.
TEST_F(Repeats, AnUploadToADeviceThatAnswersTwiceIsStoredByteForByte) {
    for (const std::uint32_t every : {5u, 50u}) {
        SCOPED_TRACE(every);
        auto o = Options();
        o.samples = true;
        o.repeatEvery = every;
        StartDevice(o);
        Refresh();  // a device of its own: its listing first, as at start-up
        ASSERT_TRUE(Settled());
        display.outcomes.clear();
        const auto before = sim->Files();
        const auto content = Pattern(3000, every);
        dialogs.chosenFile = WriteFile("twice" + std::to_string(every) + ".vmd", content);
        AddFile(dialogs, session.store);
        ASSERT_TRUE(Settled());
        EXPECT_EQ(display.status, "Операция успешно завершена.");
        const auto after = sim->Files();
        ASSERT_EQ(after.size(), before.size() + 1);
        EXPECT_EQ(after.back().data, content);
    }
}

// The name a message shows for a file the device holds: without its padding space.
std::string Shown(const sim::SimFile& file) {
    std::string name = Cp1251ToUtf8(file.name.data(), file.name.size());
    if (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// A lost answer to a change, the change sent again to a device that executes every command
// it receives: the listing that follows says what the device now holds.
TEST_F(Repeats, AChangeDoneTwiceAfterALostAnswerIsReportedAsTheDeviceHoldsIt) {
    auto o = Options();
    o.samples = true;
    o.executeRepeats = true;
    o.dropEvery = 8;  // the listing takes seven answers; the change's is the eighth
    StartDevice(o);
    Refresh();
    ASSERT_TRUE(Settled());
    const auto before = sim->Files();
    ASSERT_EQ(before.size(), 5u);

    session.store.DeleteListed(1);
    ASSERT_TRUE(Settled());
    ASSERT_FALSE(display.outcomes.empty());
    const Outcome deleted = display.outcomes.back();
    EXPECT_EQ(deleted.kind, Outcome::Kind::ListingMismatch) << display.status;
    EXPECT_EQ(deleted.listing.deleted, (std::vector<std::string>{Shown(before[1]), Shown(before[2])}));
    EXPECT_EQ(sim->Files().size(), 3u);
    EXPECT_EQ(display.status, "Список файлов устройства не совпадает с ожидаемым! Устройство удалило больше файлов, "
                              "чем указано: удалены \"" + Shown(before[1]) + "\" и \"" + Shown(before[2]) + "\".");

    // A create whose answer is lost: made twice.
    StartDevice(o);
    Refresh();
    ASSERT_TRUE(Settled());
    dialogs.chosenFile = WriteFile("copy.vmd", Pattern(100));
    AddFile(dialogs, session.store);
    ASSERT_TRUE(Settled());
    const auto held = sim->Files();
    ASSERT_EQ(held.size(), 7u);
    ASSERT_FALSE(display.outcomes.empty());
    const Outcome copied = display.outcomes.back();
    EXPECT_EQ(copied.kind, Outcome::Kind::ListingMismatch) << display.status;
    ASSERT_EQ(copied.listing.copies.size(), 1u);
    EXPECT_EQ(copied.listing.copies[0].name, *dialogs.chosenFile);
    EXPECT_EQ(copied.listing.copies[0].numbers, (std::vector<int>{6, 7}));
    EXPECT_EQ(display.status, "Список файлов устройства не совпадает с ожидаемым! Файл \"" + *dialogs.chosenFile +
                                  "\" записан в устройстве дважды: № 6 и № 7.");
}

// An edited plan of the same size uploaded again to a device that stores nothing (its
// directory full): the old file of that name and size must not pass for the new one.
TEST_F(Repeats, AReUploadThatTheDeviceDidNotStoreIsNotTakenForTheOldFile) {
    auto o = Options();
    o.storeDir = (std::filesystem::temp_directory_path() /
                  ("brimsel-e2e-store-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(o.storeDir);
    std::filesystem::create_directories(o.storeDir);
    StartDevice(o);
    dialogs.chosenFile = WriteFile("plan.ypl", Pattern(200, 1));
    AddFile(dialogs, session.store);
    ASSERT_TRUE(Settled());
    ASSERT_EQ(display.status, "Операция успешно завершена.");

    o.createStoresNothing = true;
    StartDevice(o);
    Refresh();
    ASSERT_TRUE(Settled());
    WriteFile("plan.ypl", Pattern(200, 2));  // edited, the same size
    AddFile(dialogs, session.store);
    ASSERT_TRUE(Settled());
    ASSERT_FALSE(display.outcomes.empty());
    EXPECT_EQ(display.outcomes.back().kind, Outcome::Kind::NotStored);
    EXPECT_EQ(display.status, "Файл \"" + *dialogs.chosenFile + "\" не сохранен в устройстве!");
    ASSERT_EQ(sim->Files().size(), 1u);
    EXPECT_EQ(sim->Files()[0].data, Pattern(200, 1));
    sim->Stop();
    std::filesystem::remove_all(o.storeDir);
}

}  // namespace
}  // namespace brimsel::testing
