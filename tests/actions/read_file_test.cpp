// The file reader the window and the command line share: it reads to the end whatever size
// the system tells, and a file rewritten while it is read comes back whole or not at all.
#include <atomic>
#include <thread>

#include "actions_fixture.h"

namespace brimsel::testing {
namespace {

using ReadingAFile = ActionsFixture;

#ifndef _WIN32
TEST_F(ReadingAFile, AFileTheSystemSizesAsEmptyIsReadToItsEnd) {
    // /proc files tell a size of 0 and have content all the same.
    std::string reason;
    const auto content = ReadFileBytes("/proc/self/status", 1 << 16, reason);
    ASSERT_TRUE(content) << reason;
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

}  // namespace
}  // namespace brimsel::testing
