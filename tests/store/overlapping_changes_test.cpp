// Operations that overlap in the one queue: a second one started while the first runs is
// planned against the directory it will meet, and every listing shown is one snapshot of
// the device. The device here keeps a table of its own and answers what the queue sends
// from it, so each case is held against what the device then holds.
#include <functional>

#include "case_name.h"
#include "session_fixture.h"

namespace brimsel::testing {
namespace {

// A device with a table of files: a create appends one, a delete closes the gap (or, as
// some devices do, fills it with the last file), an erase empties it, and the listing is
// read from it as it is when each request comes.
class TableDevice {
public:
    struct File {
        std::string name;
        std::uint16_t size = 0;
        bool operator==(const File&) const = default;
    };
    std::vector<File> files;
    bool fillDeletedPlace = false;
    std::vector<CommandCode> carried;

    Frame Answer(const QueuedCommand& head) {
        carried.push_back(head.code);
        const std::uint8_t* p = head.payload;
        switch (head.code) {
            case CommandCode::Directory: return MakeFrame(head.code, {static_cast<std::uint8_t>(files.size())});
            case CommandCode::DirectoryEntry: {
                const std::uint8_t i = p[0];
                if (i >= files.size()) return MakeFrame(head.code, {i, 0, 1, 0, 0, 0, 0});
                Frame e = {i, 0, 1, 0, static_cast<std::uint8_t>(files[i].size),
                           static_cast<std::uint8_t>(files[i].size >> 8), static_cast<std::uint8_t>(files[i].name.size())};
                e.insert(e.end(), files[i].name.begin(), files[i].name.end());
                return MakeFrame(head.code, e);
            }
            case CommandCode::FreeSpace: return MakeFrame(head.code, {0x00, 0x10});
            case CommandCode::CreateFile: {
                const std::size_t m = p[4];
                files.push_back({std::string(p + 5, p + 5 + m), static_cast<std::uint16_t>(p[5 + m] | p[6 + m] << 8)});
                return MakeFrame(head.code);
            }
            case CommandCode::DeleteFile:
                if (p[0] < files.size()) {
                    if (fillDeletedPlace && p[0] + 1u < files.size()) {
                        files[p[0]] = files.back();
                        files.pop_back();
                    } else {
                        files.erase(files.begin() + p[0]);
                    }
                }
                return MakeFrame(head.code);
            case CommandCode::ClearAll: files.clear(); return MakeFrame(head.code);
            // A chunk programmed, or verified without a fault.
            case CommandCode::Program: return MakeFrame(head.code, {p[0], p[1]});
            case CommandCode::Verify: return MakeFrame(head.code, {p[0], p[1], 0});
            default: return MakeFrame(head.code);
        }
    }
    std::size_t Carried(CommandCode code) const { return std::size_t(std::count(carried.begin(), carried.end(), code)); }
};

class Overlapping : public SessionFixture {
protected:
    void SetUp() override {
        device.files = {{"prog.vmd ", 100}, {"cross.x0 ", 120}, {"plan.ypl ", 80}};
        Open();
        ASSERT_TRUE(session.store.QueueListing().Queued());
        Run();
        display.outcomes.clear();
    }
    // The device answers every command until the queue is empty; `at(n)` runs after its
    // nth answer, so a second operation can start at any moment of the first.
    void Run(const std::function<void(int)>& at = {}) {
        for (int n = 1; !session.link.Queue().empty() && n < 10000; ++n) {
            AnswerHead(device.Answer(session.link.Queue().head()));
            if (at) at(n);
        }
    }
    // The names the listing shows, as the device stores them.
    std::vector<std::string> Shown() const {
        std::vector<std::string> names;
        for (const DirectoryEntry& e : session.store.Listing().entries) names.push_back(e.name);
        return names;
    }
    std::vector<std::string> Held() const {
        std::vector<std::string> names;
        for (const TableDevice::File& f : device.files) names.push_back(f.name);
        return names;
    }
    DirectoryEntry ShownEntry(std::size_t row) const { return session.store.Listing().entries.at(row); }
    const Outcome& Ended() const { return display.outcomes.back(); }

