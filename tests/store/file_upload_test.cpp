#include <functional>

#include "case_name.h"
#include "session_fixture.h"
#include "link/cp1251.h"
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
    EXPECT_EQ(outcome.Refusal(), RefusalReason::NoRoom);
    EXPECT_EQ(NotQueuedText(outcome), "Файл слишком большой");
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_EQ(display.status, "Файл слишком большой");
    EXPECT_FALSE(port.open);  // refused before the port was opened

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
    AnswerHead(MakeFrame(CommandCode::CreateFile));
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
        AnswerHead(MakeFrame(CommandCode::CreateFile));
        for (std::size_t i = 0; i < chunks; ++i) AnswerHead(MakeFrame(CommandCode::WriteFileData));
    }
    // `afterCount` runs once the count came: what it queues goes behind the entries.
    void List(const std::vector<Listed>& files, std::uint16_t free = 100, const std::function<void()>& afterCount = {}) {
        AnswerHead(MakeFrame(CommandCode::Directory, {static_cast<std::uint8_t>(files.size())}));
        if (afterCount) afterCount();
        for (std::size_t i = 0; i < files.size(); ++i) {
            Frame p = {static_cast<std::uint8_t>(i), 0, 1, 0, static_cast<std::uint8_t>(files[i].size),
                       static_cast<std::uint8_t>(files[i].size >> 8), static_cast<std::uint8_t>(files[i].name.size())};
            p.insert(p.end(), files[i].name.begin(), files[i].name.end());
            AnswerHead(MakeFrame(CommandCode::DirectoryEntry, p));
        }
        AnswerHead(MakeFrame(CommandCode::FreeSpace, {static_cast<std::uint8_t>(free), static_cast<std::uint8_t>(free >> 8)}));
    }
};

// The listing after each change is its receipt: checked against the last complete listing
// with every change the device acknowledged since. Names are shown without the device's
// padding space ("ab.ypl" is stored as "ab.ypl ").
struct ReceiptCase {
    const char* name;
    std::optional<std::vector<std::pair<std::string, std::uint16_t>>> before;  // none: no listing read
    const char* change;
    std::vector<std::pair<std::string, std::uint16_t>> after;
    Outcome::Kind kind;
    std::string status;
};
void PrintTo(const ReceiptCase& c, std::ostream* out) { *out << c.name; }

