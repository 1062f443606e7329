// Two operations that overlap, held against what the device then holds. The real window,
// offscreen, through its own buttons, keys, double clicks and dialogs, against the simulated
// console with a store folder on a pseudo-terminal: operation A is started, and operation B
// is started while the device holds the answer to A's command N (every moment of A, or a
// sample of them), on the default device and on one that executes repeats, cleanly and
// with one fault struck at a moment of B. After each run:
//   1. the device holds exactly what the technician asked for, by identity: a deletion
//      removes the file its row showed when it was pointed at, never a neighbour;
//   2. every listing the file table showed equals the device's directory at some moment
//      (the simulator records it after every command);
//   3. the outcome (the status line and every box) says what happened: a clean run ends
//      well; a run with a fault may end in failure, but then the device holds what some of
//      the operations leave, each difference named, and the ending is named for the fault;
//   4. the run ends soon after the device's last answer: the 22 s of a 20 s watchdog,
//      kept here as 2 s past the test's 1 s watchdog.
// Each run appends one line to the file named by BRIMSEL_SEQUENCES_RESULTS, which
// scripts/oracle.sh --sequences turns into its table. BRIMSEL_SEQUENCES_FULL=1 takes every
// moment of A instead of the sample.
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "actions/technician_actions.h"
#include "event_wait.h"
#include "gate.h"
#include "link/cp1251.h"
#include "link/outcome.h"
#include "shell/listing_model.h"
#include "shell/main_window.h"
#include "shell_fixture.h"
#include "sim/pty_simulator.h"
#include "sim/sim_store.h"
#include "store/listed_files.h"

namespace brimsel::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWatchdogMs = 1000;
constexpr double kEndSeconds = kWatchdogMs / 1000.0 + 2.0;
constexpr int kRunWaitMs = 30000;

// --- the operations -------------------------------------------------------------------------

enum class Op { Listing, Upload, DeleteByNumber, DeleteByName, Erase, Image };
const char* const kOpNames[] = {"Listing", "Upload", "DeleteByNumber", "DeleteByName", "Erase", "Image"};

struct Action {
    Op op = Op::Listing;
    int row = 0;                // DeleteByNumber: the table's row, from 1
    const char* name = nullptr; // DeleteByName: the file whose row gets the Delete key
    int variant = 0;            // Upload, Image: which file (A's or B's)
};

// A's and B's versions differ, so the device can tell which one it holds.
Action AsA(Op op) { return {op, 2, "PLAN2027.YPL", 0}; }
Action AsB(Op op) { return {op, 1, "MODULE.VMD", 1}; }

struct Pair {
    std::string name;
    Action a;
    Action b;
};

std::vector<Pair> Pairs() {
    std::vector<Pair> pairs;
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b)
            pairs.push_back({std::string(kOpNames[a]) + "_" + kOpNames[b], AsA(Op(a)), AsB(Op(b))});
    pairs.push_back({"SameRowTwice", {Op::DeleteByNumber, 2}, {Op::DeleteByNumber, 2}});
    pairs.push_back({"RowBelow", {Op::DeleteByNumber, 2}, {Op::DeleteByNumber, 3}});
    return pairs;
}

enum class DeviceKind { Default, ExecuteRepeats };
const char* const kDeviceNames[] = {"Default", "ExecuteRepeats"};

enum class Fault { None, AnswerLost, AnswerTwice, SilentAfter, HangUpAfter };
const char* const kFaultNames[] = {"None", "AnswerLost", "AnswerTwice", "SilentAfter", "HangUpAfter"};
constexpr Fault kStruck[] = {Fault::AnswerLost, Fault::AnswerTwice, Fault::SilentAfter, Fault::HangUpAfter};

// A moment of A: in the sample one of four kinds, in the full sweep the command's number.
enum class Slot { First, FirstChange, Middle, Last, Number };
const char* const kSlotNames[] = {"First", "FirstChange", "Middle", "Last", "M"};
// The most commands any operation takes here (the upload: create, four chunks, a listing
// of five files); the full sweep skips numbers past an operation's end.
constexpr std::uint64_t kMostCommands = 16;

