#include <numeric>

#include "session_fixture.h"
#include "store/cp1251.h"
#include "platform/read_file.h"

namespace brimsel::testing {
namespace {

Frame Bytes(std::size_t n, std::uint8_t first = 0) {
    Frame b(n);
    std::iota(b.begin(), b.end(), first);
    return b;
}

Frame RingFile(std::size_t size, std::uint16_t count) {
    Frame f(size);
    for (std::size_t i = 0; i < size; ++i) f[i] = static_cast<std::uint8_t>(i * 7 + 3);
    f[1029] = static_cast<std::uint8_t>(count);
    f[1030] = static_cast<std::uint8_t>(count >> 8);
    return f;
}

class FileUpload : public SessionFixture {
protected:
    void SetFreeSpace(std::uint16_t value) {
        session.store.RequestDirectory();
        Feed(MakeFrame(cmdDirectory, {0}));
        Feed(MakeFrame(cmdFreeSpace, {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)}));
        ASSERT_EQ(session.store.FreeSpace(), value);
        ASSERT_TRUE(session.link.Queue().empty());
    }
    UploadPlan Plan(const std::string& path, Frame content) {
        UploadPlan plan;
        EXPECT_TRUE(PlanUpload(path, std::move(content), plan)) << path;
        return plan;
    }
    static std::string NameOf(const UploadPlan& plan) {
        return std::string(plan.header.begin() + 5, plan.header.begin() + 5 + plan.header[4]);
    }
};

TEST_F(FileUpload, WorkedExampleComesOutByteForByte) {
    const std::string example = "C:\\P\\a.ypl";
    if (std::filesystem::path(example).is_absolute()) {
        // Windows: the name is a real place on drive C. A folder found there is someone
        // else's and is left alone; one this test makes goes again at the end.
        const std::filesystem::path folder = "C:\\P";
        if (std::filesystem::exists(folder)) GTEST_SKIP() << "C:\\P exists already";
        std::error_code made;
        if (!std::filesystem::create_directory(folder, made)) GTEST_SKIP() << "C:\\P cannot be made: " << made.message();
        WriteFile(example, Bytes(70));
        UploadFile(dialogs, session.store, example);
        std::filesystem::remove_all(folder);
    } else {
        // Elsewhere: a file literally named C:\P\a.ypl in a scratch folder, opened by that
        // relative name.
        const auto file = TempFile(example, Bytes(70));
        const auto cwd = std::filesystem::current_path();
        std::filesystem::current_path(file.parent_path());
        UploadFile(dialogs, session.store, example);
        std::filesystem::current_path(cwd);
    }

    Frame header = {0x01, 0x00, 0x58, 0x00, 0x0B};
    for (char c : std::string("C:\\P\\a.ypl ")) header.push_back(static_cast<std::uint8_t>(c));
    header.insert(header.end(), {0x46, 0x00});
    auto chunk = [](std::uint16_t offset, std::size_t from, std::size_t k) {
        Frame p = {static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8),
                   static_cast<std::uint8_t>(k)};
        const Frame data = Bytes(k, static_cast<std::uint8_t>(from));
        p.insert(p.end(), data.begin(), data.end());
        return p;
    };
    const std::vector<std::pair<std::uint8_t, Frame>> expected = {
        {cmdCreateFile, header},
        {cmdWriteFileData, chunk(0x12, 0, 32)},
        {cmdWriteFileData, chunk(0x32, 32, 32)},
        {cmdWriteFileData, chunk(0x52, 64, 6)},
    };
    EXPECT_EQ(Queued(), expected);
    const std::vector<std::uint8_t> lengths = {19, 36, 36, 10};
    for (std::size_t i = 0; i < lengths.size(); ++i) EXPECT_EQ(session.link.Queue()[i].length, lengths[i]);
    // An upload leaves the progress bar to the listing its create answer brings.
    EXPECT_EQ(display.progressMax, 0u);
    EXPECT_EQ(display.counter, "4");
}

