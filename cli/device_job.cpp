/*
 * Runs one command against one device as a row of stages driven by the event loop. Start calls
 * RunStage, which queues the work of a stage; after each wiring event Poll follows the write and,
 * once the link is idle, calls StageEnded. That either fails the job or advances the counters and
 * schedules the next RunStage. The job ends once, in Succeed or Fail, which fill result_ and then
 * tell the observer. stage_ and upload_ say where the job stands, and the reports read them, so
 * they must not move on before a failure is recorded.
 */
#include "device_job.h"

#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "cut_message.h"
#include "outcome_words.h"
#include "network_message.h"
#include "printable.h"
#include "rm_operand.h"
#include "firmware/firmware_writer.h"
#include "link/outcome.h"
#include "link/cp1251.h"
#include "store/file_store.h"

namespace brimsel::cli {
namespace {


// `group`: for AccessDenied, a group whose members may open the port (empty: none).
std::string PortFailureMessage(PortFailure failure, const std::string& group, DeviceProfile device) {
    // This case returns before the switch below. A known group gives the exact command that adds
    // the user to it; without one, only the port's owner has access and there is no such advice.
    if (failure == PortFailure::AccessDenied) {
        const std::string said = "cannot open the port: this user has no access to it";
        if (group.empty()) return said + " (only its owner may read and write it)";
        return said + " (not in the group " + group + "); add the user with `sudo usermod -aG " + group +
               " $USER`, then log out and in again";
    }
    std::string why;
    switch (failure) {
        case PortFailure::NotSerial: why = "it is not a serial port"; break;
        case PortFailure::BadSettings:
            why = "it refuses the line settings (8 data bits, odd parity, 1 stop bit, " +
                  std::to_string(BaudRate(device)) + " baud)";
            break;
        case PortFailure::AlreadyOpen: why = "it is already open"; break;
        case PortFailure::CannotOpen:
        case PortFailure::AccessDenied:
            why = "it is absent, in use by another program, or not accessible to this user";
            break;
    }
    return "cannot open the port: " + why + "; `brimsel-cli ports` lists the ports found";
}

// Takes the device's CP1251 bytes; text in UTF-8 must be converted first, as the listing
// comparison in StageEnded does.
std::string Quoted(const std::string& cp1251) { return "\"" + PrintableName(cp1251) + "\""; }

// Written as the console gives addresses: 320 becomes "140h".
std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%Xh", value);
    return text;
}

}  // namespace

// Makes a word that a shell reads back unchanged, for commands the user may copy. Plain words stay
// as they are; others go in single quotes, with a quote inside closed, escaped and reopened: it's
// becomes 'it'\''s'. An empty word becomes '' so that it does not vanish.
std::string ShellWord(const std::string& word) {
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
    });
    if (plain) return word;
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The link's reports: only how the operation ended matters here; the queue counter and
// the progress bar are read from the queue itself.
class DeviceJob::Display : public ILinkDisplay {
public:
    void ShowStatus(const Status&) override {}
    void ShowNotice(const Notice&) override {}
    void SetQueueCounter(std::size_t) override {}
    void SetProgressMax(std::size_t) override {}
    void SetProgressPosition(std::size_t) override {}
    // A later report replaces an earlier one. RunStage clears it before queueing, so what Idle and
    // StageEnded find belongs to the current stage.
    void ShowOutcome(const Outcome& o) override { outcome = o; }
    std::optional<Outcome> outcome;
};

// The listing is read from the store once the job is over; nothing shows it meanwhile.
class DeviceJob::ListingView : public IListingView {
public:
    void ListingChanged(const DirectoryListing&) override {}
};

// The wiring is built in the body because it takes references to the display and the listing view,
// which must exist first. systemPort is the name the wiring asks for when it needs the port; port
// is the name used in advice to the user.
DeviceJob::DeviceJob(std::string port, std::string systemPort, DeviceProfile device, const JobInput& input,
                     IJobObserver& observer)
    : port_(std::move(port)),
      systemPort_(std::move(systemPort)),
      device_(device),
      input_(input),
      observer_(observer),
      display_(std::make_unique<Display>()),
      listingView_(std::make_unique<ListingView>()) {
    // An error a handler lets through ends the job (StageEnded).
    wiring_ = std::make_unique<DeviceWiring>(
        *display_, *listingView_,
        [this](const std::exception& error) {
            // The handler only records the error; StageEnded reports the first one. A PortError is
            // put in the same words as a failed opening.
            const auto* port = dynamic_cast<const PortError*>(&error);
            errors_.push_back(port ? PortFailureMessage(port->Failure(), port->Group(), device_) : error.what());
        },
        [this] { return systemPort_; });
    wiring_->afterEvent = [this](bool) { Poll(); };
    Plan();
}

