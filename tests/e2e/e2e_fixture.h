#pragma once
// The core on the main window's own wiring (DeviceWiring: the real QtSerialPort, a real Qt
// timer as the watchdog), against the simulated device on a pseudo-terminal. Waits are on
// conditions, never on fixed delays.
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "event_wait.h"
#include "fake_dialogs.h"
#include "fake_listing_view.h"
#include "fakes.h"
#include "platform/wiring/device_wiring.h"
#include "actions/technician_actions.h"
#include "link/cp1251.h"
#include "sim/pty_simulator.h"
#include "window_words/listing_words.h"

namespace brimsel::testing {

class EndToEnd : public ::testing::Test {
protected:
    EndToEnd() { serial.SetBaudRate(1000000); }
    ~EndToEnd() override {
        serial.ClosePort();
        if (sim) sim->Stop();
        std::error_code ec;
        if (!scratch.empty()) std::filesystem::remove_all(scratch, ec);
    }

    static sim::SimOptions Options() {
        sim::SimOptions o;
        o.readyInterval = std::chrono::milliseconds(20);
        return o;
    }
    void StartDevice(sim::SimOptions options) {
        if (sim) sim->Stop();
        sim = std::make_unique<sim::PtySimulator>(std::move(options));
        sim->Start();
        portName = sim->SlavePath();
    }

    // Runs the event loop until the condition holds.
    static bool Until(const std::function<bool()>& condition, int ms = 60000) {
        return RunEventsUntil(condition, ms);
    }
    // Until the operation ended: nothing queued and the port closed.
    bool Settled(int ms = 60000) {
        return Until([this] { return session.link.Queue().empty() && !serial.IsOpen(); }, ms);
    }

    // Start-up and the refresh button do exactly this.
    void Refresh() {
        session.store.QueueListing();
    }

    std::vector<std::vector<std::string>> Rows() const {
        std::vector<std::vector<std::string>> rows;
        for (int r = 1; r < table.RowCount(); ++r)
            rows.push_back({table.Cell(0, r), table.Cell(1, r), table.Cell(2, r), table.Cell(3, r)});
        return rows;
    }
    // What the table must show for the device's files and free memory.
    static std::vector<std::vector<std::string>> ExpectedRows(const std::vector<sim::SimFile>& files,
                                                              std::uint16_t free) {
        std::vector<std::vector<std::string>> rows;
        for (std::size_t i = 0; i < files.size(); ++i)
            rows.push_back({std::to_string(i + 1), Cp1251ToUtf8(files[i].name.data(), files[i].name.size()),
                            FileTypeText(files[i].type), std::to_string(files[i].data.size()) + " б."});
        rows.push_back({"", "Свободно - " + std::to_string(free) + " байт", "", ""});
        return rows;
    }

    std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        if (scratch.empty()) {
            // One folder, not a folder per '/' of a parameterised test's name: the destructor
            // removes this folder, and a parent left behind would outlive every run.
            std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            std::replace(test.begin(), test.end(), '/', '-');
            scratch = std::filesystem::temp_directory_path() /
                      ("brimsel-e2e-" + std::to_string(::getpid()) + "-" + test);
            std::filesystem::create_directories(scratch);
        }
        const auto path = scratch / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    std::unique_ptr<sim::PtySimulator> sim;
    std::string portName = "/nonexistent";
    FakeDisplay display;
    FakeListingView table;
    FakeDialogs dialogs;
    DeviceWiring wiring{display, table, [this](const std::exception& error) { dialogs.ShowError(error.what()); },
                        [this] { return portName; }};
    DeviceSession& session = wiring.Session();
    PortByName& serial = wiring.Port();
    QtWatchdogTimer& timer = wiring.Watchdog();
    std::filesystem::path scratch;
};

inline std::vector<std::uint8_t> Pattern(std::size_t n, unsigned seed = 1) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 2654435761u + seed) >> 13);
    return bytes;
}

}  // namespace brimsel::testing
