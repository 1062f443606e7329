// Fault drills: each operation over a damaged line must end exactly as over a clean one,
// and a dead line must end by the watchdog with nothing left behind.
#include <QProcess>

#include "e2e_fixture.h"

namespace brimsel::testing {
namespace {

enum class Operation { Listing, Upload, Firmware };

struct Fault {
    const char* name;
    std::function<void(sim::SimOptions&)> apply;
};

const std::vector<Fault>& LineFaults() {
    static const std::vector<Fault> faults = {
        {"clean", [](sim::SimOptions&) {}},
        {"noise", [](sim::SimOptions& o) { o.noiseRate = 0.3; }},
        {"tiny chunks", [](sim::SimOptions& o) { o.chunks = true; }},
        {"corrupted checksums", [](sim::SimOptions& o) { o.corruptRate = 0.03; }},
        {"every 7th answer dropped", [](sim::SimOptions& o) { o.dropEvery = 7; }},
        {"every ready twice, repeats executed", [](sim::SimOptions& o) {
             o.doubleReady = true;
             o.executeRepeats = true;
         }},
        {"all at once", [](sim::SimOptions& o) {
             o.noiseRate = 0.2;
             o.chunks = true;
             o.corruptRate = 0.02;
             o.dropEvery = 11;
         }},
    };
    return faults;
}

class FaultDrill : public EndToEnd,
                   public ::testing::WithParamInterface<std::tuple<Operation, std::size_t>> {};

TEST_P(FaultDrill, EndsAsOverACleanLine) {
    const auto [operation, faultIndex] = GetParam();
    const Fault& fault = LineFaults()[faultIndex];
    auto o = Options();
    o.samples = true;
    o.seed = 1234 + faultIndex;
    fault.apply(o);
    StartDevice(o);
    const auto before = sim->Files();
    const auto upload = Pattern(1000, 77);
    const auto image = Pattern(8000, 78);

    switch (operation) {
        case Operation::Listing:
            Refresh();
            break;
        case Operation::Upload:
            dialogs.chosenFile = WriteFile("drill.vmd", upload);
            AddFile(dialogs, session.store);
            break;
        case Operation::Firmware:
            dialogs.chosenFile = WriteFile("drill.fwb", image);
            WriteImage(dialogs, session.firmware);
            break;
    }
    ASSERT_TRUE(Settled(120000)) << fault.name;
    EXPECT_EQ(display.status, operation == Operation::Firmware ? "Программирование успешно завершено"
                                                                : "Операция успешно завершена.")
        << fault.name;

    auto files = before;
    if (operation == Operation::Upload) {
        // Stored once, byte for byte, however often a command had to go out again.
        const auto now = sim->Files();
        ASSERT_EQ(now.size(), before.size() + 1) << fault.name;
        EXPECT_EQ(now.back().data, upload) << fault.name;
        files = now;
    }
    if (operation == Operation::Firmware) {
        const auto programmed = sim->Image();
        EXPECT_TRUE(std::equal(image.begin(), image.end(), programmed.begin())) << fault.name;
    }
    EXPECT_EQ(sim->Files(), files) << fault.name;
    EXPECT_EQ(Rows(), ExpectedRows(files, sim->FreeSpace())) << fault.name;
}

const char* OperationName(Operation operation) {
    switch (operation) {
        case Operation::Listing: return "Listing";
        case Operation::Upload: return "Upload";
        case Operation::Firmware: return "Firmware";
    }
    return "";
}

std::string DrillName(const ::testing::TestParamInfo<std::tuple<Operation, std::size_t>>& info) {
    std::string name = std::string(OperationName(std::get<0>(info.param))) + "_";
    for (char c : std::string(LineFaults()[std::get<1>(info.param)].name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Line, FaultDrill,
    ::testing::Combine(::testing::Values(Operation::Listing, Operation::Upload, Operation::Firmware),
                       ::testing::Range<std::size_t>(0, LineFaults().size())),
    DrillName);

class DeadLine : public EndToEnd, public ::testing::WithParamInterface<std::tuple<Operation, bool>> {};

// Silence or a hang-up in the middle ends it all, and once the device is back the next
// operation works.
TEST_P(DeadLine, ItEndsAndTheNextOperationWorks) {
    const auto [operation, hangup] = GetParam();
    auto o = Options();
    o.samples = true;
    if (hangup) o.hangupAfter = 6; else o.silenceAfter = 6;
    StartDevice(o);
    // A hang-up is seen on the line itself; only silence needs the watchdog, which
    // otherwise stays out of the way for the whole wait.
    timer.SetInterval(hangup ? 3600 * 1000 : 400);
    if (operation == Operation::Upload) {
        dialogs.chosenFile = WriteFile("cut.vmd", Pattern(2000));
        AddFile(dialogs, session.store);
    } else {
        dialogs.chosenFile = WriteFile("cut.fwb", Pattern(4000));
        WriteImage(dialogs, session.firmware);
    }
    ASSERT_TRUE(Until([this] { return display.status == "Нет связи с устройством!"; }));
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_EQ(display.counter, "0");
    EXPECT_FALSE(comm.PortOpen());

    auto fresh = Options();
    fresh.samples = true;
    StartDevice(fresh);
    Refresh();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(display.status, "Операция успешно завершена.");
    EXPECT_EQ(Rows(), ExpectedRows(sim->Files(), sim->FreeSpace()));
}

INSTANTIATE_TEST_SUITE_P(Line, DeadLine,
                         ::testing::Combine(::testing::Values(Operation::Upload, Operation::Firmware),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Operation, bool>>& info) {
                             return std::string(OperationName(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) ? "_hangup" : "_silence");
                         });

// Port names that cannot be the device: the operation reports it and waits queued.
TEST_F(EndToEnd, BadPortNamesAreRefusedWithTheOpeningText) {
    const std::string file = WriteFile("regular", {1, 2, 3});
    auto o = Options();
    StartDevice(o);
    // Another program holds the simulator's port.
    const std::string held = sim->SlavePath();
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), {"--hold-port", QString::fromStdString(held)});
    ASSERT_TRUE(holder.waitForReadyRead(20000));
    ASSERT_EQ(holder.readLine().trimmed(), "held");

    for (const std::string& name : {std::string(), std::string("/tmp"), file, std::string("/dev/null"), held,
                                    std::string("COM99"), std::string("/nonexistent/ttyUSB0")}) {
        display.status.clear();
        portName = name;
        session.link.ActivateComm();
        EXPECT_EQ(display.status, "Невозможно открыть порт!") << "'" << name << "'";
        EXPECT_FALSE(comm.PortOpen()) << name;
        EXPECT_FALSE(timer.Enabled()) << name;
    }
    holder.kill();
    holder.waitForFinished();
}

}  // namespace
}  // namespace brimsel::testing
