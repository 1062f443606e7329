#include "session_fixture.h"
#include "store/cp1251.h"
#include "upload_data.h"

namespace brimsel::testing {
namespace {

class FileUpload : public SessionFixture {
protected:
    UploadPlan Plan(const std::string& path, Frame content) {
        UploadPlan plan;
        EXPECT_TRUE(PlanUpload(path, std::move(content), plan)) << path;
        return plan;
    }
    static std::string NameOf(const UploadPlan& plan) {
        return std::string(plan.header.begin() + 5, plan.header.begin() + 5 + plan.header[4]);
    }
};

TEST_F(FileUpload, TypeFollowsTheExtensionInAnyLetterCase) {
    const Frame ring = RingFile(1100, 4);
    struct Case { std::string path; std::uint16_t type; bool ring; };
    const std::vector<Case> cases = {
        {"a.vmd", TypeCode(FileType::Program), false}, {"A.VMD", TypeCode(FileType::Program), false},
        {"a.x0", TypeCode(FileType::Intersection), true}, {"A.X0", TypeCode(FileType::Intersection), true}, {"a.X0", TypeCode(FileType::Intersection), true},
        {"b.x1", TypeCode(FileType::Intersection), true}, {"p.YpL", TypeCode(FileType::YearPlan), false},
        {"plan.ypl.bak", 0, false}, {"noextension", 0, false}, {"a.x", 0, false},
        {"C:\\dir.vmd\\file", 0, false}, {"/home/dir.x0/file", 0, false}, {"C:file", 0, false},
        {"/home/t/mod.vmd", TypeCode(FileType::Program), false},
    };
    for (const auto& c : cases) {
        const UploadPlan plan = Plan(c.path, ring);
        EXPECT_EQ(plan.type, c.type) << c.path;
        EXPECT_EQ(plan.header[0] | plan.header[1] << 8, c.type) << c.path;
        EXPECT_EQ(plan.data.size(), c.ring ? 4u : ring.size()) << c.path;
    }
}

TEST_F(FileUpload, RingBlockWrapsToTheStartOfTheFile) {
    struct Case { std::size_t size; std::uint16_t count; };
    for (const Case c : {Case{1031, 10}, Case{1100, 200}, Case{1031, 5000}, Case{2000, 0}}) {
        const Frame file = RingFile(c.size, c.count);
        const UploadPlan plan = Plan("a.x0", file);
        ASSERT_EQ(plan.data.size(), c.count);
        std::size_t at = 1024;
        for (std::size_t i = 0; i < c.count; ++i) {
            ASSERT_EQ(plan.data[i], file[at]) << "size " << c.size << " byte " << i;
            at = (at + 1) % c.size;
        }
    }
}

TEST_F(FileUpload, NameIsThePathUpTo200CharactersElseItsFileNamePart) {
    const std::string dir = "/" + std::string(189, 'd') + "/";  // 191 characters
    struct Case { std::string path; std::string name; };
    const std::string longName(300, 'n');
    const std::vector<Case> cases = {
        {dir + "abcdefgh", dir + "abcdefgh"},               // 199: whole, odd
        {dir + "abcdefghi", dir + "abcdefghi "},            // 200: whole, padded
        {dir + "abcdefghij", "abcdefghij "},                // 201 -> file name part, padded
        {"C:\\" + std::string(196, 'w') + "x", "C:\\" + std::string(196, 'w') + "x "},  // 200, even
        {"C:\\" + std::string(197, 'w') + "x", std::string(197, 'w') + "x "},  // 201: the part after the last backslash
        {"ab.ypl", "ab.ypl "},                              // even: one space
        {"abc.ypl", "abc.ypl"},                             // odd: unchanged
        {dir + longName, std::string(241, 'n')},            // cut so the header fits a frame
        {dir + std::string(240, 'n'), std::string(240, 'n') + " "},
    };
    for (const auto& c : cases) {
        const UploadPlan plan = Plan(c.path, Bytes(3));
        EXPECT_EQ(NameOf(plan), c.name) << c.path.size();
        EXPECT_EQ(plan.header.size(), 7 + c.name.size());
        EXPECT_LE(plan.header.size() + 1, 250u);
        EXPECT_EQ(plan.header[4] % 2, 1);
    }
}

TEST_F(FileUpload, NameGoesOutInCodePage1251WithQuestionMarksForTheRest) {
    EXPECT_EQ(NameOf(Plan("План.ypl", Bytes(1))), Utf8ToCp1251("План.ypl") + " ");
    EXPECT_EQ(NameOf(Plan("/t/Перекресток.x0", RingFile(1031, 1))), "/t/\xCF\xE5\xF0\xE5\xEA\xF0\xE5\xF1\xF2\xEE\xEA.x0");
    // One character outside the code page is one byte on the wire, so lengths stay right.
    const UploadPlan plan = Plan("中文.ypl", Bytes(1));
    EXPECT_EQ(NameOf(plan), "??.ypl ");
    EXPECT_EQ(plan.header[4], 7);
}

// What the name leaves out, for the callers that refuse or tell before an upload: only
// the characters of the part that is kept count, and a cut is a cut only past 241.
TEST_F(FileUpload, TheStoredNameTellsWhatTheDeviceCannotHoldAndWhatIsCut) {
    const std::string dir = "/中" + std::string(200, 'd') + "/";
    struct Case { std::string path; std::vector<char32_t> outside; bool cut; };
    const std::vector<Case> cases = {
        {"/t/План.ypl", {}, false},
        {"/t/中文中.ypl", {U'中', U'文'}, false},
        {"/t/😀ß.ypl", {U'😀', U'ß'}, false},
        {"/t/\xFFx.ypl", {U'\uFFFD'}, false},                 // not UTF-8
        {dir + "plan.ypl", {}, false},                        // the folder is not stored
        {dir + std::string(241, 'n'), {}, false},
        {dir + std::string(242, 'n'), {}, true},
        {dir + std::string(241, 'n') + "中", {}, true},        // the character is cut away
    };
    for (const auto& c : cases) {
        const StoredName stored = MakeStoredName(c.path);
        EXPECT_EQ(stored.outsideCp1251, c.outside) << c.path;
        EXPECT_EQ(stored.cut, c.cut) << c.path;
        EXPECT_EQ(stored.name, NameOf(Plan(c.path, Bytes(1)))) << c.path;
    }
}

TEST_F(FileUpload, SizeTestAtTheExactBoundary) {
    const std::string path = "/tmp/x.bin";
    UploadPlan plan;
    ASSERT_TRUE(PlanUpload(path, Bytes(100), plan));
    const std::size_t need = plan.header.size() + 100 + 20;

    SetFreeSpace(static_cast<std::uint16_t>(need - 1));
    const QueueOutcome outcome = session.store.QueueUpload(path, Bytes(100));
    EXPECT_EQ(outcome.refusal, Refusal::NoRoom);
    EXPECT_EQ(outcome.reason, "Файл слишком большой");
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_EQ(display.status, "Файл слишком большой");
    EXPECT_EQ(port.opens, 0);  // refused before the port was opened

    SetFreeSpace(static_cast<std::uint16_t>(need));
    display.status.clear();
    session.store.QueueUpload(path, Bytes(100));
    EXPECT_EQ(session.link.Queue().size(), 5u);
    EXPECT_TRUE(port.open);
}

TEST_F(FileUpload, ShortIntersectionFileIsRefused) {
    for (const char* name : {"short.x0", "SHORT.X1"}) {
        display.status.clear();
        session.store.QueueUpload(name, Frame(1030, 0));
        EXPECT_EQ(display.status, "Неверный формат файла") << name;
        EXPECT_TRUE(session.link.Queue().empty());
        EXPECT_EQ(port.opens, 0);
    }
    session.store.QueueUpload("ok.x0", RingFile(1031, 2));
    EXPECT_EQ(session.link.Queue().size(), 2u);
}

TEST_F(FileUpload, CreateAnswerQueuesAListingBehindTheData) {
    Open();
    session.store.QueueUpload("d.bin", Bytes(40));
    Feed(MakeFrame(CommandCode::CreateFile));
    const auto q = Queued();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].first, CommandCode::WriteFileData);
    EXPECT_EQ(q[1].first, CommandCode::WriteFileData);
    EXPECT_EQ(q[2].first, CommandCode::Directory);
    EXPECT_EQ(display.progressMax, 4u);
}