    TableDevice device;
};

TEST_F(Overlapping, TheSameRowDeletedTwiceDeletesOneFileAndSaysSo) {
    const DirectoryEntry seen = ShownEntry(1);
    session.store.DeleteListed(1);
    const QueueOutcome second = session.store.DeleteFile(seen);
    EXPECT_FALSE(second.Queued());
    ASSERT_TRUE(second.noticed);
    EXPECT_EQ(second.noticed->kind, Notice::Kind::AlreadyDeleting);
    EXPECT_EQ(display.status, "Файл \"cross.x0\" уже удаляется.");
    Run();
    EXPECT_EQ(Held(), (std::vector<std::string>{"prog.vmd ", "plan.ypl "}));
    EXPECT_EQ(Shown(), Held());
    EXPECT_EQ(Ended().kind, Outcome::Kind::Done);
    EXPECT_EQ(device.Carried(CommandCode::DeleteFile), 1u);
}

// Rows of the listing shown, deleted one behind the other before the device has answered:
// each deletion goes out with its file's place in the directory it meets.
TEST_F(Overlapping, DeletionsQueuedOneBehindAnotherHitTheFilesPointedAt) {
    struct Case {
        const char* name;
        std::vector<int> rows;
        bool fillDeletedPlace;
        std::vector<std::string> left;
        bool renumbered;
    };
    const Case cases[] = {
        {"first then third", {0, 2}, false, {"cross.x0 "}, false},
        {"third then first", {2, 0}, false, {"cross.x0 "}, false},
        {"all three, top down", {0, 1, 2}, false, {}, false},
        // The device moves its last file into the first file's place: the second deletion
        // finds the third file at place 1 no longer, but at place 0.
        {"first then third, a device that fills the gap", {0, 2}, true, {"cross.x0 "}, true},
        {"first then second, a device that fills the gap", {0, 1}, true, {"plan.ypl "}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.files = {{"prog.vmd ", 100}, {"cross.x0 ", 120}, {"plan.ypl ", 80}};
        device.fillDeletedPlace = c.fillDeletedPlace;
        ASSERT_TRUE(session.store.QueueListing().Queued());
        Run();
        display.outcomes.clear();
        std::vector<DirectoryEntry> seen;
        for (int row : c.rows) seen.push_back(ShownEntry(std::size_t(row)));
        for (const DirectoryEntry& entry : seen) EXPECT_TRUE(session.store.DeleteFile(entry).Queued());
        Run();
        EXPECT_EQ(Held(), c.left);
        EXPECT_EQ(Shown(), Held());
        ASSERT_EQ(display.outcomes.size(), 1u);
        EXPECT_EQ(Ended().kind, Outcome::Kind::Done) << display.status;
        EXPECT_EQ(Ended().renumbered, c.renumbered);
        if (c.renumbered) {
            EXPECT_EQ(display.status, "Операция успешно завершена. Номера файлов в устройстве изменились.");
        }
    }
}

// A second operation started at every moment of a first one: the device holds what both
// asked for, the last listing shows it, and the ending is done.
TEST_F(Overlapping, ASecondOperationAtEveryMomentOfTheFirstEndsTrue) {
    using Op = std::function<void(FileStore&, const std::vector<DirectoryEntry>&)>;
    struct Named {
        const char* name;
        Op start;
        std::function<std::vector<std::string>(std::vector<std::string>)> leaves;
    };
    const auto upload = [](const char* path, std::size_t size) {
        return [=](FileStore& store, const std::vector<DirectoryEntry>&) { ASSERT_TRUE(store.QueueUpload(path, Frame(size, 7)).Queued()); };
    };
    const Named ops[] = {
        {"listing", [](FileStore& store, const std::vector<DirectoryEntry>&) { ASSERT_TRUE(store.QueueListing().Queued()); },
         [](std::vector<std::string> f) { return f; }},
        {"upload", upload("new.ypl", 70), [](std::vector<std::string> f) { f.push_back("new.ypl"); return f; }},
        {"second upload", upload("two.vmd", 40), [](std::vector<std::string> f) { f.push_back("two.vmd"); return f; }},
        {"delete cross.x0", [](FileStore& store, const std::vector<DirectoryEntry>& shown) {
             for (const DirectoryEntry& e : shown)
                 if (e.name == "cross.x0 ") {
                     // Already erased, it is said to be gone.
                     const QueueOutcome o = store.DeleteFile(e);
                     ASSERT_TRUE(o.Queued() || o.noticed);
                 }
         },
         [](std::vector<std::string> f) { std::erase(f, "cross.x0 "); return f; }},
        {"erase", [](FileStore& store, const std::vector<DirectoryEntry>&) { ASSERT_TRUE(store.QueueEraseAll().Queued()); },
         [](std::vector<std::string>) { return std::vector<std::string>{}; }},
        {"image write", [this](FileStore&, const std::vector<DirectoryEntry>&) {
             ASSERT_TRUE(session.firmware.QueueImage(Frame(100, 0x5A)).Queued());
         },
         [](std::vector<std::string> f) { return f; }},
    };
    for (const Named& a : ops) {
        for (const Named& b : ops) {
            if (a.name == b.name) continue;
            // How many commands A alone takes.
            device.files = {{"prog.vmd ", 100}, {"cross.x0 ", 120}, {"plan.ypl ", 80}};
            ASSERT_TRUE(session.store.QueueListing().Queued());
            Run();
            const std::size_t before = device.carried.size();
            const std::vector<DirectoryEntry> shown = session.store.Listing().entries;
            a.start(session.store, shown);
            Run();
            const int moments = int(device.carried.size() - before);
            for (int moment = 0; moment <= moments; ++moment) {
                SCOPED_TRACE(std::string(a.name) + ", then " + b.name + " after answer " + std::to_string(moment));
                device.files = {{"prog.vmd ", 100}, {"cross.x0 ", 120}, {"plan.ypl ", 80}};
                ASSERT_TRUE(session.store.QueueListing().Queued());
                Run();
                display.outcomes.clear();
                const std::vector<std::string> start = Shown();
                // What the technician saw when starting A, and still sees when starting B.
                const std::vector<DirectoryEntry> shown = session.store.Listing().entries;
                a.start(session.store, shown);
                bool started = false;
                if (moment == 0) {
                    b.start(session.store, shown);
                    started = true;
                }
                Run([&](int n) {
                    if (!started && n == moment) {
                        started = true;
                        b.start(session.store, shown);
                    }
                });
                if (!started) continue;
                // A file's name as the device stores it: padded to an odd length.
                auto expected = b.leaves(a.leaves(start));
                for (std::string& name : expected)
                    if (name.size() % 2 == 0) name += ' ';
                std::vector<std::string> held = Held();
                std::sort(held.begin(), held.end());
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(held, expected);
                EXPECT_EQ(Shown(), Held()) << "the last listing shows the device";
                ASSERT_FALSE(display.outcomes.empty());
                for (const Outcome& o : display.outcomes) EXPECT_TRUE(o.Succeeded()) << OutcomeText(o);
            }
        }
    }
}

// An erase queued while a listing waits: a count taken before the erase is never the
// receipt of it, and the erase's own listing shows an empty device.
TEST_F(Overlapping, AnEraseBehindAPendingListingIsCheckedByItsOwnListing) {
    for (const int moment : {0, 1, 2}) {
        SCOPED_TRACE(moment);
        device.files = {{"prog.vmd ", 100}, {"cross.x0 ", 120}, {"plan.ypl ", 80}, {"a", 1}, {"b", 2}};
        ASSERT_TRUE(session.store.QueueListing().Queued());
        display.outcomes.clear();
        const std::size_t entries = device.Carried(CommandCode::DirectoryEntry);
        if (moment == 0) {
            ASSERT_TRUE(session.store.QueueEraseAll().Queued());
        }
        Run([&](int n) {
            if (n == moment) {
                ASSERT_TRUE(session.store.QueueEraseAll().Queued());
            }
        });
        EXPECT_TRUE(device.files.empty());
        EXPECT_TRUE(Shown().empty());
        ASSERT_EQ(display.outcomes.size(), 1u);
        EXPECT_EQ(Ended().kind, Outcome::Kind::Done) << display.status;
        // Before the count came, the listing's entries would have been read after the erase.
        EXPECT_EQ(device.Carried(CommandCode::DirectoryEntry) - entries, moment == 0 ? 0u : 5u);
    }
}

// Files added one behind another: one listing after the last create is the receipt of all.
TEST_F(Overlapping, ABatchOfUploadsIsCheckedByOneListingAfterTheLast) {
    const std::size_t entriesBefore = device.Carried(CommandCode::DirectoryEntry);
    for (const char* path : {"a.ypl", "bb.ypl", "c.vmd", "d.x1.bak"})
        ASSERT_TRUE(session.store.QueueUpload(path, Frame(100, 3)).Queued());
    Run();
    EXPECT_EQ(Held(), (std::vector<std::string>{"prog.vmd ", "cross.x0 ", "plan.ypl ", "a.ypl", "bb.ypl ", "c.vmd",
                                               "d.x1.bak "}));
    EXPECT_EQ(Shown(), Held());
    EXPECT_EQ(device.Carried(CommandCode::Directory), 2u) << "one listing besides the first";
    EXPECT_EQ(device.Carried(CommandCode::DirectoryEntry) - entriesBefore, 7u);
    EXPECT_EQ(Ended().kind, Outcome::Kind::Done);

    // One of them not stored: the listing names it.
    ASSERT_TRUE(session.store.QueueUpload("e.ypl", Frame(10, 3)).Queued());
    ASSERT_TRUE(session.store.QueueUpload("f.ypl", Frame(10, 3)).Queued());
    Run([&](int n) {
        if (n == 1) device.files.pop_back();  // the device lost e.ypl right after making it
    });
    EXPECT_EQ(Ended().kind, Outcome::Kind::NotStored);
    EXPECT_EQ(Ended().file, "e.ypl");
}

// The technician answered Yes to the Delete question after the listing changed under it:
// the file seen is deleted where it now stands, or said to be gone.
TEST_F(Overlapping, ADeletionAfterTheListingChangedFindsTheFileSeenOrSaysItIsGone) {
    const DirectoryEntry plan = ShownEntry(2);
    const DirectoryEntry cross = ShownEntry(1);
    // Meanwhile the first file went, so plan.ypl moved up a row.
    session.store.DeleteListed(0);
    Run();
    ASSERT_EQ(Shown(), (std::vector<std::string>{"cross.x0 ", "plan.ypl "}));
    display.outcomes.clear();
    EXPECT_TRUE(session.store.DeleteFile(plan).Queued());
    Run();
    EXPECT_EQ(Held(), std::vector<std::string>{"cross.x0 "});
    EXPECT_EQ(Ended().kind, Outcome::Kind::Done);

    session.store.DeleteListed(0);
    Run();
    const QueueOutcome gone = session.store.DeleteFile(cross);
    EXPECT_FALSE(gone.Queued());
    ASSERT_TRUE(gone.noticed);
    EXPECT_EQ(display.status, "Файла \"cross.x0\" уже нет в устройстве.");
    EXPECT_TRUE(session.link.Queue().empty());
}

// After a deletion cut off unanswered the numbering is not known: a deletion asked for then
// reads the listing first and deletes the file seen where that listing shows it.
TEST_F(Overlapping, ADeletionOnAnUnknownDirectoryReadsTheListingFirst) {
    const DirectoryEntry plan = ShownEntry(2);
    session.store.DeleteListed(0);
    // The device carries the deletion out, but its answer never comes.
    Feed(ReadyFrame());
    device.Answer(session.link.Queue().head());
    session.link.EndOperation(Outcome::Of(Outcome::Kind::NoConnection));
    ASSERT_EQ(Held(), (std::vector<std::string>{"cross.x0 ", "plan.ypl "}));
    ASSERT_EQ(Shown(), (std::vector<std::string>{"prog.vmd ", "cross.x0 ", "plan.ypl "})) << "the old listing";

    display.outcomes.clear();
    EXPECT_TRUE(session.store.DeleteFile(plan).Queued());
    EXPECT_EQ(Queued().front().first, CommandCode::Directory) << "no deletion before the listing";
    Run();
    EXPECT_EQ(Held(), std::vector<std::string>{"cross.x0 "});
    EXPECT_EQ(Shown(), Held());
    EXPECT_EQ(Ended().kind, Outcome::Kind::Done) << display.status;
}

// An entry answered for the index asked but past the count: the table changed between two
// listings' counts (two refreshes one behind the other, a device that changed on its own).
// The listing is read once more, then given up with an ending, never asked for ever.
TEST_F(Overlapping, AnEntryPastTheCountEndsTheListingInsteadOfAskingForEver) {
    struct Case {
        const char* name;
        bool refreshedAgain;  // a refresh queued as the listing read again counts: it tears too
        Outcome::Kind kind;
        const char* status;
    };
    const Case cases[] = {
        {"torn once: read again", false, Outcome::Kind::Done, "Операция успешно завершена."},
        {"torn every time: given up", true, Outcome::Kind::ListingMismatch,
         "Список файлов устройства не совпадает с ожидаемым! В устройстве лишний файл \"F\" (№ 2)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        display.outcomes.clear();
        ASSERT_TRUE(session.store.QueueListing().Queued());
        ASSERT_TRUE(session.store.QueueListing().Queued());
        int counts = 0;
        int sent = 0;
        for (; !session.link.Queue().empty() && sent < 100; ++sent) {
            const QueuedCommand& head = session.link.Queue().head();
            if (head.code == CommandCode::Directory) {
                if (c.refreshedAgain && counts == 2) {
                    ASSERT_TRUE(session.store.QueueListing().Queued());
                }
                // Every other count finds the table emptied and filled again.
                AnswerHead(MakeFrame(CommandCode::Directory, {std::uint8_t(counts++ % 2 == 0 ? 2 : 0)}));
            } else if (head.code == CommandCode::DirectoryEntry) {
                AnswerHead(MakeFrame(CommandCode::DirectoryEntry, {head.payload[0], 0, 1, 0, 5, 0, 1, 'F'}));
            } else {
                AnswerHead(device.Answer(head));
            }
        }
        EXPECT_LT(sent, 40) << "not asked for ever";
        ASSERT_EQ(display.outcomes.size(), 1u);
        EXPECT_EQ(Ended().kind, c.kind);
        EXPECT_EQ(display.status, c.status);
        session.link.AbortQueue();
    }
}

// A second deletion asked for after the device made the first but before its listing came,
// on a device that fills the deleted place with its last file: the files' order is the
// device's until a listing tells it, so the deletion waits for one (the first's own, or, the
// operation stopped meanwhile, one read for it).
TEST_F(Overlapping, ADeletionBetweenTheDeviceMakingOneAndItsListingWaitsForTheListing) {
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped before the listing" : "the first one's listing");
        device.files = {{"prog.vmd ", 100}, {"cross.x0 ", 120}, {"plan.ypl ", 80}};
        device.fillDeletedPlace = true;
        ASSERT_TRUE(session.store.QueueListing().Queued());
        Run();
        const DirectoryEntry prog = ShownEntry(0);
        const DirectoryEntry cross = ShownEntry(1);
        ASSERT_TRUE(session.store.DeleteFile(prog).Queued());
        AnswerHead(device.Answer(session.link.Queue().head()));  // made: plan.ypl fills place 0
        if (stopped) session.link.EndOperation(Outcome::Of(Outcome::Kind::Interrupted));
        display.outcomes.clear();
        EXPECT_TRUE(session.store.DeleteFile(cross).Queued());
        Run();
        EXPECT_EQ(Held(), std::vector<std::string>{"plan.ypl "});
        EXPECT_EQ(Shown(), Held());
        ASSERT_EQ(display.outcomes.size(), 1u);
        EXPECT_TRUE(Ended().Succeeded()) << display.status;
    }
}

}  // namespace
}  // namespace brimsel::testing
