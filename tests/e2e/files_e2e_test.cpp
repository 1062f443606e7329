/*
 * End-to-end checks of storing, listing and deleting files, run against a simulated device. SetUp
 * starts a device with default options; tests that need a small memory or sample files start
 * another with their own. Operations go through the dialogs or the store, Settled() lets the
 * exchange finish, and then the simulator's files are compared with the table rows. Refusals are
 * checked straight after the call, with no wait.
 */
#include "e2e_fixture.h"

namespace brimsel::testing {
namespace {

class Files : public EndToEnd {
protected:
    void SetUp() override { StartDevice(Options()); }
    // A failed ASSERT here leaves only Upload, so the calling test carries on with its own checks.
    void Upload(const std::string& path) {
        dialogs.chosenFile = path;
        AddFile(dialogs, session.store);
        ASSERT_TRUE(Settled());
    }
};

// Builds an intersection file whose block starts at byte 1024 and holds its length in bytes 5 and
// 6, low byte first: 300 is stored as 2C 01. The size must be at least 1031, or the writes run
// past the vector.
std::vector<std::uint8_t> RingFile(std::size_t size, std::uint16_t count) {
    auto file = Pattern(size, 5);
    file[1029] = static_cast<std::uint8_t>(count);
    file[1030] = static_cast<std::uint8_t>(count >> 8);
    return file;
}

TEST_F(Files, EachTypeIsStoredAndListedWithItsSizeAndType) {
    struct Case { std::string name; std::vector<std::uint8_t> content; std::uint16_t type; std::size_t size; };
    const std::vector<Case> cases = {
        {"module.vmd", Pattern(100), TypeCode(FileType::Program), 100},
        {"cross.x0", RingFile(1200, 300), TypeCode(FileType::Intersection), 300},  // wraps past the end
        {"slave.X1", RingFile(1031, 40), TypeCode(FileType::Intersection), 40},
        {"plan.ypl", Pattern(65), TypeCode(FileType::YearPlan), 65},
        {"notes.txt", Pattern(1), 0, 1},
        {"План.ypl", Pattern(32), TypeCode(FileType::YearPlan), 32},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const std::string path = WriteFile(c.name, c.content);
        Upload(path);
        EXPECT_EQ(display.status, "Операция успешно завершена.") << c.name;
        const auto files = sim->Files();
        ASSERT_EQ(files.size(), i + 1) << c.name;
        EXPECT_EQ(files[i].type, c.type);
        EXPECT_EQ(files[i].data.size(), c.size);
        std::string name = Utf8ToCp1251(path);
        // Padding depends on the CP1251 length, where a Cyrillic letter is one byte: 20 bytes
        // become 21, while 21 stay as they are.
        if (name.size() % 2 == 0) name += ' ';
        EXPECT_EQ(std::string(files[i].name.begin(), files[i].name.end()), name);
        // An intersection file is stored as its block alone, so its data cannot equal the whole
        // content.
        if (c.type != TypeCode(FileType::Intersection)) {
            EXPECT_EQ(files[i].data, c.content) << c.name;
        }
        EXPECT_EQ(table.Cell(2, static_cast<int>(i) + 1), FileTypeText(c.type));
        EXPECT_EQ(table.Cell(3, static_cast<int>(i) + 1), std::to_string(c.size) + " б.");
    }
    // The ring block: 300 bytes from 1024 on, continuing at byte 0.
    const auto ring = RingFile(1200, 300);
    std::vector<std::uint8_t> block;
    // k = 175 reads byte 1199, the last one, and k = 176 wraps to byte 0.
    for (std::size_t k = 0; k < 300; ++k) block.push_back(ring[(1024 + k) % 1200]);
    EXPECT_EQ(sim->Files()[1].data, block);
    EXPECT_EQ(Rows(), ExpectedRows(sim->Files(), sim->FreeSpace()));
}

TEST_F(Files, UploadIsRefusedWhenTheDeviceIsFull) {
    auto o = Options();
    o.capacity = 300;
    StartDevice(o);
    Refresh();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(session.store.FreeSpace(), 300);
    // Exactly as many bytes as are free: 300 against 300 is already refused.
    const std::string path = WriteFile("big.vmd", Pattern(300));
    dialogs.chosenFile = path;
    AddFile(dialogs, session.store);
    EXPECT_EQ(display.status, "Файл слишком большой");
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_TRUE(sim->Files().empty());
}

TEST_F(Files, DeletingOneRenumbersTheRows) {
    auto o = Options();
    o.samples = true;
    StartDevice(o);
    Refresh();
    ASSERT_TRUE(Settled());
    auto files = sim->Files();
    // With three files, at least one follows the deleted row and has to move up.
    ASSERT_GE(files.size(), 3u);
    session.store.DeleteListed(1);
    ASSERT_TRUE(Settled());
    files.erase(files.begin() + 1);
    EXPECT_EQ(sim->Files(), files);
    EXPECT_EQ(Rows(), ExpectedRows(files, sim->FreeSpace()));
}

TEST_F(Files, EraseAllAfterYesLeavesAnEmptyListWithAllMemoryFree) {
    auto o = Options();
    o.samples = true;
    StartDevice(o);
    Refresh();
    ASSERT_TRUE(Settled());
    // Answering no must leave the port closed and the files in place.
    dialogs.answerYes = false;
    EraseAll(dialogs, session.store);
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_FALSE(sim->Files().empty());
    dialogs.answerYes = true;
    EraseAll(dialogs, session.store);
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(sim->Files().empty());
    EXPECT_EQ(Rows(), ExpectedRows({}, 65535));
    EXPECT_EQ(display.status, "Операция успешно завершена.");
}

}  // namespace
}  // namespace brimsel::testing