DeviceJob::~DeviceJob() {
    // Cleared first, so that closing the port cannot call Poll on a job that is being destroyed.
    wiring_->afterEvent = nullptr;
    wiring_->Port().ClosePort();
}

// Lays out the stages and the byte total before anything runs. A put of two files with 100 and 50
// data bytes gives Listing, Upload, Upload and a total of 150; an image of 1000 bytes gives one
// stage and 2000. The command must be in the table, as the result of FindCommand is used
// unchecked.
void DeviceJob::Plan() {
    for (const Step step : FindCommand(input_.command)->steps) {
        if (step == Step::Upload) {
            for (const UploadFile& file : input_.uploads) {
                stages_.push_back(step);
                total_ += file.dataBytes;
            }
            continue;
        }
        stages_.push_back(step);
        if (step == Step::Flash) total_ += 2 * input_.image.size();  // programmed, then verified
    }
}

const DirectoryListing& DeviceJob::Listing() const { return wiring_->Session().store.Listing(); }

double DeviceJob::SecondsSince(std::chrono::steady_clock::time_point t) const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void DeviceJob::Start() {
    started_ = std::chrono::steady_clock::now();
    wiring_->SetDevice(device_);
    // Every step after the first goes out on the opening of the port the step before used:
    // the listing read first then numbers the file an upload cut part-way would leave.
    wiring_->Session().link.KeepOpenWhenDone(true);
    RunStage();
}

void DeviceJob::Interrupt() {
    if (Finished()) return;
    // Counted before Stop, so that StageEnded reports an interruption whatever outcome the stopped
    // link gives. If the next stage is already scheduled, Poll does nothing and RunStage sees the
    // count.
    ++interrupts_;
    wiring_->Stop();
    Poll();
}

void DeviceJob::StepTo(const std::string& text) {
    lastStep_ = text;
    observer_.Step(*this, text);
}

// The step is over once its queue has run empty and the link said how it ended; the port
// stays open between steps (see Start).
bool DeviceJob::Idle() const {
    // An empty queue alone is not the end while the port is open: the outcome may still be on its
    // way. With the port closed no outcome is needed, and StageEnded then takes the line as lost.
    return wiring_->Session().link.Queue().empty() && (!wiring_->Port().IsOpen() || display_->outcome);
}

void DeviceJob::FailOpening() {
    // The outcome is trusted for the reason only if it is about opening the port; otherwise the
    // general reason stands.
    const PortFailure failure = display_->outcome && display_->outcome->kind == Outcome::Kind::PortNotOpened
                                    ? display_->outcome->port
                                    : PortFailure::CannotOpen;
    // A network port has its own reasons, which say more than the general failure and take its
    // place.
    if (const auto trouble = wiring_->TakeNetworkTrouble()) {
        std::string message = "cannot open the port: " + NetworkTroubleMessage(*trouble);
        if (failure == PortFailure::BadSettings)
            message += " instead of the line settings (8 data bits, odd parity, 1 stop bit, " +
                       std::to_string(BaudRate(device_)) + " baud)";
        Fail(kExitPort, "cannot open the port", message);
        return;
    }
    // The group is known only if the last opening was denied; it is empty otherwise, and
    // PortFailureMessage words that case too.
    const auto& denied = wiring_->LastOpenDenied();
    Fail(kExitPort, "cannot open the port", PortFailureMessage(failure, denied ? denied->group : std::string(), device_));
}

// Empty for a local port, which has no network round trip to measure.
std::optional<std::chrono::microseconds> DeviceJob::RoundTrip() const {
    if (!wiring_->Port().Network()) return std::nullopt;
    return wiring_->NetworkPort().RoundTrip();
}

