// Several files brought at once, chosen together in the add dialog or dropped from the file
// manager: each goes through the checks one file does, in the order given, and what is
// refused is named once the rest have gone.
#include <functional>

#include "actions/dropped_files.h"
#include "actions_fixture.h"
#include "link/cp1251.h"

namespace brimsel::testing {
namespace {

class AddingSeveralFiles : public ActionsFixture {
protected:
    std::string File(const std::string& name, const Frame& content) { return Utf8(TempFile(name, content)); }
    // The names of the files the queue creates, in its order.
    std::vector<std::string> CreatedNames() const {
        std::vector<std::string> names;
        for (const auto& [code, payload] : Queued())
            if (code == CommandCode::CreateFile)
                names.push_back(Cp1251ToUtf8(payload.data() + 5, payload[4]));
        return names;
    }
    static std::string Stored(const std::string& path) {
        std::string name = Utf8ToCp1251(path);
        if (name.size() % 2 == 0) name += ' ';
        return Cp1251ToUtf8(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
    }
    static std::string NotAdded(const std::string& path, const std::string& why) {
        return "Файл \"" + path + "\" не добавлен: " + why;
    }
    using Warnings = std::vector<std::pair<std::string, std::string>>;
};

TEST_F(AddingSeveralFiles, ChosenTogetherTheyAreQueuedInTheOrderGiven) {
    const std::vector<std::string> paths = {File("второй.ypl", Bytes(40)), File("первый.vmd", Bytes(70)),
                                            File("третий.ypl", Bytes(5))};
    dialogs.chosenFiles = paths;
    AddFile(dialogs, session.store);
    EXPECT_EQ(CreatedNames(), (std::vector<std::string>{Stored(paths[0]), Stored(paths[1]), Stored(paths[2])}));
    // 2 + 1 + 3 data chunks behind their three creates.
    EXPECT_EQ(session.link.Queue().size(), 3u + 2 + 3 + 1);
    EXPECT_EQ(port.opens, 1);
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(dialogs.warnings.empty());
}

// The store refuses one file for its data; the others go, and one box names the refused
// with the refusal the status line showed for it.
TEST_F(AddingSeveralFiles, AFileTheStoreRefusesIsNamedOnceTheOthersHaveGone) {
    SetFreeSpace(2000);
    const std::string first = File("a.ypl", Bytes(1200));
    // Fits into the free memory alone, but not beside the upload queued before it.
    const std::string noRoom = File("b.ypl", Bytes(1200));
    const std::string small = File("c.ypl", Bytes(100));
    // An intersection file too short to carry its ring block.
    const std::string badFormat = File("d.x0", Bytes(100));
    const std::string last = File("e.vmd", Bytes(10));

    dialogs.chosenFiles = {first, noRoom, small, badFormat, last};
    AddFile(dialogs, session.store);
    EXPECT_EQ(CreatedNames(), (std::vector<std::string>{Stored(first), Stored(small), Stored(last)}));
    EXPECT_EQ(dialogs.warnings, (Warnings{{"Warning", NotAdded(noRoom, "Файл слишком большой") + "\n" +
                                                          NotAdded(badFormat, "Неверный формат файла")}}));
    EXPECT_TRUE(dialogs.errors.empty());
}

// One file alone keeps its refusal on the status line, with no box, as it always did.
TEST_F(AddingSeveralFiles, ASingleRefusedFileShowsNoBox) {
    for (const std::string& path : {File("big.ypl", Frame(10000, 1)), File("short.x0", Bytes(100))}) {
        dialogs.chosenFiles = {path};
        display.status.clear();
        AddFile(dialogs, session.store);
        EXPECT_FALSE(display.status.empty()) << path;
        EXPECT_TRUE(dialogs.warnings.empty()) << path;
        EXPECT_TRUE(session.link.Queue().empty()) << path;
    }
}

// A file refused in its own error box (a name the device cannot hold, nothing in it, gone
// since it was chosen) or by the technician (a cut name answered No) is skipped alone; the
// box of the store's refusals does not name it again.
TEST_F(AddingSeveralFiles, AFileStoppedBeforeTheStoreIsSkippedAlone) {
    std::filesystem::path longFolder = ScratchFolder() / std::string(200, 'd');
    std::filesystem::create_directories(LongPathForm(longFolder));
    const auto cut = longFolder / (std::string(246, 'n') + ".ypl");
    WriteFile(LongPathForm(cut), Bytes(10));

    const struct {
        const char* name;
        std::string path;
        bool errorBox;
    } cases[] = {
        {"outside code page 1251", File("план中.ypl", Bytes(10)), true},
        {"empty", File("пусто.ypl", {}), true},
        {"gone", Utf8(ScratchFolder() / "gone.ypl"), true},
        {"cut name declined", Utf8(cut), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.link.AbortQueue();
        dialogs.errors.clear();
        dialogs.warnings.clear();
        dialogs.questions.clear();
        dialogs.answerYes = false;
        const std::string before = File("до.ypl", Bytes(10));
        const std::string after = File("после.ypl", Bytes(10));
        dialogs.chosenFiles = {before, c.path, after};
        AddFile(dialogs, session.store);
        EXPECT_EQ(CreatedNames(), (std::vector<std::string>{Stored(before), Stored(after)}));
        ASSERT_EQ(dialogs.errors.size(), c.errorBox ? 1u : 0u);
        if (c.errorBox) {
            EXPECT_NE(dialogs.errors[0].find(c.path), std::string::npos) << dialogs.errors[0];
        }
        EXPECT_EQ(dialogs.questions.size(), c.errorBox ? 0u : 1u);
        EXPECT_TRUE(dialogs.warnings.empty());
    }
}

// A port that does not open ends the batch: nothing more could go, and no file after it is
// read or asked about. What was refused before it is still named.
TEST_F(AddingSeveralFiles, APortThatDoesNotOpenEndsTheBatch) {
    port.failOpen = true;
    const std::string badFormat = File("a.x0", Bytes(10));
    dialogs.chosenFiles = {badFormat, File("b.ypl", Bytes(10)), File("c.ypl", Bytes(10)), File("d.ypl", {})};
    AddFile(dialogs, session.store);
    EXPECT_EQ(port.opens, 1);
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_TRUE(dialogs.errors.empty()) << "the empty file after the port's failure is never read";
    EXPECT_EQ(dialogs.warnings, (Warnings{{"Warning", NotAdded(badFormat, "Неверный формат файла")}}));
}

// Each dialog opens in the folder it is handed and hands back the folder of the file
// chosen; a cancelled choice leaves the folder as it was.
TEST_F(AddingSeveralFiles, EachDialogOpensInItsFolderAndKeepsTheOneChosenFrom) {
    const auto other = ScratchFolder() / std::filesystem::path(u8"другая");
    std::filesystem::create_directories(other);
    const std::string plan = Utf8(other / "plan.ypl");
    WriteFile(std::filesystem::path(std::u8string(plan.begin(), plan.end())), Bytes(10));
    const std::string image = File("образ.fwb", Image(64));
    const struct {
        const char* dialog;
        std::string chosen;
        std::function<void(std::string*)> open;
    } cases[] = {
        {"addFileDialog", plan, [this](std::string* folder) { AddFile(dialogs, session.store, folder); }},
        {"imageDialog", image, [this](std::string* folder) { WriteImage(dialogs, session.firmware, folder); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        std::string folder = "/где-то/раньше";
        dialogs.fileRequests.clear();
        dialogs.chosenFile = std::nullopt;
        dialogs.chosenFiles.clear();
        c.open(&folder);
        ASSERT_EQ(dialogs.fileRequests.size(), 1u);
        EXPECT_EQ(dialogs.fileRequests[0].dialogName, c.dialog);
        EXPECT_EQ(dialogs.fileRequests[0].directory, "/где-то/раньше");
        EXPECT_EQ(folder, "/где-то/раньше") << "cancelled";

        dialogs.chosenFile = c.chosen;
        c.open(&folder);
        EXPECT_EQ(folder, Utf8(std::filesystem::path(std::u8string(c.chosen.begin(), c.chosen.end())).parent_path()));
        EXPECT_FALSE(session.link.Queue().empty());
        session.link.AbortQueue();
    }
}

class DroppingFiles : public AddingSeveralFiles {
protected:
    static DroppedItem Dropped(std::string path, DroppedItem::Kind kind = DroppedItem::Kind::File) {
        return {std::move(path), kind};
    }
};

// Folders and addresses that name no file here are refused by name, in the one box with
// the store's refusals; the files among them still go, in their order.
TEST_F(DroppingFiles, FilesGoAndWhatIsNoFileIsNamed) {
    const std::string first = File("a.ypl", Bytes(10));
    const std::string badFormat = File("b.x0", Bytes(10));
    const std::string last = File("c.vmd", Bytes(10));
    const std::string folder = Utf8(ScratchFolder());
    AddDropped(dialogs, session.store, session.firmware,
               {Dropped(first), Dropped(folder, DroppedItem::Kind::Folder), Dropped(badFormat),
                Dropped("https://example.org/plan.ypl", DroppedItem::Kind::NotLocal), Dropped(last)});
    EXPECT_EQ(CreatedNames(), (std::vector<std::string>{Stored(first), Stored(last)}));
    EXPECT_EQ(dialogs.warnings,
              (Warnings{{"Warning", "\"" + folder + "\" - папка, а не файл: добавлять можно только файлы.\n"
                                    "\"https://example.org/plan.ypl\" - не файл на этом компьютере: добавлять можно "
                                    "только файлы.\n" +
                                        NotAdded(badFormat, "Неверный формат файла")}}));

    // A folder dropped alone is named all the same.
    dialogs.warnings.clear();
    AddDropped(dialogs, session.store, session.firmware, {Dropped(folder, DroppedItem::Kind::Folder)});
    EXPECT_EQ(dialogs.warnings,
              (Warnings{{"Warning", "\"" + folder + "\" - папка, а не файл: добавлять можно только файлы."}}));
}

// A main program image erases the device: dropped alone it is written only after the
// image button's question; beside anything else nothing of the drop is done.
TEST_F(DroppingFiles, AnImageIsWrittenAloneAndOnlyAfterYes) {
    const std::string image = File("образ.FwB", Image(100));
    for (const bool agreed : {false, true}) {
        dialogs.questions.clear();
        dialogs.answerYes = agreed;
        AddDropped(dialogs, session.store, session.firmware, {Dropped(image)});
        EXPECT_EQ(dialogs.questions,
                  (Warnings{{"Warning", "Все данные в пульте будут утеряны!\n\rПодтвердите операцию"}}));
        EXPECT_EQ(session.link.Queue().size(), agreed ? 2u * 4 + 1 : 0u);
        EXPECT_EQ(port.opens, agreed ? 1 : 0);
    }
    session.link.AbortQueue();
    dialogs.questions.clear();

    const std::string other = File("второй.fwb", Image(100));
    const std::vector<std::vector<DroppedItem>> refused = {
        {Dropped(image), Dropped(other)},
        {Dropped(File("план.ypl", Bytes(10))), Dropped(image)},
        {Dropped(image), Dropped(Utf8(ScratchFolder()), DroppedItem::Kind::Folder)},
    };
    for (const auto& items : refused) {
        dialogs.warnings.clear();
        AddDropped(dialogs, session.store, session.firmware, items);
        EXPECT_EQ(dialogs.warnings, (Warnings{{"Warning", "Основную программу можно записать только одну и без других "
                                                          "файлов: перетащите файл *.fwb отдельно."}}));
        EXPECT_TRUE(dialogs.questions.empty());
        EXPECT_TRUE(session.link.Queue().empty());
    }
    // Windows names keep no case.
    EXPECT_FALSE(IsImageName("план.ypl"));
    EXPECT_TRUE(IsImageName("C:\\ПРОШИВКИ\\ЛУМ9.FWB"));
}

}  // namespace
}  // namespace brimsel::testing
