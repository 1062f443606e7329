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
    // An image write ends with the listing behind it, as every operation does.
    EXPECT_EQ(display.status, "Операция успешно завершена.") << fault.name;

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

// A drill's name: the operation, then the case of `table` it runs over.
template <auto table>
std::string DrillName(const ::testing::TestParamInfo<std::tuple<Operation, std::size_t>>& info) {
    std::string name = std::string(OperationName(std::get<0>(info.param))) + "_";
    for (char c : std::string(table()[std::get<1>(info.param)].name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Line, FaultDrill,
    ::testing::Combine(::testing::Values(Operation::Listing, Operation::Upload, Operation::Firmware),
                       ::testing::Range<std::size_t>(0, LineFaults().size())),
    DrillName<LineFaults>);

class DeadLine : public EndToEnd, public ::testing::WithParamInterface<std::tuple<Operation, bool>> {};

// Silence or a hang-up in the middle ends it all, and once the device is back the next
// operation works.
TEST_P(DeadLine, ItEndsAndTheNextOperationWorks) {
    const auto [operation, hangup] = GetParam();
    auto o = Options();
    o.samples = true;
    if (operation == Operation::Listing) {
        // The listing itself is cut: after the count and an entry or two.
        if (hangup) o.hangupAfter = 3; else o.silenceAfter = 2;
    } else {
        // The listing first, as at start-up (the count, five entries, the free memory);
        // the device stops six commands into the operation.
        if (hangup) o.hangupAfter = 7 + 6; else o.silenceAfter = 7 + 6;
    }
    StartDevice(o);
    ASSERT_EQ(sim->Files().size(), 5u);
    if (operation != Operation::Listing) {
        Refresh();
        ASSERT_TRUE(Settled());
    }
    // A hang-up is seen on the line itself; only silence needs the watchdog, which
    // otherwise stays out of the way for the whole wait.
    timer.SetInterval(hangup ? 3600 * 1000 : 400);
    if (operation == Operation::Listing) {
        Refresh();
    } else if (operation == Operation::Upload) {
        dialogs.chosenFile = WriteFile("cut.vmd", Pattern(2000));
        AddFile(dialogs, session.store);
    } else {
        dialogs.chosenFile = WriteFile("cut.fwb", Pattern(4000));
        WriteImage(dialogs, session.firmware);
    }
    ASSERT_TRUE(Until([this] { return display.status.rfind("Нет связи с устройством!", 0) == 0; }));
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_EQ(display.counter, "0");
    EXPECT_FALSE(serial.IsOpen());
    // The outcome says what was cut and what the device now holds.
    ASSERT_FALSE(display.outcomes.empty());
    const Outcome& outcome = display.outcomes.back();
    EXPECT_EQ(outcome.kind, hangup ? Outcome::Kind::LineLost : Outcome::Kind::NoConnection);
    EXPECT_FALSE(timer.Enabled());
    if (operation == Operation::Listing) {
        EXPECT_EQ(display.status, "Нет связи с устройством!");
        // The table keeps the rows that arrived before the line went dead.
        if (hangup) {
            EXPECT_EQ(table.Cell(0, 1), "1");
        }
    } else if (operation == Operation::Upload) {
        ASSERT_EQ(outcome.cut.what, CutWrite::What::Upload);
        EXPECT_TRUE(outcome.cut.created);
        EXPECT_LT(outcome.cut.bytesDone, 2000u);
        // The listing was read on an earlier opening of the port: the file is named, not
        // numbered, and the device holds it at its full size, last.
        EXPECT_EQ(outcome.cut.number, 0);
        const auto held = sim->Files();
        ASSERT_FALSE(held.empty());
        std::string name = Cp1251ToUtf8(held.back().name.data(), held.back().name.size());
        if (!name.empty() && name.back() == ' ') name.pop_back();
        EXPECT_EQ(name, outcome.cut.name);
        EXPECT_EQ(held.back().data.size(), 2000u);
        EXPECT_NE(display.status.find("найдите его в списке файлов и удалите."), std::string::npos) << display.status;
    } else {
        ASSERT_EQ(outcome.cut.what, CutWrite::What::Image);
        EXPECT_EQ(outcome.cut.stage, CutWrite::Stage::Programming);
        EXPECT_GT(outcome.cut.bytesDone, 0u);
        EXPECT_NE(display.status.find("В пульте неполная программа"), std::string::npos) << display.status;
    }

    auto fresh = Options();
    fresh.samples = true;
    StartDevice(fresh);
    Refresh();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(display.status, "Операция успешно завершена.");
    EXPECT_EQ(Rows(), ExpectedRows(sim->Files(), sim->FreeSpace()));
}

INSTANTIATE_TEST_SUITE_P(Line, DeadLine,
                         ::testing::Combine(::testing::Values(Operation::Listing, Operation::Upload,
                                                                              Operation::Firmware),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Operation, bool>>& info) {
                             return std::string(OperationName(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) ? "_hangup" : "_silence");
                         });

// Devices that answer, but not as the protocol asks. Each operation ends: with its usual
// outcome where the answers still say everything (entries in another order, repeated),
// with "no answer to the command" naming it where they never do, and never with success
// for a file the device did not store.
struct Anomaly {
    const char* name;
    std::function<void(sim::SimOptions&)> apply;
    // The outcome of a listing, an upload and an image write; for NoAnswer, the command.
    Outcome::Kind listing, upload, firmware;
    CommandCode listingCommand, uploadCommand, firmwareCommand;
};

const std::vector<Anomaly>& Anomalies() {
    using K = Outcome::Kind;
    static const std::vector<Anomaly> anomalies = {
        {"entries in reverse order", [](sim::SimOptions& o) { o.reverseEntries = true; }, K::Done, K::Done,
         K::Done, {}, {}, {}},
        {"each entry first answered with the one before", [](sim::SimOptions& o) { o.repeatEntries = true; },
         K::Done, K::Done, K::Done, {}, {}, {}},
        {"entries with a wrong index", [](sim::SimOptions& o) { o.wrongIndexEntries = true; }, K::NoAnswer,
         K::NoAnswer, K::NoAnswer, CommandCode::DirectoryEntry, CommandCode::DirectoryEntry, CommandCode::DirectoryEntry},
        {"answers a byte short", [](sim::SimOptions& o) { o.shortAnswers = true; }, K::NoAnswer, K::NoAnswer,
         K::NoAnswer, CommandCode::Directory, CommandCode::Directory, CommandCode::Verify},
        {"answers to another command", [](sim::SimOptions& o) { o.unrelatedAnswers = true; }, K::NoAnswer,
         K::NoAnswer, K::NoAnswer, CommandCode::Directory, CommandCode::CreateFile, CommandCode::Program},
        {"a create acknowledged but not carried out", [](sim::SimOptions& o) { o.createStoresNothing = true; },
         K::Done, K::NotStored, K::Done, {}, {}, {}},
        {"a full directory of 255 files", [](sim::SimOptions& o) { o.fullDirectory = true; }, K::Done,
         K::NotStored, K::Done, {}, {}, {}},
    };
    return anomalies;
}

class AnomalyDrill : public EndToEnd,
                     public ::testing::WithParamInterface<std::tuple<Operation, std::size_t>> {};

TEST_P(AnomalyDrill, EndsWithAnOutcomeThatTellsTheTruth) {
    const auto [operation, index] = GetParam();
    const Anomaly& anomaly = Anomalies()[index];
    auto o = Options();
    o.samples = true;
    anomaly.apply(o);
    StartDevice(o);
    // Without progress the operation ends when the watchdog runs out; a healthy exchange
    // moves on every few milliseconds.
    timer.SetInterval(1500);
    Outcome::Kind expected = anomaly.listing;
    CommandCode command = anomaly.listingCommand;
    switch (operation) {
        case Operation::Listing:
            Refresh();
            break;
        case Operation::Upload:
            // The free memory the upload is measured against comes from a listing.
            session.store.ShowFreeSpace(FreeSpaceAnswer{60000});
            dialogs.chosenFile = WriteFile("anomaly.vmd", Pattern(300, 5));
            AddFile(dialogs, session.store);
            expected = anomaly.upload;
            command = anomaly.uploadCommand;
            break;
        case Operation::Firmware:
            dialogs.chosenFile = WriteFile("anomaly.fwb", Pattern(256, 6));
            WriteImage(dialogs, session.firmware);
            expected = anomaly.firmware;
            command = anomaly.firmwareCommand;
            break;
    }
    ASSERT_TRUE(Settled(60000)) << anomaly.name;
    ASSERT_FALSE(display.outcomes.empty()) << anomaly.name;
    const Outcome& outcome = display.outcomes.back();
    EXPECT_EQ(outcome.kind, expected) << anomaly.name << ": " << display.status;
    if (expected == Outcome::Kind::NoAnswer) {
        EXPECT_EQ(outcome.command, command) << anomaly.name;
        EXPECT_EQ(display.status.rfind("Устройство не отвечает на команду!", 0), 0u) << anomaly.name;
    }
    if (expected == Outcome::Kind::NotStored) {
        // The device name: the full path, shown without the space the device pads it with.
        const std::string name = *dialogs.chosenFile;
        EXPECT_EQ(display.status, "Файл \"" + name + "\" не сохранен в устройстве!") << anomaly.name;
    }
    if (expected == Outcome::Kind::Done) {
        EXPECT_EQ(Rows(), ExpectedRows(sim->Files(), sim->FreeSpace())) << anomaly.name;
    }
    EXPECT_FALSE(serial.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Device, AnomalyDrill,
    ::testing::Combine(::testing::Values(Operation::Listing, Operation::Upload, Operation::Firmware),
                       ::testing::Range<std::size_t>(0, Anomalies().size())),
    DrillName<Anomalies>);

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
        EXPECT_FALSE(serial.IsOpen()) << name;
        EXPECT_FALSE(timer.Enabled()) << name;
    }
    holder.kill();
    holder.waitForFinished();
}

}  // namespace
}  // namespace brimsel::testing