TEST_F(FileUpload, TypeFollowsTheExtensionInAnyLetterCase) {
    const Frame ring = RingFile(1100, 4);
    struct Case { std::string path; std::uint16_t type; bool ring; };
    const std::vector<Case> cases = {
        {"a.vmd", ftProgram, false}, {"A.VMD", ftProgram, false},
        {"a.x0", ftIntersection, true}, {"A.X0", ftIntersection, true}, {"a.X0", ftIntersection, true},
        {"b.x1", ftIntersection, true}, {"p.YpL", ftYearPlan, false},
        {"plan.ypl.bak", 0, false}, {"noextension", 0, false}, {"a.x", 0, false},
        {"C:\\dir.vmd\\file", 0, false}, {"/home/dir.x0/file", 0, false}, {"C:file", 0, false},
        {"/home/t/mod.vmd", ftProgram, false},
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

TEST_F(FileUpload, DataIsCutIntoPiecesOfAtMost32) {
    struct Case { std::size_t d; std::vector<std::uint8_t> pieces; };
    for (const Case& c : {Case{0, {}}, Case{32, {32}}, Case{33, {32, 1}}, Case{64, {32, 32}}}) {
        session.link.AbortQueue();
        // A name in Cyrillic letters, as Windows keeps it: read through the wide path.
        const auto path = TempFile("данные-" + std::to_string(c.d) + ".bin", Bytes(c.d));
        UploadFile(dialogs, session.store, Utf8(path));
        ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors.front();
        const auto q = Queued();
        ASSERT_EQ(q.size(), c.pieces.size() + 1) << c.d;
        const Frame& header = q[0].second;
        const std::size_t h = header.size();
        EXPECT_NE(std::string(header.begin() + 5, header.begin() + 5 + header[4])
                      .find(Utf8ToCp1251("данные-" + std::to_string(c.d) + ".bin")),
                  std::string::npos)
            << "the name goes out in code page 1251";
        EXPECT_EQ(header[2] | header[3] << 8, h + c.d);
        EXPECT_EQ(header[h - 2] | header[h - 1] << 8, c.d);
        std::size_t offset = h;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            const Frame& p = q[i + 1].second;
            EXPECT_EQ(p[0] | p[1] << 8, offset);
            EXPECT_EQ(p[2], c.pieces[i]);
            offset += c.pieces[i];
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

TEST_F(FileUpload, SizeTestAtTheExactBoundary) {
    const auto path = TempFile("x.bin", Bytes(100));  // name is the whole temp path
    UploadPlan plan;
    ASSERT_TRUE(PlanUpload(Utf8(path), Bytes(100), plan));
    const std::size_t need = plan.header.size() + 100 + 20;

    SetFreeSpace(static_cast<std::uint16_t>(need - 1));
    UploadFile(dialogs, session.store, Utf8(path));
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_EQ(display.status, "Файл слишком большой");
    EXPECT_EQ(port.opens, 0);  // refused before the port was opened
    const QueueOutcome outcome = session.store.QueueUpload(Utf8(path), Bytes(100));
    EXPECT_EQ(outcome.refusal, Refusal::NoRoom);
    EXPECT_EQ(outcome.reason, "Файл слишком большой");
    EXPECT_EQ(port.opens, 0);

    SetFreeSpace(static_cast<std::uint16_t>(need));
    display.status.clear();
    UploadFile(dialogs, session.store, Utf8(path));
    EXPECT_EQ(session.link.Queue().size(), 5u);
    EXPECT_TRUE(port.open);
}

TEST_F(FileUpload, BeforeAnyListingTheLimitIs10000) {
    const auto big = TempFile("big.bin", Frame(10000, 1));
    UploadFile(dialogs, session.store, Utf8(big));
    EXPECT_EQ(display.status, "Файл слишком большой");
    EXPECT_TRUE(session.link.Queue().empty());
    // A file far beyond any device's memory is refused without reading it all.
    const auto huge = TempFile("huge.bin", Frame(200000, 1));
    SetFreeSpace(65535);
    display.status.clear();
    UploadFile(dialogs, session.store, Utf8(huge));
    EXPECT_EQ(display.status, "Файл слишком большой");
    EXPECT_TRUE(session.link.Queue().empty());
}

TEST_F(FileUpload, AFileWhosePathIsOver260CharactersIsRead) {
    // Folders a file dialog can reach, made the way Windows makes them past 260 characters.
    std::filesystem::path folder = ScratchFolder();
    for (char c : std::string("abcde")) folder /= std::string(60, c);
    std::filesystem::create_directories(LongPathForm(folder));
    const auto path = folder / std::filesystem::path(u8"план.ypl");
    ASSERT_GT(path.native().size(), 300u);
    WriteFile(LongPathForm(path), Bytes(40));

    UploadFile(dialogs, session.store, Utf8(path));
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors.front();
    const auto q = Queued();
    ASSERT_EQ(q.size(), 3u);
    // Past 200 characters the device is given the file name alone.
    EXPECT_EQ(std::string(q[0].second.begin() + 5, q[0].second.begin() + 5 + q[0].second[4]),
              Utf8ToCp1251("план.ypl") + " ");
}

TEST_F(FileUpload, ShortIntersectionFileIsRefused) {
    for (const char* name : {"short.x0", "SHORT.X1"}) {
        display.status.clear();
        UploadFile(dialogs, session.store, Utf8(TempFile(name, Frame(1030, 0))));
        EXPECT_EQ(display.status, "Неверный формат файла") << name;
        EXPECT_TRUE(session.link.Queue().empty());
        EXPECT_EQ(port.opens, 0);
    }
    UploadFile(dialogs, session.store, Utf8(TempFile("ok.x0", RingFile(1031, 2))));
    EXPECT_EQ(session.link.Queue().size(), 2u);
}

TEST_F(FileUpload, UnreadableFileNamesThePathAndTheReason) {
    UploadFile(dialogs, session.store, "/nonexistent/dir/plan.ypl");
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_NE(dialogs.errors[0].find("/nonexistent/dir/plan.ypl"), std::string::npos);
    EXPECT_NE(dialogs.errors[0].find("No such file"), std::string::npos);
    EXPECT_TRUE(session.link.Queue().empty());
}

TEST_F(FileUpload, AFileThatIsNoRegularFileIsRefusedWithoutWaitingOnIt) {
    for (const auto& path : NotRegularFiles(".ypl")) {
        dialogs.errors.clear();
        UploadFile(dialogs, session.store, Utf8(path));
        ASSERT_EQ(dialogs.errors.size(), 1u) << path;
        EXPECT_NE(dialogs.errors[0].find(Utf8(path)), std::string::npos);
        EXPECT_NE(dialogs.errors[0].find("not a regular file"), std::string::npos) << dialogs.errors[0];
        EXPECT_TRUE(session.link.Queue().empty());
        EXPECT_EQ(port.opens, 0);
    }
}

TEST_F(FileUpload, ButtonOffersSixFiltersOpensThePortAndQueues) {
    dialogs.chosenFile = Utf8(TempFile("модуль.vmd", Bytes(5)));
    AddFile(dialogs, session.store);
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    const auto& request = dialogs.fileRequests[0];
    ASSERT_EQ(request.filters.size(), 6u);
    EXPECT_EQ(request.initialFilter, 4);
    EXPECT_EQ(request.filters[4].description, "Известные типы");
    EXPECT_EQ(request.filters[4].patterns, "*.vmd;*.x0;*.x1;*.ypl");
    EXPECT_EQ(request.filters[2].description, "Органзация перекрестка ВИРТ-6 (ведомый)");
    EXPECT_TRUE(port.open);
    EXPECT_EQ(session.link.Queue().size(), 2u);
}

TEST_F(FileUpload, CancelledOrMissingChoiceDoesNothing) {
    for (const std::optional<std::string>& choice :
         {std::optional<std::string>{}, std::optional<std::string>{"/nonexistent/x.vmd"},
          std::optional<std::string>{Utf8(std::filesystem::temp_directory_path())}}) {
        dialogs.chosenFile = choice;
        AddFile(dialogs, session.store);
        EXPECT_FALSE(port.open);
        EXPECT_EQ(port.opens, 0);
        EXPECT_TRUE(session.link.Queue().empty());
        EXPECT_TRUE(dialogs.errors.empty());
    }
}

TEST_F(FileUpload, CreateAnswerQueuesAListingBehindTheData) {
    Open();
    UploadFile(dialogs, session.store, Utf8(TempFile("d.bin", Bytes(40))));
    Feed(MakeFrame(cmdCreateFile));
    const auto q = Queued();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].first, cmdWriteFileData);
    EXPECT_EQ(q[1].first, cmdWriteFileData);
    EXPECT_EQ(q[2].first, cmdDirectory);
    EXPECT_EQ(display.progressMax, 4u);
}

}  // namespace
}  // namespace brimsel::testing
