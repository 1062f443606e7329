// The window, as the program builds it from its stored settings, with a network port for
// its port: its start-up listing goes through the real ser2net to the simulated console,
// and the grid shows the files the device's store holds, the name with я (0xFF) included.
#include <QLabel>

#include "event_wait.h"
#include "file_table_grid.h"
#include "link/cp1251.h"
#include "ser2net_fixture.h"
#include "shell/slow_adapter_text.h"
#include "shell_fixture.h"
#include "store/listed_files.h"
#include "window_words/listing_words.h"

namespace brimsel::testing {
namespace {

// The processes end after the window has gone (bases are destroyed last to first).
class WindowThroughSer2net : public ServedDevice, public ShellTest, public ::testing::WithParamInterface<Setup> {
protected:
    void SetUp() override {
        if (!Ser2netInstalled()) GTEST_SKIP() << kNoSer2net;
    }
    // The operation has ended and the window shows how: the port closed, the counter at
    // zero and nothing left for the presenter to paint.
    bool Settled() {
        return RunEventsUntil(
            [this] {
                return Child<QLabel>(*window, "queueCounter")->text() == "0" && !window->Port().IsOpen() &&
                       !window->Presenter().Pending();
            },
            30000);
    }
};

TEST_P(WindowThroughSer2net, ItsFirstListingShowsTheDevicesFiles) {
    ASSERT_NO_FATAL_FAILURE(StartDevice());
    ASSERT_NO_FATAL_FAILURE(StartServer(GetParam()));
    Store("ComPort", QString::fromStdString(ServerPort()));
    Store("Device", 0);
    Start();
    window->show();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(window->StatusText(), Text("Операция успешно завершена."));
    // A line that holds each exchange back is said in a box once a run, and on a busy machine
    // even ser2net on 127.0.0.1 does; any other box is a fault.
    for (const QString& message : modal.messages)
        if (!message.startsWith(QString::fromUtf8(slow_adapter_text::kLineDelayBefore)))
            ADD_FAILURE() << "a box: " << message.toStdString();

    const std::vector<StoredFile> files = ReadStore(StoreDir()).files;
    const FileTable& grid = *Child<FileTable>(*window, "fileTable");
    ASSERT_EQ(GridRowCount(grid), static_cast<int>(files.size()) + 2);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        EXPECT_EQ(GridCell(grid, 0, row), std::to_string(row));
        EXPECT_EQ(GridCell(grid, 1, row), Cp1251ToUtf8(files[i].name.data(), files[i].name.size()));
        EXPECT_EQ(GridCell(grid, 2, row), FileTypeText(files[i].type));
        EXPECT_EQ(GridCell(grid, 3, row), std::to_string(files[i].data.size()) + " б.");
    }
    EXPECT_EQ(GridCell(grid, 1, static_cast<int>(files.size()) + 1),
              "Свободно - " + std::to_string(FreeMemory(files)) + " байт");
}

INSTANTIATE_TEST_SUITE_P(Network, WindowThroughSer2net, ::testing::Values(kRawTuned, kTelnetTuned),
                         [](const ::testing::TestParamInfo<Setup>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brimsel::testing