// Uses the port as the user named it, quoted for the shell, with the device word, so that advice
// built on it reaches the same device.
std::string DeviceJob::CommandLine() const {
    return "brimsel-cli --port " + ShellWord(port_) + " --device " + std::string(DeviceOf(device_).word);
}

// Tells what became of each file of a put that did not succeed; for other commands and for success
// the list is empty. Files before upload_ are stored and those after it were not started. If the
// second of three is cut, the list reads stored, cut, not started.
std::vector<UploadState> DeviceJob::UploadStates(int exit) const {
    std::vector<UploadState> states;
    if (input_.command != "put" || exit == kExitOk) return states;
    const bool uploading = stage_ < stages_.size() && stages_[stage_] == Step::Upload && stageBegun_;
    for (std::size_t i = 0; i < input_.uploads.size(); ++i) {
        UploadState state;
        state.file = input_.uploads[i].shownPath;
        if (i < upload_) {
            state.state = "stored";
        } else if (i > upload_) {
            // The remaining branches are about the file at upload_ itself. A refusal is tested
            // first because it leaves stageBegun_ false, and the file would otherwise be listed as
            // not started.
            state.state = "not started";
        } else if (refused_) {
            state.state = "refused";
        } else if (!uploading) {
            state.state = "not started";
        } else if (cut_.what == CutWrite::What::Upload) {
            state.state = "cut";
            state.detail = CutUploadState(cut_);
        } else if (ending_ == Outcome::Kind::NotStored) {
            state.state = "not stored";
        } else if (ending_ == Outcome::Kind::ListingMismatch) {
            state.state = "listing differs";
            state.detail = "the listing after it is not what it must be";
        } else {
            // The data all went; the listing that would show the file stored never came.
            state.state = "unchecked";
            state.detail = "all of it went, but no listing after it was read";
        }
        states.push_back(std::move(state));
    }
    return states;
}

std::string DeviceJob::CutFileName() const {
    // stage_ can stand one past the last stage, so it is checked before use. Outside an upload the
    // result is empty and callers fall back on the name in the outcome.
    if (stage_ < stages_.size() && stages_[stage_] == Step::Upload && upload_ < input_.uploads.size())
        return input_.uploads[upload_].shownPath;
    return {};
}

