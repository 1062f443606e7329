// The real window against the simulated console on a pseudo-terminal: start-up lists the
// device's files, Cyrillic names included, and the refresh button lists them again.
#include <QLabel>
#include <QToolButton>

#include "event_wait.h"
#include "shell_fixture.h"
#include "store/cp1251.h"
#include "store/file_store.h"
#include "tools/sim/pty_simulator.h"

namespace brimsel::testing {
namespace {

class WindowWithDevice : public ShellTest {
protected:
    WindowWithDevice() {
        sim::SimOptions options;
        options.samples = true;
        options.readyInterval = std::chrono::milliseconds(20);
        device = std::make_unique<sim::PtySimulator>(options);
        device->Start();
    }
    bool Settled() {
        return RunEventsUntil([this] { return Child<QLabel>(*window, "queueCounter")->text() == "0" && !window->SerialPort().PortOpen(); }, 30000);
    }
    void ExpectListing() {
        const auto files = device->Files();
        ASSERT_EQ(Child<FileTable>(*window, "fileTable")->RowCount(), static_cast<int>(files.size()) + 2);
        for (std::size_t i = 0; i < files.size(); ++i) {
            const int row = static_cast<int>(i) + 1;
            EXPECT_EQ(Child<FileTable>(*window, "fileTable")->Cell(0, row), std::to_string(row));
            EXPECT_EQ(Child<FileTable>(*window, "fileTable")->Cell(1, row), Cp1251ToUtf8(files[i].name.data(), files[i].name.size()));
            EXPECT_EQ(Child<FileTable>(*window, "fileTable")->Cell(2, row), FileTypeName(files[i].type));
            EXPECT_EQ(Child<FileTable>(*window, "fileTable")->Cell(3, row), std::to_string(files[i].data.size()) + " б.");
        }
        EXPECT_EQ(Child<FileTable>(*window, "fileTable")->Cell(1, static_cast<int>(files.size()) + 1),
                  "Свободно - " + std::to_string(device->FreeSpace()) + " байт");
    }
    std::unique_ptr<sim::PtySimulator> device;
};

TEST_F(WindowWithDevice, StartUpListsTheFilesAndRefreshListsThemAgain) {
    Store("ComPort", QString::fromStdString(device->SlavePath()));
    Store("Device", 0);
    Start();
    window->show();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(window->StatusText(), Text("Операция успешно завершена."));
    ExpectListing();
    bool cyrillic = false;
    for (int row = 1; row < Child<FileTable>(*window, "fileTable")->RowCount(); ++row)
        cyrillic |= Child<FileTable>(*window, "fileTable")->CellText(1, row) == Text("Перекресток.x1");
    EXPECT_TRUE(cyrillic);

    // The device changes behind the program's back; refresh shows the change.
    device->WithDevice([](sim::SimDevice& d) {
        sim::SimFile file;
        file.type = ftYearPlan;
        const std::string name = Utf8ToCp1251("Новый план.ypl");
        file.name.assign(name.begin(), name.end());
        file.data.assign(40, 0x11);
        d.AddFile(file);
    });
    Child<QToolButton>(*window, "refreshButton")->click();
    ASSERT_TRUE(Settled());
    ExpectListing();
    EXPECT_EQ(Child<FileTable>(*window, "fileTable")->CellText(1, Child<FileTable>(*window, "fileTable")->RowCount() - 2), Text("Новый план.ypl"));
}

}  // namespace
}  // namespace brimsel::testing