struct Case {
    std::size_t pair = 0;
    Slot slot = Slot::First;
    std::uint64_t number = 0;  // Slot::Number
    DeviceKind device = DeviceKind::Default;
    Fault fault = Fault::None;
};

std::string CaseName(const Case& c) {
    std::string moment = kSlotNames[int(c.slot)];
    if (c.slot == Slot::Number) moment += std::to_string(c.number);
    return Pairs()[c.pair].name + "_" + moment + "_" + kDeviceNames[int(c.device)] + "_" + kFaultNames[int(c.fault)];
}
void PrintTo(const Case& c, std::ostream* out) { *out << CaseName(c); }

bool FullSweep() {
    const char* full = std::getenv("BRIMSEL_SEQUENCES_FULL");
    return full != nullptr && std::string(full) == "1";
}

// The sample: the four kinds of moment, each clean and with one fault, the faults taking
// turns along the pairs. The full sweep: every moment with every fault.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    const std::size_t pairs = Pairs().size();
    for (std::size_t p = 0; p < pairs; ++p)
        for (const DeviceKind device : {DeviceKind::Default, DeviceKind::ExecuteRepeats}) {
            if (FullSweep()) {
                for (std::uint64_t n = 1; n <= kMostCommands; ++n)
                    for (int f = 0; f < 5; ++f) cases.push_back({p, Slot::Number, n, device, Fault(f)});
                continue;
            }
            for (int s = 0; s < 4; ++s) {
                cases.push_back({p, Slot(s), 0, device, Fault::None});
                cases.push_back({p, Slot(s), 0, device, kStruck[(s + p) % 4]});
            }
        }
    return cases;
}

// --- what the device holds ------------------------------------------------------------------

struct Seen {
    std::uint64_t command = 0;  // 0: before the first
    std::uint8_t code = 0;
    std::vector<sim::SimFile> files;
    std::uint16_t free = 0;
    Clock::time_point at;
};