std::vector<ReceiptCase> ReceiptCases() {
    using K = Outcome::Kind;
    const std::vector<std::pair<std::string, std::uint16_t>> xy = {{"x.ypl", 1}, {"y.ypl", 2}};
    const std::vector<std::pair<std::string, std::uint16_t>> xyz = {{"x.ypl", 1}, {"y.ypl", 2}, {"z.ypl", 3}};
    const std::string mismatch = "Список файлов устройства не совпадает с ожидаемым!";
    const std::string done = "Операция успешно завершена.";
    return {
        {"upload listed last at its size", xy, "upload a.ypl", {{"x.ypl", 1}, {"y.ypl", 2}, {"a.ypl", 40}}, K::Done, done},
        {"upload listed at header and data", {{}}, "upload a.ypl", {{"a.ypl", 52}}, K::Done, done},
        {"upload not listed", xy, "upload a.ypl", xy, K::NotStored, "Файл \"a.ypl\" не сохранен в устройстве!"},
        {"padded name not listed", xy, "upload ab.ypl", xy, K::NotStored, "Файл \"ab.ypl\" не сохранен в устройстве!"},
        // A device that stores nothing, holding an old file of that name and size.
        {"re-upload of the same size, nothing stored", {{{"a.ypl", 40}}}, "upload a.ypl", {{"a.ypl", 40}},
         K::NotStored, "Файл \"a.ypl\" не сохранен в устройстве!"},
        {"stored twice", xy, "upload a.ypl", {{"x.ypl", 1}, {"y.ypl", 2}, {"a.ypl", 40}, {"a.ypl", 40}},
         K::ListingMismatch, mismatch + " Файл \"a.ypl\" записан в устройстве дважды: № 3 и № 4."},
        {"listed at another size", xy, "upload a.ypl", {{"x.ypl", 1}, {"y.ypl", 2}, {"a.ypl", 39}}, K::ListingMismatch,
         mismatch + " Файл \"a.ypl\" не сохранен в устройстве. В устройстве лишний файл \"a.ypl\" (№ 3)."},
        {"another file gone meanwhile", xy, "upload a.ypl", {{"y.ypl", 2}, {"a.ypl", 40}}, K::ListingMismatch,
         mismatch + " Устройство удалило больше файлов, чем указано: удалены \"x.ypl\"."},
        // Without a listing before, only the new file last can be checked.
        {"no listing before: listed last", std::nullopt, "upload a.ypl", {{"z.ypl", 3}, {"a.ypl", 40}}, K::Done, done},
        {"no listing before: not last", std::nullopt, "upload a.ypl", {{"a.ypl", 40}, {"z.ypl", 3}}, K::NotStored,
         "Файл \"a.ypl\" не сохранен в устройстве!"},
        {"delete: one fewer", xyz, "delete 2", {{"x.ypl", 1}, {"z.ypl", 3}}, K::Done, done},
        // A lost answer to a delete, sent again to a device that executes every command.
        {"delete: the next file deleted too", xyz, "delete 2", {{"x.ypl", 1}}, K::ListingMismatch,
         mismatch + " Устройство удалило больше файлов, чем указано: удалены \"y.ypl\" и \"z.ypl\"."},
        {"delete: nothing deleted", xyz, "delete 2", xyz, K::ListingMismatch,
         mismatch + " В устройстве лишний файл \"y.ypl\" (№ 2)."},
        // A device that fills a deleted file's place with its last one: every file there,
        // renumbered.
        {"delete: the others reordered", xyz, "delete 2", {{"z.ypl", 3}, {"x.ypl", 1}}, K::Done, done},
        {"erase: none left", xy, "erase", {}, K::Done, done},
        {"erase: files left", std::nullopt, "erase", {{"x.ypl", 1}}, K::ListingMismatch,
         mismatch + " В устройстве лишний файл \"x.ypl\" (№ 1)."},
    };
}

class ListingReceipt : public UploadChecked, public ::testing::WithParamInterface<ReceiptCase> {
protected:
    static std::vector<Listed> Files(const std::vector<std::pair<std::string, std::uint16_t>>& files) {
        std::vector<Listed> listed;
        for (const auto& [name, size] : files) listed.push_back({name, size});
        return listed;
    }
};

TEST_P(ListingReceipt, AListingThatIsNotWhatTheChangeMustLeaveEndsTheOperation) {
    const ReceiptCase& c = GetParam();
    session.store.ShowFreeSpace(FreeSpaceAnswer{1000});  // room for the upload, without a listing
    if (c.before) {
        ASSERT_TRUE(session.store.QueueListing().Queued());
        List(Files(*c.before), 1000);
    }
    display.outcomes.clear();
    const std::string change = c.change;
    if (change.rfind("upload ", 0) == 0) {
        ASSERT_TRUE(session.store.QueueUpload(change.substr(7), Frame(40, 1)).Queued());
        AnswerUpload(2);
    } else if (change == "delete 2") {
        session.store.DeleteListed(1);
        AnswerHead(MakeFrame(CommandCode::DeleteFile));
    } else {
        ASSERT_TRUE(session.store.QueueEraseAll().Queued());
        AnswerHead(MakeFrame(CommandCode::ClearAll));
    }
    // Something else queued behind the listing: a failed receipt drops it.
    List(Files(c.after), 500,
         [&] { ASSERT_TRUE(session.store.QueueUpload("later.ypl", Frame(10, 2)).Queued()); });
    if (c.kind == Outcome::Kind::Done) {
        EXPECT_TRUE(display.outcomes.empty()) << display.status;
        EXPECT_EQ(session.link.Queue().size(), 2u) << "the upload behind goes on";
        return;
    }
    ASSERT_FALSE(display.outcomes.empty());
    const Outcome& o = display.outcomes.back();
    EXPECT_EQ(o.kind, c.kind);
    EXPECT_EQ(display.status, c.status + " Файл \"later.ypl\" не записан.");
    EXPECT_EQ(o.notStarted, std::vector<std::string>{"later.ypl"});
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_FALSE(port.open);
}