void DeviceJob::RunStage() {
    stagePending_ = false;
    stageBegun_ = false;
    if (Finished()) return;
    // Catches an interrupt that came while this call was waiting in the event loop.
    if (interrupts_ > 0) {
        Fail(kExitInterrupted, "interrupted", {});
        return;
    }
    // The line may have gone between two steps (a hang-up right after the last answer).
    if (display_->outcome && !display_->outcome->Succeeded()) {
        // This must come before the outcome is cleared below, or the loss would be forgotten and
        // the next step queued on a dead line.
        StageEnded();
        return;
    }
    if (stage_ == stages_.size()) {
        Succeed();
        return;
    }
    DeviceSession& session = wiring_->Session();
    stageTotal_ = 0;
    stageDone_ = 0;
    writeStage_ = Transfer::Stage::None;
    writing_ = false;
    // Cleared before queueing, because the opening may fail inside the queue call and FailOpening
    // then reads the outcome it left.
    display_->outcome.reset();
    switch (stages_[stage_]) {
    case Step::Listing:
        StepTo("reading the listing");
        if (!session.store.QueueListing().Queued()) {
            FailOpening();
            return;
        }
        break;
    case Step::Upload: {
        const UploadFile& file = input_.uploads[upload_];
        const QueueOutcome outcome = session.store.QueueUpload(file.devicePath, file.bytes);
        if (!outcome.Queued()) {
            // Set only when the file itself was turned down; if the port did not open,
            // UploadStates must list the file as not started.
            refused_ = !outcome.PortNotOpened();
            refusal_ = outcome.Refusal();
            if (outcome.PortNotOpened()) {
                FailOpening();
            } else if (outcome.Refusal() == RefusalReason::NoRoom) {
                Fail(ExitFor(*outcome.notQueued), "no room for " + file.shownPath,
                     file.shownPath + ": does not fit into the device's free memory (" +
                         std::to_string(session.store.FreeSpace()) + " bytes free); delete files with rm or erase first");
            } else {
                Fail(ExitFor(*outcome.notQueued), "refused " + file.shownPath, file.shownPath + ": refused: " + RefusalWords(*outcome.Refusal()) +
                                                                  " (an .x0/.x1 file must hold at least 1031 bytes)");
            }
            return;
        }
        // Progress counts the file's data bytes, the same measure Plan added to the total.
        const std::uint64_t d = file.dataBytes;
        stageTotal_ = d;
        phase_ = "writing";
        StepTo("writing " + file.shownPath + " (" + std::to_string(d) + " bytes)");
        break;
    }
    case Step::Delete: {
        const DirectoryListing& listing = Listing();
        // The listing stage has just run, so the number or name is looked up in what the device
        // holds now.
        const RmChoice choice = ChooseFileToDelete(listing, input_.rmOperand, input_.rmKind, CommandLine());
        if (!choice.index) {
            Fail(kExitDevice, choice.outcome, choice.error);
            return;
        }
        const std::optional<std::size_t> index = choice.index;
        const DirectoryEntry& entry = listing.entries[*index];
        phase_ = "deleting " + std::to_string(*index + 1) + " " + Quoted(entry.name);
        // Set ahead of the result, while the entry is at hand. People see numbers from 1 and the
        // store takes them from 0, so index 0 is shown as 1.
        result_.summary = "deleted " + std::to_string(*index + 1) + " " + Quoted(entry.name);
        StepTo(phase_);
        const QueueOutcome queued = session.store.QueueDelete(static_cast<std::uint8_t>(*index));
        if (queued.PortNotOpened()) {
            FailOpening();
            return;
        }
        // The listing was read just now, so the file is there; a store that says otherwise
        // has deleted nothing.
        if (!queued.Queued()) {
            Fail(kExitDevice, queued.noticed ? NoticeName(queued.noticed->kind) : "error",
                 Quoted(entry.name) + ": " + (queued.noticed ? NoticeWords(queued.noticed->kind) : "not deleted"));
            return;
        }
        break;
    }
    case Step::FreeMemory:
        StepTo("reading the free memory");
        if (!session.store.QueueFreeSpace().Queued()) {
            FailOpening();
            return;
        }
        break;
    case Step::Erase:
        StepTo("erasing all files");
        if (!session.store.QueueEraseAll().Queued()) {
            FailOpening();
            return;
        }
        break;
    case Step::Flash: {
        const QueueOutcome outcome = session.firmware.QueueImage(input_.image);
        if (outcome.PortNotOpened()) {
            FailOpening();
            return;
        }
        // Port failure was handled above, so what is left is a refusal of the image, either for
        // its content or its size.
        if (!outcome.Queued()) {
            refusal_ = outcome.Refusal();
            Fail(ExitFor(*outcome.notQueued), "refused " + input_.imagePath,
                 input_.imagePath + ": refused: " + RefusalWords(*outcome.Refusal()) +
                     (input_.image.empty() ? " (the image is empty)" : " (an image must be smaller than 65536 bytes)"));
            return;
        }
        const std::uint64_t size = input_.image.size();
        stageTotal_ = 2 * size;  // programmed, then verified
        writeStage_ = Transfer::Stage::Programming;
        phase_ = "programming";
        StepTo("programming " + std::to_string(size) + " bytes, then verifying");
        break;
    }
    }
    // Set last: the early returns above leave it false, which tells TrackWrite and UploadStates
    // that nothing of this stage was queued.
    stageBegun_ = true;
}

std::uint64_t DeviceJob::TrueBytes() const {
    // What the core says went of a cut write is the device's count; the progress, read from
    // the queue between events, may lag it by the command that was answered last.
    if (cut_.what == CutWrite::What::Upload) return bytesBefore_ + cut_.bytesDone;
    // Flash is the only stage of its command, so there are no earlier bytes to add. A cut while
    // verifying falls through to the progress, which counts both passes.
    if (cut_.what == CutWrite::What::Image && cut_.stage == CutWrite::Stage::Programming) return cut_.bytesDone;
    return Progress().done;
}

// The limit keeps a stage from adding more than its share to the total, and gives 0 for stages
// that write nothing.
std::uint64_t DeviceJob::StageBytesDone() const { return std::min(stageDone_, stageTotal_); }