std::string Utf8Name(const std::vector<std::uint8_t>& name) {
    std::string text = Cp1251ToUtf8(name.data(), name.size());
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string Describe(const std::vector<sim::SimFile>& files) {
    std::string text = "[";
    for (const sim::SimFile& file : files)
        text += (text.size() > 1 ? ", " : "") + Utf8Name(file.name) + " (" + std::to_string(file.data.size()) + ")";
    return text + "]";
}

std::string Describe(const DirectoryListing& listing) {
    std::string text = "[";
    for (const brimsel::DirectoryEntry& entry : listing.entries)
        text += (text.size() > 1 ? ", " : "") +
                (entry.received ? Cp1251ToUtf8(reinterpret_cast<const std::uint8_t*>(entry.name.data()), entry.name.size()) + " (" + std::to_string(entry.size) + ")"
                                : std::string("?"));
    return text + "] free " + (listing.freeMemory ? std::to_string(*listing.freeMemory) : std::string("?"));
}

// The listing as the device held it at `seen`: the count, every entry that came, the free
// memory if it came.
bool ListingIs(const DirectoryListing& listing, const Seen& seen) {
    if (listing.entries.size() != seen.files.size()) return false;
    if (listing.freeMemory && *listing.freeMemory != seen.free) return false;
    for (std::size_t i = 0; i < seen.files.size(); ++i) {
        const brimsel::DirectoryEntry& entry = listing.entries[i];
        const sim::SimFile& file = seen.files[i];
        if (!entry.received) continue;
        if (entry.type != file.type || entry.size != file.data.size() ||
            entry.name != std::string(file.name.begin(), file.name.end()))
            return false;
    }
    return true;
}

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

std::vector<sim::SimFile> SeedFiles() {
    const auto file = [](std::uint16_t type, const char* name, std::size_t size, std::uint8_t seed) {
        return sim::SimFile{type, std::vector<std::uint8_t>(name, name + std::strlen(name)), Bytes(size, seed)};
    };
    return {file(0x8000, "MODULE.VMD", 50, 1), file(0x5A17, "CROSS01.X0", 60, 2), file(0x0001, "PLAN2027.YPL", 70, 3),
            file(0x1234, "NOTES.TXT", 80, 4)};
}

// --- the line held at a moment --------------------------------------------------------------

// The device's line thread waits, before the answers of a read go out, once the commands
// carried out reach the armed count; the test's thread acts, then opens the gate.
class Hold {
public:
    void Arm(std::uint64_t at) { at_ = at; }
    void BeforeAnswers(std::uint64_t commands) {
        if (at_ != 0 && commands >= at_) gate_.Wait();
    }
    bool Held() { return gate_.Reached(); }
    void Release() { gate_.Open(); }

private:
    std::atomic<std::uint64_t> at_{0};
    Gate gate_;
};

// --- one run --------------------------------------------------------------------------------

struct Pointed {
    Action action;
    bool done = false;                   // the technician could do it (a row showed the file)
    std::vector<std::uint8_t> name;      // a deletion: the name its row showed
    sim::SimFile upload;                 // an upload: the file as the device must store it
    std::vector<std::uint8_t> image;     // an image write: its bytes
};

struct RunResult {
    std::vector<std::string> violations;
    std::vector<std::uint8_t> codes;  // the commands after the start-up listing
    double toEnd = 0;                 // seconds from the device's last answer to the end
    std::string said;
};

bool IsFailure(const QString& text) {
    static const char* const kFailures[] = {"Нет связи", "не отвечает", "не сохранен", "не совпадает",
                                            "Ошибка верификации", "прервана", "Невозможно открыть порт"};
    return std::any_of(std::begin(kFailures), std::end(kFailures),
                       [&](const char* failure) { return text.contains(QString::fromUtf8(failure)); });
}

class WindowSequence : public ShellTest {
protected:
    WindowSequence()
        : answer_([this](QDialog& dialog) {
              if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                  const QString text = box->text();
                  const bool question = text == QString::fromUtf8(action_text::kEraseAllQuestion) ||
                                        text == QString::fromUtf8(action_text::kWriteImageQuestion) ||
                                        text.startsWith(QString::fromUtf8(main_window_text::kDeleteQuestion));
                  (question ? questions_ : boxes_).push_back(text);
                  if (question && letTheLineRun_) {
                      letTheLineRun_ = false;
                      LetTheLineRun();
                  }
                  return int(question ? QMessageBox::Yes : QMessageBox::Ok);
              }
              if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
                  files->selectFile(QString::fromStdString(nextFile_));
                  return int(QDialog::Accepted);
              }
              return int(QDialog::Rejected);
          }) {}
    ~WindowSequence() override { EndDevice(); }

    // What A alone sends after the start-up listing, found once a process for each
    // operation and device: the moments are counted in it.
    const std::vector<std::uint8_t>& CodesOf(const Action& action, DeviceKind kind) {
        static std::map<std::string, std::vector<std::uint8_t>> known;
        const std::string key = std::to_string(int(action.op)) + "/" + std::to_string(action.row) + "/" +
                                std::to_string(action.variant) + "/" + std::to_string(int(kind));
        if (auto found = known.find(key); found != known.end()) return found->second;
        const RunResult alone = Run(action, std::nullopt, 0, kind, Fault::None, 0);
        for (const std::string& v : alone.violations) ADD_FAILURE() << kOpNames[int(action.op)] << " alone: " << v;
        return known[key] = alone.codes;
    }

    RunResult Run(const Action& a, const std::optional<Action>& b, std::uint64_t moment, DeviceKind kind, Fault fault,
                  std::uint64_t faultAfterA) {
        // Each run from a fresh window, device and store.
        Stop();
        EndDevice();
        hold_ = std::make_unique<Hold>();
        seen_.clear();
        shown_.clear();
        questions_.clear();
        boxes_.clear();
        RunResult result;
        const auto violation = [&](const std::string& text) { result.violations.push_back(text); };
        const std::string store = folder_.filePath(QStringLiteral("store%1").arg(++runs_)).toStdString();
        {
            sim::SimStore seed(store);
            for (sim::SimFile& file : SeedFiles()) seed.Append(file);
        }

        sim::SimOptions options;
        options.storeDir = store;
        options.readyInterval = std::chrono::milliseconds(20);
        options.executeRepeats = kind == DeviceKind::ExecuteRepeats;
        options.commandDone = [this](std::uint64_t n, std::uint8_t code, const sim::SimDevice& d) {
            seen_.push_back({n, code, d.Files(), d.FreeSpace(), Clock::now()});
        };
        Hold& hold = *hold_;
        options.beforeAnswers = [&hold](std::uint64_t commands) { hold.BeforeAnswers(commands); };
        // The fault's moment counts from the start-up listing: one count, an entry a file,
        // the free memory.
        const std::uint64_t startUp = 2 + SeedFiles().size();
        const std::uint64_t at = startUp + faultAfterA;
        switch (fault) {
            case Fault::AnswerLost: options.loseAnswer = at; break;
            case Fault::AnswerTwice: options.answerTwice = at; break;
            case Fault::SilentAfter: options.silenceAfter = at; break;
            case Fault::HangUpAfter: options.hangupAfter = at; break;
            case Fault::None: break;
        }
        device_ = std::make_unique<sim::PtySimulator>(options);
        seen_.push_back({0, 0, device_->Files(), device_->FreeSpace(), Clock::now()});
        const std::vector<std::uint8_t> imageBefore = device_->Image();
        device_->Start();
        Store("ComPort", QString::fromStdString(device_->SlavePath()));
        Store("Device", 0);
        Start();
        window->Watchdog().SetInterval(kWatchdogMs);
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get())) violation("the window never became active");
        if (!Settled()) {
            violation("the start-up listing never ended");
            return result;
        }
        const std::uint64_t base = device_->CommandsReceived();
        if (base != startUp) violation("the start-up listing took " + std::to_string(base) + " commands");
        FileTable& table = *Child<FileTable>(*window, "fileTable");
        const auto* model = dynamic_cast<const ListingModel*>(table.model());
        shown_ = {model->Listing()};
        QObject::connect(model, &QAbstractItemModel::dataChanged, window.get(),
                         [this, model] { shown_.push_back(model->Listing()); });

        if (b) hold_->Arm(base + moment);
        std::vector<Pointed> pointed = {Perform(a, false)};
        if (b) {
            RunEventsUntil([this] { return hold_->Held() || SettledNow(); }, kRunWaitMs);
            pointed.push_back(Perform(*b, true));
            hold_->Release();
        }
        if (!Settled())
            violation("the window never ended the operations (counter " +
                      Child<QLabel>(*window, "queueCounter")->text().toStdString() + ", port " +
                      (window->Port().IsOpen() ? "open" : "closed") + ", " +
                      std::to_string(window->Session().link.Queue().size()) + " commands queued)");
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        const Clock::time_point ended = Clock::now();
        device_->Stop();

        // The truth: the store folder as a fresh device would load it.
        sim::SimStore truth(store);
        const std::vector<sim::SimFile> files = truth.Files();
        std::vector<std::uint8_t> image = imageBefore;
        truth.LoadImage(image.data(), image.size());
        for (const Seen& s : seen_)
            if (s.command > base) result.codes.push_back(s.code);
        result.toEnd = std::chrono::duration<double>(ended - seen_.back().at).count();

        const QString status = window->StatusText();
        std::vector<QString> said = {status};
        said.insert(said.end(), boxes_.begin(), boxes_.end());
        for (const QString& text : said) result.said += (result.said.empty() ? "" : " / ") + text.toStdString();
        const bool failed = std::any_of(said.begin(), said.end(), IsFailure);
        const auto says = [&](const QString& what) {
            return std::any_of(said.begin(), said.end(), [&](const QString& text) { return text.contains(what); });
        };

        // What the technician asked for, and what each part of it would leave.
        const std::vector<sim::SimFile> before = seen_.front().files;
        const auto apply = [](std::vector<sim::SimFile> held, std::vector<std::uint8_t>& img, const Pointed& p) {
            if (!p.done) return held;
            switch (p.action.op) {
                case Op::Upload: held.push_back(p.upload); break;
                case Op::DeleteByNumber:
                case Op::DeleteByName:
                    std::erase_if(held, [&](const sim::SimFile& file) { return file.name == p.name; });
                    break;
                case Op::Erase: held.clear(); break;
                case Op::Image: std::copy(p.image.begin(), p.image.end(), img.begin()); break;
                case Op::Listing: break;
            }
            return held;
        };
        struct Leaves {
            std::vector<sim::SimFile> files;
            std::vector<std::uint8_t> image;
        };
        std::vector<Leaves> parts;  // every choice of the operations carried out, in order
        for (unsigned mask = 0; mask < (1u << pointed.size()); ++mask) {
            Leaves leaves{before, imageBefore};
            for (std::size_t i = 0; i < pointed.size(); ++i)
                if (mask & (1u << i)) leaves.files = apply(leaves.files, leaves.image, pointed[i]);
            parts.push_back(leaves);
        }
        const Leaves& promised = parts.back();

        // 2. Every listing shown was the device's at some moment.
        for (const DirectoryListing& listing : shown_) {
            if (listing.entries.empty() && !listing.freeMemory) continue;
            if (std::none_of(seen_.begin(), seen_.end(), [&](const Seen& s) { return ListingIs(listing, s); })) {
                violation("the table showed " + Describe(listing) + ", which the device never held");
                break;
            }
        }
        // 4. The end.
        if (result.toEnd > kEndSeconds)
            violation("ended " + std::to_string(result.toEnd) + " s after the device's last answer");

        if (!failed) {
            // 1. An ending that says all went well is exactly what was asked for.
            if (files != promised.files)
                violation("ended well, but the device holds " + Describe(files) + " instead of " +
                          Describe(promised.files));
            if (image != promised.image) violation("ended well, but the console holds another program");
            const DirectoryListing& last = model->Listing();
            if (!ListingIs(last, {0, 0, files, truth.Used() > 65535 ? std::uint16_t(0) : std::uint16_t(65535 - truth.Used()), {}}) ||
                !last.freeMemory || std::any_of(last.entries.begin(), last.entries.end(),
                                                [](const brimsel::DirectoryEntry& e) { return !e.received; }))
                violation("ended well, but the table shows " + Describe(last) + " while the device holds " + Describe(files));
            return result;
        }
        // 3. A failure: named for the fault, and the device holds what some of the
        // operations leave, each other difference named.
        switch (fault) {
            case Fault::None: violation("no fault, but the window says: " + result.said); break;
            case Fault::AnswerLost:
            case Fault::AnswerTwice:
                if (kind == DeviceKind::Default)
                    violation("one lost or doubled answer ended the operations: " + result.said);
                else if (!says(Text("не совпадает")) && !says(Text("не сохранен")))
                    violation("a device that executes repeats ended other than with what its listing holds: " + result.said);
                break;
            case Fault::SilentAfter:
            case Fault::HangUpAfter:
                if (!says(Text("Нет связи с устройством!")))
                    violation("the line ended, but the window says: " + result.said);
                break;
        }
        const auto unnamed = [&](const Leaves& leaves) {
            std::vector<std::string> names;
            for (const sim::SimFile& file : files)
                if (std::find(leaves.files.begin(), leaves.files.end(), file) == leaves.files.end())
                    names.push_back(Utf8Name(file.name));
            for (const sim::SimFile& file : leaves.files)
                if (std::find(files.begin(), files.end(), file) == files.end()) names.push_back(Utf8Name(file.name));
            std::erase_if(names, [&](const std::string& name) { return says(QString::fromStdString(name)); });
            return names;
        };
        const auto best = std::min_element(parts.begin(), parts.end(), [&](const Leaves& x, const Leaves& y) {
            return unnamed(x).size() < unnamed(y).size();
        });
        if (const auto names = unnamed(*best); !names.empty()) {
            std::string list;
            for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
            violation("the device holds " + Describe(files) + ": " + list + " differ from what the operations leave, unnamed");
        }
        if (std::none_of(parts.begin(), parts.end(), [&](const Leaves& l) { return l.image == image; }) &&
            !says(Text("неполная программа")) && !QRegularExpression(Text("записано \\d+ из")).match(status).hasMatch())
            violation("the console holds part of a program and nothing says so");
        return result;
    }