INSTANTIATE_TEST_SUITE_P(Store, ListingReceipt, ::testing::ValuesIn(ReceiptCases()),
                         [](const auto& info) { return TestName(info.param.name); });

// Uploads queued one behind the other share the free memory the last listing reported.
TEST_F(UploadChecked, QueuedUploadsCountAgainstTheFreeMemory) {
    // Each costs 7 + 5 + 40 + 20 = 72 bytes.
    SetFreeSpace(150);
    Open();
    EXPECT_TRUE(session.store.QueueUpload("a.ypl", Frame(40, 1)).Queued());
    EXPECT_TRUE(session.store.QueueUpload("b.ypl", Frame(40, 2)).Queued());
    const QueueOutcome third = session.store.QueueUpload("c.ypl", Frame(40, 3));
    EXPECT_EQ(third.Refusal(), RefusalReason::NoRoom);
    EXPECT_EQ(display.status, "Файл слишком большой");
    // Once the queue is dropped, what it held takes nothing any more.
    session.link.AbortQueue();
    EXPECT_TRUE(session.store.QueueUpload("c.ypl", Frame(40, 3)).Queued());
}

// Cut part-way, an upload says what the device holds: the file, the bytes that went, and
// its number only where a listing of this opening of the port tells it with nothing since
// that renumbers files; otherwise the technician finds it by its name.
TEST_F(UploadChecked, ACutUploadGivesItsNumberOnlyWhenItIsKnown) {
    const std::vector<Listed> two = {{"x.ypl", 1}, {"y.ypl", 2}};
    // The listing read up to its free memory, the upload queued before that answer comes,
    // so the port stays open between them.
    const auto listThenUpload = [&](const std::vector<Listed>& files) {
        ASSERT_TRUE(session.store.QueueListing().Queued());
        AnswerHead(MakeFrame(CommandCode::Directory, {static_cast<std::uint8_t>(files.size())}));
        for (std::size_t i = 0; i < files.size(); ++i) {
            Frame p = {static_cast<std::uint8_t>(i), 0, 1, 0, static_cast<std::uint8_t>(files[i].size), 0,
                       static_cast<std::uint8_t>(files[i].name.size())};
            p.insert(p.end(), files[i].name.begin(), files[i].name.end());
            AnswerHead(MakeFrame(CommandCode::DirectoryEntry, p));
        }
        ASSERT_TRUE(session.store.QueueUpload("a.ypl", Frame(100, 1)).Queued());  // 4 chunks
        AnswerHead(MakeFrame(CommandCode::FreeSpace, {0xE8, 0x03}));
    };
    struct Case {
        const char* name;
        std::function<void()> before;
        int number;
    };
    const Case cases[] = {
        {"a listing of this opening", [&] { listThenUpload(two); }, 3},
        {"a listing of an earlier opening", [&] {
             ASSERT_TRUE(session.store.QueueListing().Queued());
             List(two, 1000);
             ASSERT_FALSE(port.open);
             ASSERT_TRUE(session.store.QueueUpload("a.ypl", Frame(100, 1)).Queued());
         }, 0},
        {"no listing read", [&] {
             session.store.ShowFreeSpace(FreeSpaceAnswer{1000});
             ASSERT_TRUE(session.store.QueueUpload("a.ypl", Frame(100, 1)).Queued());
         }, 0},
        {"a delete acknowledged ahead of it", [&] {
             ASSERT_TRUE(session.store.QueueListing().Queued());
             List(two, 1000);
             ASSERT_TRUE(session.store.QueueDelete(0).Queued());
             ASSERT_TRUE(session.store.QueueUpload("a.ypl", Frame(100, 1)).Queued());
             AnswerHead(MakeFrame(CommandCode::DeleteFile));
             // Its listing's entries go behind the upload.
             AnswerHead(MakeFrame(CommandCode::Directory, {1}));
         }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.link.AbortQueue();
        display.outcomes.clear();
        c.before();
        ASSERT_EQ(session.link.Queue().head().code, CommandCode::CreateFile);
        EXPECT_FALSE(session.link.DescribeRunning().Cut()) << "nothing went out yet";
        Feed(ReadyFrame());  // the create goes out
        CutWrite cut = session.link.DescribeRunning();
        EXPECT_EQ(cut.what, CutWrite::What::Upload);
        EXPECT_FALSE(cut.created);
        Feed(MakeFrame(CommandCode::CreateFile));
        AnswerHead(MakeFrame(CommandCode::WriteFileData));
        AnswerHead(MakeFrame(CommandCode::WriteFileData));
        session.link.OnWatchdogExpired();
        ASSERT_FALSE(display.outcomes.empty());
        cut = display.outcomes.back().cut;
        EXPECT_EQ(display.outcomes.back().kind, Outcome::Kind::NoConnection);
        EXPECT_EQ(cut.what, CutWrite::What::Upload);
        EXPECT_EQ(cut.name, "a.ypl");
        EXPECT_TRUE(cut.created);
        EXPECT_EQ(cut.number, c.number);
        EXPECT_EQ(cut.bytesDone, 64u);
        EXPECT_EQ(cut.bytesTotal, 100u);
        EXPECT_EQ(display.status,
                  "Нет связи с устройством! Файл \"a.ypl\" записан не полностью (64 из 100 байт): " +
                      (c.number > 0 ? "удалите файл № " + std::to_string(c.number) + "."
                                    : std::string("найдите его в списке файлов и удалите.")));
    }
    // Its listing under way, the upload is through: nothing is cut.
    session.link.AbortQueue();
    Open();
    ASSERT_TRUE(session.store.QueueUpload("b.ypl", Frame(10, 1)).Queued());
    AnswerUpload(1);
    EXPECT_FALSE(session.link.DescribeRunning().Cut());
}

// An ending that drops uploads that never began names them; one whose create went out
// may be on the device and is told as cut.
TEST_F(UploadChecked, UploadsDroppedBeforeTheyBeganAreNamed) {
    session.store.ShowFreeSpace(FreeSpaceAnswer{1000});
    ASSERT_TRUE(session.store.QueueUpload("a.ypl", Frame(40, 1)).Queued());
    ASSERT_TRUE(session.store.QueueUpload("bc.ypl", Frame(40, 2)).Queued());
    ASSERT_TRUE(session.store.QueueUpload("d.ypl", Frame(40, 3)).Queued());
    Feed(ReadyFrame());  // the first create goes out, unanswered
    session.link.EndOperation(Outcome::Of(Outcome::Kind::Interrupted));
    ASSERT_FALSE(display.outcomes.empty());
    const Outcome& o = display.outcomes.back();
    EXPECT_EQ(o.notStarted, (std::vector<std::string>{"bc.ypl", "d.ypl"}));
    EXPECT_EQ(o.cut.what, CutWrite::What::Upload);
    EXPECT_EQ(display.status,
              "Операция прервана! Файл \"a.ypl\" может остаться в устройстве неполным: проверьте список файлов и "
              "удалите его, если он там есть. Файлы \"bc.ypl\" и \"d.ypl\" не записаны.");
}

}  // namespace
}  // namespace brimsel::testing
