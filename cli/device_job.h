#pragma once
// One device's share of a command: its own wiring (serial adapter, watchdog, session), the
// steps the command takes on it, and what became of them. Every step is one operation of
// the core, started through the same entry points the window's handlers use, and ends
// when the queue has run empty and the link has closed the port.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/commands.h"
#include "rm_operand.h"
#include "link/link_display.h"
#include "link/outcome.h"
#include "link/transfer.h"
#include "platform/wiring/device_wiring.h"
#include "store/directory_listing.h"

namespace brimsel::cli {

// A file to add, read once for all devices before any port opens.
struct UploadFile {
    std::string shownPath;    // as the user typed it
    std::string devicePath;   // the full path, which names the file on the device
    std::vector<std::uint8_t> bytes;
    std::uint64_t dataBytes = 0;  // what goes into the file on the device
    std::string storedName;       // the name the device keeps (code page 1251)
    std::string shownName;        // the same in UTF-8, without the padding space
    bool nameCut = false;         // longer than the device keeps: stored cut
    bool lastPartOnly = false;    // a path too long to keep whole: stored by its file name
};

struct JobInput {
    std::string command;
    std::vector<UploadFile> uploads;
    std::string imagePath;
    std::vector<std::uint8_t> image;
    std::string rmOperand;
    RmOperand rmKind = RmOperand::Either;
};

// What became of one file of a `put` that did not go through, for its summary.
struct UploadState {
    std::string file;   // as the user named it
    std::string state;  // "stored", "cut", "not stored", "refused", "unchecked", "not started"
    std::string detail; // for the summary line: what the device holds of it
};

struct JobResult {
    int exit = -1;            // -1 while running
    // How it ended, by name, for the events: an outcome's (OutcomeName: "done",
    // "verify_error"), or one of the command line's own: "no_file_to_delete" (rm found no
    // file its operand names alone), "error" (the program met an error of its own).
    std::string name;
    std::optional<RefusalReason> refusal;  // a refused upload or image: why
    CutWrite cut;                          // what the end cut, as the core described it
    std::string outcome;      // short, for the summary table: "done", "verification error at 140h"
    std::string error;        // the one error line, empty on success
    std::string summary;      // the line printed at the end on success
    std::uint64_t bytes = 0;  // data bytes carried
    double seconds = 0;
    std::vector<UploadState> uploads;  // a `put` that ended otherwise than done: every file
    // The serial adapter delayed each exchange of an operation this much (the first
    // operation that found it so); none on a line as fast as it should be.
    std::optional<std::chrono::milliseconds> adapterDelay;
    // A listing on the way held the files the changes must leave, numbered otherwise: the
    // numbers printed before are not the device's now.
    bool renumbered = false;
};

struct JobProgress {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    // The write under way as the core measures it, from the times the answers came; none
    // until it can tell.
    std::optional<double> bytesPerSecond;
    // At that rate, until the job's total.
    std::optional<double> secondsLeft;
    std::string phase;
};

class DeviceJob;

// A word as a POSIX shell reads it back: as it is when plain, else in single quotes.
std::string ShellWord(const std::string& word);

class IJobObserver {
public:
    virtual ~IJobObserver() = default;
    // A new step began ("reading the listing", "programming").
    virtual void Step(const DeviceJob& job, const std::string& text) = 0;
    virtual void Finished(const DeviceJob& job) = 0;
};

class DeviceJob {
public:
    DeviceJob(std::string port, std::string systemPort, DeviceProfile device, const JobInput& input,
              IJobObserver& observer);
    ~DeviceJob();
    DeviceJob(const DeviceJob&) = delete;
    DeviceJob& operator=(const DeviceJob&) = delete;

    void Start();
    // First call: stop after the command on the line is answered. Second: drop it all now
    // (DeviceWiring::Stop).
    void Interrupt();

    const std::string& Port() const noexcept { return port_; }
    // Its network port's round trip to the server; none for a local port.
    std::optional<std::chrono::microseconds> RoundTrip() const;
    DeviceProfile Profile() const noexcept { return device_; }
    bool Finished() const noexcept { return result_.exit >= 0; }
    const JobResult& Result() const noexcept { return result_; }
    JobProgress Progress() const;
    const DirectoryListing& Listing() const;
    DeviceWiring& Wiring() noexcept { return *wiring_; }

private:
    class Display;
    class ListingView;

    void Plan();
    void RunStage();
    void StepTo(const std::string& text);
    void Poll();
    // After every event: follows the core's count of the stage's write.
    void TrackWrite();
    void StageEnded();
    bool Idle() const;
    void FailOpening();
    // The upload the current stage writes, as the user named it; empty for other stages.
    std::string CutFileName() const;
    // `brimsel-cli --port PORT --device KIND`: what advice to the user begins with.
    std::string CommandLine() const;
    // Each upload's fate once the job ended on `exit`; empty for other commands.
    std::vector<UploadState> UploadStates(int exit) const;
    void Fail(int exit, std::string outcome, std::string error);
    void Succeed();
    std::uint64_t StageBytesDone() const;
    // The data bytes the device holds of what this job carried.
    std::uint64_t TrueBytes() const;
    double SecondsSince(std::chrono::steady_clock::time_point t) const;

    std::string port_;
    std::string systemPort_;
    DeviceProfile device_;
    const JobInput& input_;
    IJobObserver& observer_;
    std::unique_ptr<Display> display_;
    std::unique_ptr<ListingView> listingView_;
    std::vector<std::string> errors_;  // what a handler let through, in order
    std::unique_ptr<DeviceWiring> wiring_;

    std::vector<Step> stages_;  // the plan; done once stage_ reaches its end
    std::size_t stage_ = 0;
    std::size_t upload_ = 0;
    bool stagePending_ = false;
    int interrupts_ = 0;

    // Progress of the stage that carries data, as the core counts its write: the bytes it
    // carries (an image's both passes), and those done so far (never counts down).
    std::uint64_t stageTotal_ = 0;
    std::uint64_t stageDone_ = 0;
    Transfer::Stage writeStage_ = Transfer::Stage::None;
    bool writing_ = false;  // the core has reported the stage's write under way
    std::uint64_t bytesBefore_ = 0;  // of the uploads already through
    std::uint64_t total_ = 0;
    std::string phase_;
    std::string lastStep_;
    std::string interruptCut_;  // what an interruption left on the device, for the message
    CutWrite cut_;              // what the ending cut, as the core described it
    std::optional<Outcome::Kind> ending_;  // how the last stage ended, when the core said
    Outcome::Kind lastEnding_ = Outcome::Kind::Done;  // how the last stage that ended did
    bool stageBegun_ = false;   // the current stage queued its commands
    bool refused_ = false;      // the current upload was refused before anything went
    std::optional<RefusalReason> refusal_;  // why the current step's data was refused

    std::chrono::steady_clock::time_point started_;
    JobResult result_;
};

}  // namespace brimsel::cli
