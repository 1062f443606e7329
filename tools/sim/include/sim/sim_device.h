#pragma once
// The simulated device as a pure state machine: bytes from the program go in, the bytes the
// device sends come out. No clocks and no I/O, so every answer can be checked exactly; the
// pty driver (PtySimulator) decides when ready frames repeat.
//
// The simulator is the program's counterpart, so it reads the line on its own on purpose:
// its receiver and its decoding of each request's fields are written here, not taken from
// the link (frame_scan.h, requests.h). A decoding fault shared by both ends would cancel
// out and hide from every end-to-end test. It borrows from the link only what the two ends
// must agree on by definition (the sync word, the codes, the checksum, building a frame)
// and the trace's wording.
//
// Receiving works like the device's own receiver: bytes collect in a buffer, a frame is
// looked for at the sync word, a frame with a bad checksum costs one byte and the scan goes
// on. Every command is answered with a frame of the same code followed by a fresh ready
// frame. What the device does with input it cannot use (each with a trace line, no answer,
// so the program sends the command again at the next ready):
//   bad checksum            one byte skipped, scanning resumes
//   code it does not know   frame skipped (this includes ready, 3 and 4 sent by the program)
//   payload too short for   frame skipped; never read beyond the frame
//   the command, create
//   header whose total is
//   not h + d, write/program
//   count of 0 or over 32
//
// Choices where the command set leaves room:
//   directory entry, index >= file count: answered with an empty entry (index echoed, type,
//     size and name length 0), so the program's queue moves on; it ignores such entries.
//   directory entry size field: the stored data length d (not h + d).
//   delete, index >= file count: nothing deleted, answered as usual.
//   delete: the files after the deleted one move down one index; with fillDeletedPlace the
//     last file moves into the deleted one's place instead.
//   create that does not fit (memory or 255 files): answered, but no file is made; later
//     data writes then find no open file and are answered without effect.
//   data writes go to the most recently created file at data position offset - h; bytes
//     outside 0..d-1 are dropped. Writing is by position, so a repeated chunk changes nothing.
//   a create or delete byte-identical to the command just executed is taken as the program
//     repeating it after a lost answer: answered again, not executed twice. (The program puts
//     other commands between two real deletes or uploads.)
//   verify error byte: the number of bytes that differ (at least 1 for an address given as
//     a verify fault); image bytes past 64 KiB read as erased 0xFF and are never programmed.
//   answers to program chunks carry [address lo, address hi, 0].
//
// Anomalies (SimOptions), each a device that answers but not as the protocol asks: entry
// answers with a wrong index, in reverse order or repeating the entry before; answers a byte
// too short; a valid answer to another command; a create acknowledged but not carried out;
// a directory already full.
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "link/wire_frame.h"
#include "sim/sim_options.h"
#include "sim/sim_store.h"

namespace brimsel::sim {

inline constexpr std::size_t kImageSize = 65536;

struct DeviceCounters {
    std::uint64_t commands = 0;         // commands executed (or recognised as repeats)
    std::uint64_t answers = 0;          // answers sent
    std::uint64_t droppedAnswers = 0;   // lost by the drop-every fault
    std::uint64_t repeatsIgnored = 0;
    std::uint64_t readyFrames = 0;
    std::uint64_t reports = 0;          // unasked EEPROM reports sent
    std::uint64_t framesSent = 0;       // every frame: ready, answers, reports
    std::uint64_t corruptedFrames = 0;
    std::uint64_t noiseBytes = 0;
    std::uint64_t badChecksums = 0;
    std::uint64_t skippedBytes = 0;     // input bytes skipped while looking for a sync word
    std::uint64_t unknownCodes = 0;
    std::uint64_t malformed = 0;
    std::uint64_t ignoredBytes = 0;     // input while silent or hung up
};

// Where one command sat in a Receive call, for the line driver's timing.
struct CommandEvent {
    std::size_t inputEnd = 0;   // input bytes consumed through the command's last byte
    std::size_t outputEnd = 0;  // size of `out` after its answer and the ready that follows
    std::uint8_t code = 0;
    std::uint16_t arg = 0;      // the first two payload bytes: an address, an index
    bool answered = false;      // an answer went out (not lost, not cut by silence)
};

class SimDevice {
public:
    // Throws std::runtime_error when the store directory cannot be used.
    explicit SimDevice(SimOptions options);

    // Appends to `out` whatever the device sends in response to `data`.
    void Receive(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out,
                 std::vector<CommandEvent>* events = nullptr);

    // The device waits for a command: any pending reports, then a ready frame. Nothing once
    // the device is silent or has hung up.
    void ReadyFrame(std::vector<std::uint8_t>& out);

    // Unasked EEPROM reports go out before the next frame the device sends, or at once
    // through SendPendingReports.
    void QueueEepromProgramReport(std::uint16_t address);
    void QueueEepromVerifyReport(std::uint16_t address, std::uint8_t error);
    bool HasPendingReports() const noexcept { return !pendingReports_.empty(); }
    void SendPendingReports(std::vector<std::uint8_t>& out);

    bool Silent() const noexcept { return silent_; }
    // The line driver closes the line once this is set; the device then ignores all input.
    bool HangupDue() const noexcept { return hangupDue_; }

    // Store access. AddFile refuses (false) what the device could not hold.
    const std::vector<SimFile>& Files() const noexcept { return store_.Files(); }
    bool AddFile(SimFile file);
    void EraseFiles();
    std::uint16_t FreeSpace() const noexcept;
    const std::array<std::uint8_t, kImageSize>& Image() const noexcept { return image_; }

    const DeviceCounters& Counters() const noexcept { return counters_; }
    const SimOptions& Options() const noexcept { return options_; }
    std::size_t PendingInput() const noexcept { return rx_.size(); }

private:
    // Fills `answer` with the payload; false when the frame is skipped.
    bool Execute(const std::uint8_t* frame, std::vector<std::uint8_t>& answer);
    bool CreateFile(const std::uint8_t* payload, std::size_t length);
    bool WriteFileData(const std::uint8_t* payload, std::size_t length);
    bool ProgramOrVerify(CommandCode code, const std::uint8_t* payload, std::size_t length,
                         std::vector<std::uint8_t>& answer);
    void HandleFrame(const std::uint8_t* frame, std::vector<std::uint8_t>& out);
    void Emit(CommandCode code, const std::uint8_t* payload, std::size_t n, std::vector<std::uint8_t>& out);
    void FlushSkipped();
    void Trace(const std::string& line) const;
    double Chance();

    SimOptions options_;
    TraceSink trace_;
    SimStore store_;
    std::array<std::uint8_t, kImageSize> image_;
    std::vector<std::uint8_t> rx_;
    std::size_t skipRun_ = 0;  // noise bytes skipped since the last trace line about them
    std::vector<std::vector<std::uint8_t>> pendingReports_;  // frame body: code, payload
    std::vector<std::uint8_t> lastCommand_;  // frame of the command executed last
    long openFile_ = -1;                     // index of the file data writes go to
    std::uint64_t answerSerial_ = 0;
    bool answeredLast_ = false;              // the last command handled was answered
    std::vector<bool> entryAsked_;  // repeat-entries: the entries asked for once already
    bool silent_ = false;
    bool hangupDue_ = false;
    DeviceCounters counters_;
    std::mt19937_64 random_;
};

}  // namespace brimsel::sim
