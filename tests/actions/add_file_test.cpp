// Adding a file as the technician does it: the file dialog with its filters, the file read
// from disk whatever its name or length, and what a file that cannot be read does.
#include "actions_fixture.h"
#include "link/cp1251.h"

namespace brimsel::testing {
namespace {

using AddingAFile = ActionsFixture;

TEST_F(AddingAFile, WorkedExampleComesOutByteForByte) {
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
    const std::vector<std::pair<CommandCode, Frame>> expected = {
        {CommandCode::CreateFile, header},
        {CommandCode::WriteFileData, chunk(0x12, 0, 32)},
        {CommandCode::WriteFileData, chunk(0x32, 32, 32)},
        {CommandCode::WriteFileData, chunk(0x52, 64, 6)},
    };
    EXPECT_EQ(Queued(), expected);
    const std::vector<std::uint8_t> lengths = {19, 36, 36, 10};
    for (std::size_t i = 0; i < lengths.size(); ++i) EXPECT_EQ(session.link.Queue()[i].length, lengths[i]);
    // An upload leaves the progress bar to the listing its create answer brings.
    EXPECT_EQ(display.progressMax, 0u);
    EXPECT_EQ(display.counter, "4");
}

TEST_F(AddingAFile, DataIsCutIntoPiecesOfAtMost32) {
    struct Case { std::size_t d; std::vector<std::uint8_t> pieces; };
    for (const Case& c : {Case{1, {1}}, Case{32, {32}}, Case{33, {32, 1}}, Case{64, {32, 32}}}) {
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

TEST_F(AddingAFile, BeforeAnyListingTheLimitIs10000) {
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

TEST_F(AddingAFile, AFileWhosePathIsOver260CharactersIsRead) {
    // Folders a file dialog can reach, made the way Windows makes them past 260 characters.
    std::filesystem::path folder = ScratchFolder();
    for (char c : std::string("abcde")) folder /= std::string(60, c);
    std::filesystem::create_directories(LongPathForm(folder));
    const auto path = folder / std::filesystem::path(u8"план.ypl");
    ASSERT_GT(path.native().size(), 300u);
    WriteFile(LongPathForm(path), Bytes(40));

    dialogs.answerYes = true;
    UploadFile(dialogs, session.store, Utf8(path));
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors.front();
    // Past 200 characters the device is given the file name alone: the technician is told
    // the name it will be found under (without the padding space), and agrees first.
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].second,
              "Путь к файлу длиннее 200 символов, и файл будет сохранен в устройстве под именем без папок:\n\r"
              "план.ypl\n\rПродолжить?");
    const auto q = Queued();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(std::string(q[0].second.begin() + 5, q[0].second.begin() + 5 + q[0].second[4]),
              Utf8ToCp1251("план.ypl") + " ");

    // Declined: nothing is queued.
    session.link.AbortQueue();
    dialogs.answerYes = false;
    UploadFile(dialogs, session.store, Utf8(path));
    EXPECT_EQ(dialogs.questions.size(), 2u);
    EXPECT_TRUE(session.link.Queue().empty());
}

TEST_F(AddingAFile, ANameTheDeviceCannotHoldIsRefusedAndACutOneAskedFirst) {
    // A character outside code page 1251: the error box names it and where it stands (the
    // whole path is the stored name, so a folder counts); nothing is read or queued.
    // A UTF-8 name made into a path as such: from a plain string, Windows would read it in
    // the ANSI code page.
    const std::string folderName = "папка中";
    std::filesystem::create_directories(ScratchFolder() /
                                        std::filesystem::path(std::u8string(folderName.begin(), folderName.end())));
    const struct {
        std::string file;
        const char* advice;
    } cases[] = {
        {"план中.ypl", "Переименуйте файл."},
        {"папка中/план.ypl",
         "Эти символы стоят в имени папки на пути к файлу: переименуйте папку или перенесите файл в другую папку."},
        {"папка中/план中.ypl", "Эти символы стоят и в имени файла, и в имени папки на пути к нему: переименуйте их."},
    };
    for (const auto& c : cases) {
        dialogs.errors.clear();
        const std::string path = Utf8(TempFile(c.file, Bytes(10)));
        UploadFile(dialogs, session.store, path);
        ASSERT_EQ(dialogs.errors.size(), 1u);
        EXPECT_EQ(dialogs.errors[0], "Имя файла \"" + path +
                                         "\" не может быть сохранено в устройстве: в кодировке Windows-1251 нет "
                                         "символов 中 (U+4E2D). " + c.advice);
        EXPECT_TRUE(session.link.Queue().empty());
        EXPECT_EQ(port.opens, 0);
    }
    dialogs.errors.clear();

    // A file name part longer than the device keeps: stored cut only once agreed to.
    std::filesystem::path folder = ScratchFolder() / std::string(200, 'd');
    std::filesystem::create_directories(LongPathForm(folder));
    const std::string longName = std::string(246, 'n') + ".ypl";
    const auto path = folder / longName;
    WriteFile(LongPathForm(path), Bytes(10));
    for (const bool agreed : {false, true}) {
        dialogs.questions.clear();
        dialogs.answerYes = agreed;
        UploadFile(dialogs, session.store, Utf8(path));
        ASSERT_EQ(dialogs.questions.size(), 1u);
        EXPECT_EQ(dialogs.questions[0].first, "Warning");
        EXPECT_EQ(dialogs.questions[0].second, "Имя файла слишком длинное и будет сохранено в устройстве укороченным:\n\r" +
                                                   longName.substr(0, 241) + "\n\rПродолжить?");
        const auto q = Queued();
        ASSERT_EQ(q.size(), agreed ? 2u : 0u);
        if (agreed) {
            EXPECT_EQ(std::string(q[0].second.begin() + 5, q[0].second.begin() + 5 + q[0].second[4]),
                      longName.substr(0, 241));
        }
    }
    EXPECT_TRUE(dialogs.errors.empty());
}

// A file that cannot be stored as it is goes to the error box, naming it, and nothing is
// queued: one that is not there, one with nothing in it, and an intersection file whose
// ring block, all the device would store of it, has length 0.
TEST_F(AddingAFile, AMissingOrEmptyFileIsRefusedInAnErrorBox) {
    const std::string empty = Utf8(TempFile("пусто.ypl", {}));
    const std::string emptyRing = Utf8(TempFile("кольцо.x0", RingFile(1100, 0)));
    const std::string emptyRingSlave = Utf8(TempFile("кольцо.X1", RingFile(1031, 0)));
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {"/nonexistent/dir/plan.ypl", "Файл \"/nonexistent/dir/plan.ypl\" не найден."},
        {empty, "Файл \"" + empty + "\" пуст: записывать в устройство нечего."},
        {emptyRing, "Файл \"" + emptyRing + "\" пуст: записывать в устройство нечего."},
        {emptyRingSlave, "Файл \"" + emptyRingSlave + "\" пуст: записывать в устройство нечего."},
    };
    for (const auto& c : cases) {
        dialogs.errors.clear();
        UploadFile(dialogs, session.store, c.path);
        EXPECT_EQ(dialogs.errors, std::vector<std::string>{c.error});
        EXPECT_TRUE(session.link.Queue().empty());
        EXPECT_EQ(port.opens, 0);
    }
}

TEST_F(AddingAFile, AFileThatIsNoRegularFileIsRefusedWithoutWaitingOnIt) {
    for (const auto& path : NotRegularFiles(".ypl")) {
        dialogs.errors.clear();
        UploadFile(dialogs, session.store, Utf8(path));
        ASSERT_EQ(dialogs.errors.size(), 1u) << path;
        EXPECT_NE(dialogs.errors[0].find(Utf8(path)), std::string::npos);
        EXPECT_EQ(dialogs.errors[0], "Невозможно открыть файл \"" + Utf8(path) +
                                         "\": это не обычный файл (папка, канал или устройство).");
        EXPECT_TRUE(session.link.Queue().empty());
        EXPECT_EQ(port.opens, 0);
    }
}

TEST_F(AddingAFile, ButtonOffersSixFiltersOpensThePortAndQueues) {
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

TEST_F(AddingAFile, CancelledChoiceDoesNothing) {
    dialogs.chosenFile = std::nullopt;
    AddFile(dialogs, session.store);
    EXPECT_FALSE(port.open);
    EXPECT_EQ(port.opens, 0);
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_TRUE(dialogs.errors.empty());
}

// The dialog lets a name be typed that no file has, or a FIFO be picked: the technician is
// told why nothing happens, and the port stays closed.
TEST_F(AddingAFile, AChoiceThatIsNoFileSaysWhy) {
    std::vector<std::pair<std::string, std::string>> cases = {
        {"/nonexistent/x.vmd", "Файл \"/nonexistent/x.vmd\" не найден."},
    };
    for (const auto& path : NotRegularFiles(".vmd"))
        cases.emplace_back(Utf8(path), "Невозможно открыть файл \"" + Utf8(path) +
                                           "\": это не обычный файл (папка, канал или устройство).");
    for (const auto& [path, error] : cases) {
        dialogs.errors.clear();
        dialogs.chosenFile = path;
        AddFile(dialogs, session.store);
        EXPECT_EQ(dialogs.errors, std::vector<std::string>{error}) << path;
        EXPECT_EQ(port.opens, 0);
        EXPECT_TRUE(session.link.Queue().empty());
    }
}

}  // namespace
}  // namespace brimsel::testing
