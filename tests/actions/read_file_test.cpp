// The file reader the window and the command line share: it reads to the end whatever size
// the system tells, and a file rewritten while it is read comes back whole or not at all.
#include <atomic>
#include <fstream>
#include <optional>
#include <thread>

#include "actions_fixture.h"

namespace brimsel::testing {
namespace {

using ReadingAFile = ActionsFixture;

#ifndef _WIN32
TEST_F(ReadingAFile, AFileTheSystemSizesAsEmptyIsReadToItsEnd) {
    // /proc files tell a size of 0 and have content all the same, made anew at each
    // reading: no second reading could agree with the first, and none is taken.
    int settles = 0;
    const ScopedFileSettle counted([&] { ++settles; });
    std::string reason;
    const auto content = ReadFileBytes("/proc/self/status", 1 << 16, reason);
    ASSERT_TRUE(content) << reason;
    EXPECT_EQ(settles, 0);
    const std::string text(content->bytes.begin(), content->bytes.end());
    EXPECT_EQ(text.rfind("Name:", 0), 0u) << text;
    EXPECT_NE(text.find("\nPid:"), std::string::npos) << text;
}
#endif

// A file saved over and over as an editor saves it (emptied, then written anew) while it is
// read: each read gives one whole version, nothing (which the callers refuse as empty), or
// a refusal naming the change; never part of one, whatever the size said before the read.
TEST_F(ReadingAFile, AFileRewrittenWhileItIsReadComesBackWholeOrRefused) {
    const Frame versions[] = {Frame(1000, 'a'), Frame(3000, 'b')};
    const auto path = TempFile("plan.ypl", versions[0]);
    std::atomic<bool> stop{false};
    std::thread editor([&] {
        for (std::size_t i = 1; !stop; ++i) {
            // A save the system refuses for a moment (a reader holding the file on Windows)
            // is tried again, as an editor would.
            try {
                WriteFile(path, versions[i % 2]);
            } catch (const std::runtime_error&) {
            }
        }
    });
    int refused = 0;
    for (int i = 0; i < 2000; ++i) {
        std::string reason;
        const auto content = ReadFileBytes(Utf8(path), kUploadReadLimit, reason);
        if (!content) {
            EXPECT_EQ(reason, kFileChanged);
            ++refused;
            continue;
        }
        const auto& bytes = content->bytes;
        EXPECT_TRUE(bytes.empty() || bytes == versions[0] || bytes == versions[1]) << bytes.size() << " bytes";
    }
    stop = true;
    editor.join();
    RecordProperty("refused", refused);
}

// An editor saving a file in place writes it in pieces; a reading between two of them finds
// a prefix whose size and times hold still while it is read. Here the editor writes its
// next piece each time the reader settles, so that every reading falls between two writes:
// the file is taken once two readings agree, the save finished, or refused as changed when
// the save outlasts the readings.
TEST_F(ReadingAFile, AFileBeingSavedIsTakenOnlyOnceTwoReadingsAgree) {
    struct Write {
        std::size_t at;
        Frame bytes;
    };
    struct Case {
        const char* name;
        Frame before;               // what the file holds when the reading begins
        std::vector<Write> writes;  // the editor's, one at each settle
        std::optional<Frame> taken; // none: refused as changed
        int settles;
    };
    const Frame saved = Bytes(3000, 7);
    const auto piece = [&](std::size_t i) { return Frame(saved.begin() + 1000 * i, saved.begin() + 1000 * (i + 1)); };
    std::vector<Write> longSave;
    for (std::size_t i = 0; i < 10; ++i) longSave.push_back({1000 + 100 * i, Frame(100, static_cast<std::uint8_t>(i))});
    const Case cases[] = {
        {"a file at rest", saved, {}, saved, 1},
        {"two pieces of the save to come", piece(0), {{1000, piece(1)}, {2000, piece(2)}}, saved, 3},
        {"rewritten in place, the same size", Frame(3000, 'a'), {{0, saved}}, saved, 2},
        {"a save that outlasts the readings", piece(0), longSave, std::nullopt, kFileReadings - 1},
    };
    for (const Case& c : cases) {
        const auto path = TempFile("plan.ypl", c.before);
        std::size_t next = 0;
        int settles = 0;
        const ScopedFileSettle editor([&] {
            ++settles;
            if (next == c.writes.size()) return;
            const Write& w = c.writes[next++];
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(static_cast<std::streamoff>(w.at));
            file.write(reinterpret_cast<const char*>(w.bytes.data()), static_cast<std::streamsize>(w.bytes.size()));
            ASSERT_TRUE(file.good()) << c.name;
        });
        std::string reason;
        const auto content = ReadFileBytes(Utf8(path), kUploadReadLimit, reason);
        EXPECT_EQ(settles, c.settles) << c.name;
        if (!c.taken) {
            EXPECT_FALSE(content) << c.name << ": " << content->bytes.size() << " bytes taken";
            EXPECT_EQ(reason, kFileChanged) << c.name;
            continue;
        }
        ASSERT_TRUE(content) << c.name << ": " << reason;
        EXPECT_EQ(content->bytes, *c.taken) << c.name << ": " << content->bytes.size() << " bytes taken";
        EXPECT_EQ(content->fullSize, c.taken->size()) << c.name;
    }
}

}  // namespace
}  // namespace brimsel::testing