JobProgress DeviceJob::Progress() const {
    JobProgress p;
    p.total = total_;
    p.phase = phase_;
    // The speed is asked for only during a stage that writes; otherwise it stays empty, and so
    // does the time left.
    if (stageTotal_ != 0 && !Finished()) {
        const DeviceSession::Progress write = wiring_->Session().TransferProgress();
        if (write.transfer.Writing()) p.bytesPerSecond = write.bytesPerSecond;
    }
    // With a first file of 100 bytes stored and 20 bytes of the second gone, this is 120.
    p.done = bytesBefore_ + StageBytesDone();
    if (p.bytesPerSecond && *p.bytesPerSecond > 0)
        p.secondsLeft = static_cast<double>(p.total - std::min(p.total, p.done)) / *p.bytesPerSecond;
    return p;
}

void DeviceJob::TrackWrite() {
    const DeviceLink& link = wiring_->Session().link;
    // A dropped queue says nothing of how far the write went: the cut does.
    if (stageTotal_ == 0 || !stageBegun_ || link.Queue().empty()) return;
    const Transfer write = link.CurrentTransfer();
    if (!write.Writing()) {
        // The head has moved past the write (to the listing that checks it): the device
        // answered all of it.
        if (writing_) stageDone_ = stageTotal_;
        return;
    }
    // Remembers that the write was seen at the head. Without it, a head that is not a write would
    // count as a finished one even before the write began.
    writing_ = true;
    // The max keeps the progress from going backwards.
    stageDone_ = std::max<std::uint64_t>(stageDone_, write.WriteDone());
    // An image's second pass is a step of its own.
    if (writeStage_ == Transfer::Stage::Programming && write.stage == Transfer::Stage::Verifying) {
        // Changed at once, so that the step is announced a single time.
        writeStage_ = Transfer::Stage::Verifying;
        phase_ = "verifying";
        StepTo(phase_);
    }
}

// Called after each wiring event and by Interrupt. Between StageEnded and the next RunStage the
// queue is still empty and the old outcome still set, so without the stagePending_ test the same
// stage would end twice.
void DeviceJob::Poll() {
    if (Finished() || stagePending_) return;
    TrackWrite();
    if (!Idle()) return;
    StageEnded();
}