// The device answers an upload's commands and then lists `files`.
class UploadChecked : public FileUpload {
protected:
    struct Listed {
        std::string name;
        std::uint16_t size;
    };
    void AnswerUpload(std::size_t chunks) {
        Feed(MakeFrame(CommandCode::CreateFile));
        for (std::size_t i = 0; i < chunks; ++i) Feed(MakeFrame(CommandCode::WriteFileData));
    }
    void List(const std::vector<Listed>& files, std::uint16_t free = 100) {
        Feed(MakeFrame(CommandCode::Directory, {static_cast<std::uint8_t>(files.size())}));
        for (std::size_t i = 0; i < files.size(); ++i) {
            Frame p = {static_cast<std::uint8_t>(i), 0, 1, 0, static_cast<std::uint8_t>(files[i].size),
                       static_cast<std::uint8_t>(files[i].size >> 8), static_cast<std::uint8_t>(files[i].name.size())};
            p.insert(p.end(), files[i].name.begin(), files[i].name.end());
            Feed(MakeFrame(CommandCode::DirectoryEntry, p));
        }
        Feed(MakeFrame(CommandCode::FreeSpace, {static_cast<std::uint8_t>(free), static_cast<std::uint8_t>(free >> 8)}));
    }
};

// The listing after an upload tells whether the device holds the file; a device that
// acknowledged the create but kept nothing must not end with success.
TEST_F(UploadChecked, AFileMissingFromTheListingAfterItsUploadIsReported) {
    struct Case {
        const char* name;
        std::vector<Listed> listed;
        bool stored;
    };
    const Case cases[] = {
        {"listed at its size", {{"x.ypl", 1}, {"a.ypl", 40}}, true},
        {"listed at header and data", {{"a.ypl", 52}}, true},
        {"not listed", {{"x.ypl", 1}}, false},
        {"listed at another size", {{"a.ypl", 39}}, false},
        {"directory full: nothing changed", {}, false},
    };
    for (const Case& c : cases) {
        display.outcomes.clear();
        session.link.AbortQueue();
        SetFreeSpace(1000);
        Open();
        ASSERT_TRUE(session.store.QueueUpload("a.ypl", Frame(40, 1)).Queued());
        AnswerUpload(2);
        List(c.listed);
        EXPECT_TRUE(session.link.Queue().empty()) << c.name;
        ASSERT_FALSE(display.outcomes.empty()) << c.name;
        const Outcome& o = display.outcomes.back();
        if (c.stored) {
            EXPECT_EQ(o.kind, Outcome::Kind::Done) << c.name;
            EXPECT_EQ(display.status, "Операция успешно завершена.") << c.name;
        } else {
            EXPECT_EQ(o.kind, Outcome::Kind::NotStored) << c.name;
            EXPECT_EQ(o.file, "a.ypl") << c.name;
            EXPECT_EQ(o.fileSize, 40u) << c.name;
            EXPECT_EQ(display.status, "Файл \"a.ypl\" не сохранен в устройстве!") << c.name;
        }
    }
}

