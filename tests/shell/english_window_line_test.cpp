// The English window against the simulated console behind a slow adapter: the listing's
// types, sizes and free memory, the status after each operation, the delete question and
// the slow line's note are English.
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

#include <fstream>
#include <memory>

#include "english_window_fixture.h"
#include "event_wait.h"
#include "file_table_grid.h"
#include "link/cp1251.h"
#include "sim/pty_simulator.h"
#include "window_behind_adapter.h"

namespace brimsel::testing {
namespace {

constexpr int kEnglishLineWaitMs = 30000;

class EnglishWindowOnALine : public BehindAdapter<EnglishWindowTest> {
protected:
    // The operation has ended and the window shows how.
    bool Settled() { return SettledWithin(kEnglishLineWaitMs); }
};

TEST_F(EnglishWindowOnALine, ListsUploadsAndAsksInEnglish) {
    StartDevice(std::chrono::milliseconds(16));
    NoteBoxes(QMessageBox::No);
    StartInEnglish();
    window->show();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(window->StatusText(), QStringLiteral("The operation completed successfully."));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("LUM-9 console. File manager."));

    const FileTable& table = *Child<FileTable>(*window, "fileTable");
    const auto files = device->Files();
    ASSERT_EQ(GridRowCount(table), static_cast<int>(files.size()) + 2);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        EXPECT_EQ(GridCell(table, 2, row), FileTypeText(files[i].type, Language::English));
        EXPECT_EQ(GridCell(table, 3, row), std::to_string(files[i].data.size()) + " B");
    }
    EXPECT_EQ(GridCell(table, 1, static_cast<int>(files.size()) + 1),
              "Free - " + std::to_string(device->FreeSpace()) + " bytes");
    ExpectNoRussian(ReadableTexts(*window));

    // The adapter held every exchange back: told once, after the first listing.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Warning"));
    const QRegularExpression note(QRegularExpression::anchoredPattern(
        QStringLiteral("The line holds data back by about \\d+ ms: writing will be slow\\.")));
    EXPECT_TRUE(note.match(boxes[0].text).hasMatch()) << boxes[0].text.toStdString();

    // Delete on the first file's row, answered No.
    boxes.clear();
    Child<FileTable>(*window, "fileTable")->setCurrentIndex(table.model()->index(0, kNameColumn));
    window->DeleteCurrentFile();
    ASSERT_EQ(boxes.size(), 1u);
    const std::string first = Cp1251ToUtf8(files[0].name.data(), files[0].name.size());
    EXPECT_EQ(boxes[0].text, QString::fromStdString("Delete file no. 1 \"" + first + "\"?"));

    // A file dropped on the window goes up, and the listing after it.
    QTemporaryDir folder;
    const std::string path = QDir::toNativeSeparators(folder.filePath(QStringLiteral("PLAN.YPL"))).toStdString();
    std::ofstream(path, std::ios::binary) << std::string(64, 'p');
    window->AddDroppedFiles({{path, DroppedItem::Kind::File}});
    ASSERT_TRUE(Settled());
    EXPECT_EQ(window->StatusText(), QStringLiteral("The operation completed successfully."));
    EXPECT_EQ(device->Files().size(), files.size() + 1);
    ExpectNoRussian(ReadableTexts(*window));
}

}  // namespace
}  // namespace brimsel::testing