private:
    void EndDevice() {
        if (hold_) hold_->Release();
        if (device_) device_->Stop();
        device_.reset();
    }
    bool SettledNow() {
        return Child<QLabel>(*window, "queueCounter")->text() == "0" && !window->Port().IsOpen() &&
               !window->Presenter().Pending();
    }
    bool Settled() { return RunEventsUntil([this] { return SettledNow(); }, kRunWaitMs); }

    // A question left open while the device goes on: the line released, two more commands
    // carried out (or the queue run out) before the technician answers.
    void LetTheLineRun() {
        const std::uint64_t at = device_->CommandsReceived();
        hold_->Release();
        RunEventsUntil([&] { return device_->CommandsReceived() >= at + 2 || window->Session().link.Queue().empty(); },
                       kRunWaitMs);
    }

    std::string MakeFile(const char* name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = folder_.filePath(QString::fromLatin1(name)).toStdString();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // The technician's part of an operation; says what it pointed at.
    Pointed Perform(const Action& action, bool second) {
        Pointed p;
        p.action = action;
        FileTable& table = *Child<FileTable>(*window, "fileTable");
        const auto* model = dynamic_cast<const ListingModel*>(table.model());
        window->Presenter().Flush();
        const auto rowOf = [&](int row) -> const brimsel::DirectoryEntry* { return ListedFile(model->Listing(), std::size_t(row)); };
        const auto cell = [&](int row) { return table.visualRect(table.model()->index(row, 1)).center(); };
        switch (action.op) {
            case Op::Listing:
                p.done = true;
                Child<QToolButton>(*window, "refreshButton")->click();
                break;
            case Op::Upload: {
                const std::vector<std::uint8_t> bytes = Bytes(100, action.variant == 0 ? 0x21 : 0x35);
                nextFile_ = MakeFile(action.variant == 0 ? "NEW.YPL" : "NEXT.YPL", bytes);
                std::string name = QDir::toNativeSeparators(QString::fromStdString(nextFile_)).toStdString();
                if (name.size() % 2 == 0) name += ' ';
                p.upload = {TypeCode(FileType::YearPlan), {name.begin(), name.end()}, bytes};
                p.done = true;
                Child<QToolButton>(*window, "addFileButton")->click();
                break;
            }
            case Op::DeleteByNumber:
                if (const brimsel::DirectoryEntry* entry = rowOf(action.row - 1)) {
                    p.name.assign(entry->name.begin(), entry->name.end());
                    p.done = true;
                }
                QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, cell(action.row - 1));
                break;
            case Op::DeleteByName: {
                int row = -1;
                for (std::size_t i = 0; i < model->Listing().entries.size(); ++i)
                    if (const brimsel::DirectoryEntry* entry = rowOf(int(i)); entry && entry->name == action.name) row = int(i);
                if (row < 0) break;  // no row shows it: nothing to point at
                p.name.assign(action.name, action.name + std::strlen(action.name));
                p.done = true;
                QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell(row));
                letTheLineRun_ = second;
                QTest::keyClick(window.get(), Qt::Key_Delete);
                letTheLineRun_ = false;
                break;
            }
            case Op::Erase:
                p.done = true;
                Child<QToolButton>(*window, "eraseAllButton")->click();
                break;
            case Op::Image:
                p.image = Bytes(100, action.variant == 0 ? 0x41 : 0x57);
                nextFile_ = MakeFile(action.variant == 0 ? "main.fwb" : "next.fwb", p.image);
                p.done = true;
                Child<QToolButton>(*window, "writeImageButton")->click();
                break;
        }
        return p;
    }

    QTemporaryDir folder_;
    std::unique_ptr<sim::PtySimulator> device_;
    std::vector<DirectoryListing> shown_;  // each listing the table took, in order
    std::vector<Seen> seen_;  // written by the device's thread only while the test waits on it
    std::unique_ptr<Hold> hold_;
    int runs_ = 0;
    std::vector<QString> questions_;
    std::vector<QString> boxes_;
    std::string nextFile_;
    bool letTheLineRun_ = false;
    ScopedModalAnswer answer_;
};