// Judges how a stage ended, in a fixed order: a recorded error first, then an interruption, then
// the outcome itself. Each failure ends in Fail and returns; success falls out of the switch and
// moves on to the next stage.
void DeviceJob::StageEnded() {
    if (!errors_.empty()) {
        Fail(kExitDevice, "error", errors_.front());
        return;
    }
    // Dropped without a word of the link's: the line went with it.
    const Outcome outcome = display_->outcome.value_or(Outcome::Of(Outcome::Kind::LineLost));
    // The first delay reported is kept, and a renumbering in any stage stays noted to the end.
    if (!result_.adapterDelay) result_.adapterDelay = outcome.adapterDelay;
    result_.renumbered = result_.renumbered || outcome.renumbered;
    // These are set before any call of Fail below, which takes the result's name, the cut and the
    // upload states from them. lastEnding_ stays when ending_ is cleared, for Succeed to name.
    cut_ = outcome.cut;
    ending_ = outcome.kind;
    lastEnding_ = outcome.kind;
    std::string cut = CutMessage(outcome.cut, CutFileName().empty() ? "\"" + outcome.cut.name + "\"" : CutFileName(),
                                 CommandLine());
    // The separator is added here, so that the text can follow any message and adds nothing when
    // no write was cut.
    if (!cut.empty()) cut = "; " + cut;
    using Kind = Outcome::Kind;
    // An interruption wins even if the stage finished just then. The cut text is kept aside
    // because Fail writes its own words for this exit.
    if (interrupts_ > 0 || outcome.kind == Kind::Interrupted) {
        interruptCut_ = cut;
        Fail(kExitInterrupted, "interrupted", {});
        return;
    }
    switch (outcome.kind) {
        case Kind::Done:
        case Kind::Programmed: break;
        case Kind::NoConnection:
            Fail(ExitFor(outcome), "no answer",
                 "no answer from the device for 20 seconds; check the cable, that the device is on, and --device "
                 "(the line rate)" + cut);
            return;
        case Kind::NoAnswer: {
            char arg[64];
            // Both numbers at ten digits still fit into 64 characters.
            std::snprintf(arg, sizeof arg, " (code %u, first byte %u)", static_cast<unsigned>(outcome.command),
                          static_cast<unsigned>(outcome.commandArg));
            Fail(ExitFor(outcome), std::string("no answer to the ") + CommandWords(outcome.command),
                 std::string("the device answers, but not to the ") + CommandWords(outcome.command) + arg +
                     ", for 20 seconds; the device does not follow the protocol, or --device names another kind" +
                     cut);
            return;
        }
        case Kind::LineLost:
            // Trouble on the network explains the loss better than advice about a cable. A port
            // that speaks telnet ends with the exit code for ports, which also changes the
            // result's name in Fail.
            if (const auto trouble = wiring_->TakeNetworkTrouble();
                trouble && trouble->kind == NetworkTrouble::Kind::SpeaksTelnet)
                // Nothing went out to the device: the port is of another kind than named.
                Fail(kExitPort, "cannot open the port", "cannot use the port: " + NetworkTroubleMessage(*trouble));
            else if (trouble)
                Fail(ExitFor(outcome), "line lost",
                     "the line was lost before the operation ended: " + NetworkTroubleMessage(*trouble) + cut);
            else
                Fail(ExitFor(outcome), "line lost",
                     "the line was lost before the operation ended; check the cable and the adapter" + cut);
            return;
        case Kind::VerifyError:
            Fail(ExitFor(outcome), "verification error at " + Hex(outcome.address),
                 "the console reports a verification error at " + std::string(outcome.eeprom ? "EEPROM " : "") +
                     "address " + Hex(outcome.address) + " (the image is not in the console as sent; run flash again)");
            return;
        case Kind::NotStored: {
            // The path the user typed is preferred; the name in the outcome serves when no upload
            // is running.
            const std::string file = CutFileName().empty() ? "\"" + outcome.file + "\"" : CutFileName();
            Fail(ExitFor(outcome), "not stored " + file,
                 "the device did not store " + file + ": it acknowledged the file, but the listing that followed "
                 "does not hold it (directory full at 255 files, or less memory than it reported)");
            return;
        }
        case Kind::PortNotOpened:
            FailOpening();
            return;
        case Kind::Refused:
            Fail(ExitFor(outcome), "refused", std::string("refused: ") + RefusalWords(outcome.refusal));
            return;
        case Kind::ListingMismatch: {
            // What the device holds, told from what the changes must have left; names
            // printed as `ls` prints them.
            const ListingDiff& diff = outcome.listing;
            // The names in the comparison are UTF-8, and Quoted expects CP1251.
            const auto name = [](const std::string& utf8) { return Quoted(Utf8ToCp1251(utf8)); };
            const auto names = [&](const std::vector<std::string>& list) {
                std::string text;
                // Joins three names as "a, b and c".
                for (std::size_t i = 0; i < list.size(); ++i)
                    text += (i == 0 ? "" : i + 1 == list.size() ? " and " : ", ") + name(list[i]);
                return text;
            };
            static const char* const kCounts[] = {"no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
            // Below ten the number is written out, and the test also keeps the index inside the
            // table: 3 gives "three", 12 gives "12".
            const auto count = [](std::size_t n) { return n < 10 ? std::string(kCounts[n]) : std::to_string(n); };
            std::vector<std::string> parts;
            if (!diff.deleted.empty())
                parts.push_back("the device deleted " + count(diff.deleted.size()) + " files: " + names(diff.deleted));
            if (!diff.notStored.empty()) parts.push_back("the device did not store " + names(diff.notStored));
            for (const ListingDiff::Copies& copies : diff.copies) {
                std::string list;
                for (std::size_t i = 0; i < copies.numbers.size(); ++i)
                    list += (i == 0 ? "" : i + 1 == copies.numbers.size() ? " and " : ", ") +
                            std::to_string(copies.numbers[i]);
                // Two copies read "twice", three read "three times".
                parts.push_back("the device holds " + name(copies.name) + " " +
                                (copies.numbers.size() == 2 ? std::string("twice") : count(copies.numbers.size()) + " times") +
                                ": numbers " + list);
            }
            for (const ListingDiff::Listed& file : diff.unexpected)
                parts.push_back("the device holds " + name(file.name) + " as number " + std::to_string(file.number) +
                                ", which it should not");
            // No name is missing, extra or doubled, so only the order or the sizes can differ.
            if (parts.empty()) parts.push_back("the device holds the same files, in another order or of other sizes");
            std::string text = "the listing read after the change is not what the change must leave: ";
            for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : "; ") + parts[i];
            Fail(ExitFor(outcome), "listing differs", text);
            return;
        }
        case Kind::Interrupted: break;
    }
    // The stage went through: every command answered.
    stageDone_ = stageTotal_;
    // Added before stageTotal_ is cleared, as StageBytesDone is limited by it and would give 0
    // afterwards.
    bytesBefore_ += StageBytesDone();
    // stage_ still points at the finished stage here; it moves on further down.
    if (stages_[stage_] == Step::Upload) ++upload_;
    stageTotal_ = 0;
    writeStage_ = Transfer::Stage::None;
    stageBegun_ = false;
    // Cleared so that a failure in the next stage does not report the cut or the ending of this
    // one.
    cut_ = {};
    ending_.reset();
    ++stage_;
    // The next operation starts from the event loop, not from inside the receive handler.
    stagePending_ = true;
    QTimer::singleShot(0, [this] { RunStage(); });
}