// Uploads queued one behind the other share the free memory the last listing reported.
TEST_F(UploadChecked, QueuedUploadsCountAgainstTheFreeMemory) {
    // Each costs 7 + 5 + 40 + 20 = 72 bytes.
    SetFreeSpace(150);
    Open();
    EXPECT_TRUE(session.store.QueueUpload("a.ypl", Frame(40, 1)).Queued());
    EXPECT_TRUE(session.store.QueueUpload("b.ypl", Frame(40, 2)).Queued());
    const QueueOutcome third = session.store.QueueUpload("c.ypl", Frame(40, 3));
    EXPECT_EQ(third.refusal, Refusal::NoRoom);
    EXPECT_EQ(display.status, "Файл слишком большой");
    // Once the queue is dropped, what it held takes nothing any more.
    session.link.AbortQueue();
    EXPECT_TRUE(session.store.QueueUpload("c.ypl", Frame(40, 3)).Queued());
}

// Cut part-way, an upload says what the device holds: the file at its number in the
// listing, with the bytes that went.
TEST_F(UploadChecked, ACutUploadSaysWhatTheDeviceHolds) {
    Open();
    session.store.RequestDirectory();
    List({{"x.ypl", 1}, {"y.ypl", 2}}, 1000);  // the last listing: two files
    Open();
    ASSERT_TRUE(session.store.QueueUpload("a.ypl", Frame(100, 1)).Queued());  // 4 chunks
    CutWrite cut = session.link.DescribeRunning();
    EXPECT_EQ(cut.what, CutWrite::What::Upload);
    EXPECT_FALSE(cut.created);
    EXPECT_EQ(cut.number, 3);
    Feed(MakeFrame(CommandCode::CreateFile));
    Feed(MakeFrame(CommandCode::WriteFileData));
    Feed(MakeFrame(CommandCode::WriteFileData));
    session.link.OnWatchdogExpired();
    ASSERT_FALSE(display.outcomes.empty());
    cut = display.outcomes.back().cut;
    EXPECT_EQ(display.outcomes.back().kind, Outcome::Kind::NoConnection);
    EXPECT_EQ(cut.what, CutWrite::What::Upload);
    EXPECT_EQ(cut.name, "a.ypl");
    EXPECT_TRUE(cut.created);
    EXPECT_EQ(cut.number, 3);
    EXPECT_EQ(cut.bytesDone, 64u);
    EXPECT_EQ(cut.bytesTotal, 100u);
    EXPECT_EQ(display.status,
              "Нет связи с устройством! Файл \"a.ypl\" записан не полностью (64 из 100 байт): удалите файл № 3.");
    // Its listing under way, the upload is through: nothing is cut.
    Open();
    ASSERT_TRUE(session.store.QueueUpload("b.ypl", Frame(10, 1)).Queued());
    AnswerUpload(1);
    EXPECT_FALSE(session.link.DescribeRunning().Cut());
}

}  // namespace
}  // namespace brimsel::testing