bool Changes(std::uint8_t code) {
    return code == std::uint8_t(CommandCode::CreateFile) || code == std::uint8_t(CommandCode::DeleteFile) ||
           code == std::uint8_t(CommandCode::ClearAll) || code == std::uint8_t(CommandCode::Program);
}

// The command of A that a slot names (from 1), or 0 when another slot already took it.
std::uint64_t MomentOf(Slot slot, std::uint64_t number, const std::vector<std::uint8_t>& codes) {
    const std::uint64_t n = codes.size();
    if (n == 0) return 0;
    std::uint64_t change = 0;
    for (std::uint64_t i = 0; i < n && change == 0; ++i)
        if (Changes(codes[i])) change = i + 1;
    const std::uint64_t moments[] = {1, change, (n + 1) / 2, n};
    if (slot == Slot::Number) return number <= n ? number : 0;
    const std::uint64_t at = moments[int(slot)];
    for (int earlier = 0; earlier < int(slot); ++earlier)
        if (moments[earlier] == at) return 0;
    return at;
}

class WindowSequences : public WindowSequence, public ::testing::WithParamInterface<Case> {};

TEST_P(WindowSequences, TellTheTruth) {
    const Case c = GetParam();
    const Pair pair = Pairs()[c.pair];
    const std::vector<std::uint8_t> codesA = CodesOf(pair.a, c.device);
    const std::vector<std::uint8_t> codesB = CodesOf(pair.b, c.device);
    const std::uint64_t moment = MomentOf(c.slot, c.number, codesA);
    if (moment == 0) GTEST_SKIP() << "no such moment of " << kOpNames[int(pair.a.op)];
    // The fault strikes at a command of B, counted as if B ran right after A: a lost or
    // doubled answer at B's first command (its change), the line's end at its middle one.
    const std::uint64_t ofB = c.fault == Fault::AnswerLost || c.fault == Fault::AnswerTwice ? 1 : (codesB.size() + 1) / 2;
    const RunResult result = Run(pair.a, pair.b, moment, c.device, c.fault, codesA.size() + ofB);

    if (const char* file = std::getenv("BRIMSEL_SEQUENCES_RESULTS")) {
        std::string line = pair.name + "\t" + kDeviceNames[int(c.device)] + "\t" + kFaultNames[int(c.fault)] + "\t" +
                           std::to_string(moment) + "\t" + std::to_string(result.violations.empty() ? 0 : 1) + "\t" +
                           std::to_string(result.toEnd) + "\t" + CaseName(c) + "\t";
        for (const std::string& v : result.violations) line += v + " | ";
        line += "said: " + result.said;
        std::replace(line.begin() + static_cast<std::ptrdiff_t>(line.rfind('\t')), line.end(), '\n', ' ');
        line += '\n';
        // One write a line: the processes of a sweep append to the one file.
        const int fd = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
            ::close(fd);
        }
    }
    for (const std::string& v : result.violations) ADD_FAILURE() << v;
    if (!result.violations.empty()) std::cout << "  said: " << result.said << "\n";
}

INSTANTIATE_TEST_SUITE_P(Sweep, WindowSequences, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return CaseName(info.param); });

}  // namespace
}  // namespace brimsel::testing