// The single way to end without success; a second call changes nothing. The result is filled
// completely before the observer is told, because the observer may read all of it.
void DeviceJob::Fail(int exit, std::string outcome, std::string error) {
    if (Finished()) return;
    if (exit == kExitInterrupted) {
        // What was done before the stop, and what the device now holds. A cut write says
        // how much of it went: one count, the device's, and no other beside it.
        const JobProgress p = Progress();
        // The caller's texts are replaced. A cut write gives "interrupted" followed by the text
        // from StageEnded; a write without a cut gives, for example, "interrupted after 120 of 150
        // bytes"; a command that writes nothing names the step it was in.
        error.clear();
        outcome = "interrupted";
        if (cut_.Cut()) {
            outcome += interruptCut_;
        } else if (p.total != 0) {
            outcome += " after " + std::to_string(TrueBytes()) + " of " + std::to_string(p.total) + " bytes";
        } else if (!lastStep_.empty()) {
            outcome += " while " + lastStep_;
        }
    }
    // Commands still queued must not go out after the job has failed.
    if (wiring_->Port().IsOpen() || !wiring_->Session().link.Queue().empty())
        wiring_->Session().link.AbortQueue();
    result_.exit = exit;
    // The exit code decides first, then a refusal at queueing, then how the link ended the stage.
    // With none of these, a failure in the delete stage means that no file was chosen or deleted.
    if (exit == kExitInterrupted) {
        result_.name = OutcomeName(Outcome::Kind::Interrupted);
    } else if (exit == kExitPort) {
        result_.name = OutcomeName(Outcome::Kind::PortNotOpened);
    } else if (refusal_) {
        result_.name = OutcomeName(Outcome::Kind::Refused);
        result_.refusal = refusal_;
    } else if (ending_) {
        result_.name = OutcomeName(*ending_);
        if (ending_ == Outcome::Kind::Refused && display_->outcome) result_.refusal = display_->outcome->refusal;
    } else {
        result_.name = stage_ < stages_.size() && stages_[stage_] == Step::Delete ? "no_file_to_delete" : "error";
    }
    result_.cut = cut_;
    result_.outcome = std::move(outcome);
    result_.error = std::move(error);
    result_.bytes = TrueBytes();
    result_.uploads = UploadStates(exit);
    result_.seconds = SecondsSince(started_);
    observer_.Finished(*this);
}

void DeviceJob::Succeed() {
    // Start told the link to stay open between steps, so it has to be closed here.
    wiring_->Session().link.CloseLink();
    result_.exit = kExitOk;
    // ending_ was cleared with the last stage, so the name comes from lastEnding_.
    result_.name = OutcomeName(lastEnding_);
    result_.outcome = "done";
    result_.bytes = Progress().done;
    result_.seconds = SecondsSince(started_);
    observer_.Finished(*this);
}

}  // namespace brimsel::cli
