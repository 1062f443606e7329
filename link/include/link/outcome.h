#pragma once
// How an operation ended, as a value. The core reports it once, when the queue has run
// empty or has been dropped (ILinkDisplay::ShowOutcome); the window turns it into its
// status text in its language, the command line into its exit code, message and event.
// The core holds no words for it, and nobody learns an outcome by reading a text.
//
// A write cut part-way (an upload or a main program image) says what the device now holds
// (CutWrite): nothing of it, a file listed at its full size with only part of its data,
// or a console with an incomplete program.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/wire_frame.h"

namespace brimsel {

// Why a port would not open, one row a reason with its stable name. The adapter raises
// PortError with one of these.
//   CannotOpen    absent, in use, or not reachable
//   AlreadyOpen   the component already holds an open port
//   NotSerial     the name opens something that is not a serial device
//   BadSettings   the port refuses the line settings
//   AccessDenied  the user has no right to open the device (the group that may is in PortError)
#define BRIMSEL_PORT_FAILURES(ROW)       \
    ROW(CannotOpen, "cannot_open")       \
    ROW(AlreadyOpen, "already_open")     \
    ROW(NotSerial, "not_serial")         \
    ROW(BadSettings, "bad_settings")     \
    ROW(AccessDenied, "access_denied")

enum class PortFailure {
#define BRIMSEL_ENUMERATOR(failure, name) failure,
    BRIMSEL_PORT_FAILURES(BRIMSEL_ENUMERATOR)
#undef BRIMSEL_ENUMERATOR
};

// Why an operation was refused before anything was sent, one row a reason: the reason and
// its stable name (brimsel-cli's events carry it beside the outcome).
//   NoRoom       the file does not fit into the free memory (queued uploads counted)
//   ImageTooBig  a main program image of 65536 bytes or more
//   ImageEmpty   a main program image of no bytes
//   BadFormat    the file is not of the form its extension promises
#define BRIMSEL_REFUSAL_REASONS(ROW)   \
    ROW(NoRoom, "no_room")             \
    ROW(ImageTooBig, "image_too_big")  \
    ROW(ImageEmpty, "image_empty")     \
    ROW(BadFormat, "bad_format")

enum class RefusalReason {
#define BRIMSEL_ENUMERATOR(reason, name) reason,
    BRIMSEL_REFUSAL_REASONS(BRIMSEL_ENUMERATOR)
#undef BRIMSEL_ENUMERATOR
};

// A write the end of an operation cut part-way.
struct CutWrite {
    enum class What { None, Upload, Image };
    enum class Stage { Programming, Verifying };

    What what = What::None;
    // Upload: the name as the device stores it (in UTF-8, without the padding space), the number the file has
    // (or will have) in the listing, counted from 1, or 0 when that number is not known
    // (no listing read on this opening of the line tells it: the file is then named, and
    // the technician finds it in the listing), whether the device acknowledged the
    // create (it then holds the file at its full size), and the data bytes acknowledged.
    std::string name;
    int number = 0;
    bool created = false;
    // Upload: data bytes; image: bytes of the image programmed (and, verifying, all).
    std::size_t bytesDone = 0;
    // Upload: data bytes handed to the device, the chunk on the line when it stopped
    // included: the device holds at least bytesDone and at most bytesSent of them.
    std::size_t bytesSent = 0;
    std::size_t bytesTotal = 0;
    // Image: the pass it was in and the address of the chunk on the way.
    Stage stage = Stage::Programming;
    std::uint16_t address = 0;

    bool Cut() const noexcept { return what != What::None; }
};

// How the listing read after one or more changes (uploads, deletes, erasing) differs from
// what they must leave: the last complete listing with each change the device acknowledged
// since. Names are in UTF-8, without the device's padding space; numbers count from 1 in
// the listing read.
struct ListingDiff {
    // Every file the device deleted, those asked for included; filled when it deleted one
    // it was not asked to.
    std::vector<std::string> deleted;
    // Uploads the listing lacks.
    std::vector<std::string> notStored;
    // A file listed more often than the changes made: its name, and every number it has.
    struct Copies {
        std::string name;
        std::vector<int> numbers;
    };
    std::vector<Copies> copies;
    // A file listed that no change made and that the device should no longer hold.
    struct Listed {
        std::string name;
        int number = 0;
    };
    std::vector<Listed> unexpected;
    // All of these empty: every file there and none besides. A listing that holds them in
    // another order is no mismatch (Outcome::renumbered); the texts keep a word for it all
    // the same.
    bool Empty() const noexcept { return deleted.empty() && notStored.empty() && copies.empty() && unexpected.empty(); }
};

// A word on the status line that ends nothing, about the file named, one row a kind: the
// kind and its stable name.
//   AlreadyDeleting  the file pointed at is already on its way out: not deleted twice
//   FileGone         the file pointed at is no longer in the device's directory
#define BRIMSEL_NOTICES(ROW)                  \
    ROW(AlreadyDeleting, "already_deleting")  \
    ROW(FileGone, "file_gone")

struct Notice {
    enum class Kind {
#define BRIMSEL_ENUMERATOR(kind, name) kind,
        BRIMSEL_NOTICES(BRIMSEL_ENUMERATOR)
#undef BRIMSEL_ENUMERATOR
    };
    Kind kind = Kind::AlreadyDeleting;
    std::string file;  // UTF-8, without the padding space
};
// Every way an operation ends, one row a kind: the kind and its stable name (brimsel-cli's
// events carry it, so a program tells one failure from another without reading prose); the
// enum and the names are made from it, and the window's words and the command line's exit
// codes and messages are checked against it when they compile. The fields each kind fills
// are named below.
//   Done             every command answered
//   Programmed       ... and the main program image this write queued was verified
//   VerifyError      the console reports a chunk that differs (address, eeprom)
//   NoConnection     the watchdog: no sign of the device
//   NoAnswer         the device answers, but never the command at the head (command)
//   LineLost         the adapter lost the line (cable, adapter unplugged)
//   PortNotOpened    the port would not open (port)
//   Refused          refused before sending (refusal)
//   NotStored        the device did not store a file (file, size)
//   Interrupted      stopped on request: Ctrl+C, a signal, closing the window
//   ListingMismatch  the listing read after a change is not what the change must leave
//                    (listing): the device holds something else. Where the one difference
//                    is an upload missing, the kind is NotStored.
#define BRIMSEL_OUTCOME_KINDS(ROW)          \
    ROW(Done, "done")                       \
    ROW(Programmed, "programmed")           \
    ROW(VerifyError, "verify_error")        \
    ROW(NoConnection, "no_connection")      \
    ROW(NoAnswer, "no_answer")              \
    ROW(LineLost, "line_lost")              \
    ROW(PortNotOpened, "port_not_opened")   \
    ROW(Refused, "refused")                 \
    ROW(NotStored, "not_stored")            \
    ROW(Interrupted, "interrupted")         \
    ROW(ListingMismatch, "listing_mismatch")

struct Outcome {
    enum class Kind {
#define BRIMSEL_ENUMERATOR(kind, name) kind,
        BRIMSEL_OUTCOME_KINDS(BRIMSEL_ENUMERATOR)
#undef BRIMSEL_ENUMERATOR
    };

    Kind kind = Kind::Done;
    std::uint16_t address = 0;    // VerifyError
    bool eeprom = false;          // VerifyError of an EEPROM report
    CommandCode command = CommandCode::Ready;  // NoAnswer: the command left unanswered
    std::uint8_t commandArg = 0;  // NoAnswer: its first payload byte (entry index, address)
    PortFailure port = PortFailure::CannotOpen;
    RefusalReason refusal = RefusalReason::NoRoom;
    std::string file;             // NotStored: the device name (in UTF-8, without the padding space)
    std::size_t fileSize = 0;     // NotStored: its data bytes
    ListingDiff listing;          // ListingMismatch
    CutWrite cut;                 // what the end cut, if anything
    // Uploads queued behind the end that never began (names in UTF-8): the device does not
    // hold them.
    std::vector<std::string> notStarted;
    // However it ended: the line turned each of the first exchanges round this much slower
    // than its rate needs, far beyond what the device takes (a serial adapter holding the
    // bytes back); none on a line as fast as it should be.
    std::optional<std::chrono::milliseconds> adapterDelay;
    // A listing read during the operation held every file the changes must leave, but in
    // another order than they left them: the device numbers its files its own way, and the
    // numbers shown before are not the numbers now.
    bool renumbered = false;
    // What became of deletions planned on the way, when it was not what was asked for (the
    // file had gone).
    std::vector<Notice> notices;

    bool Succeeded() const noexcept { return kind == Kind::Done || kind == Kind::Programmed; }

    static Outcome Of(Kind kind) {
        Outcome o;
        o.kind = kind;
        return o;
    }
};

// How many kinds there are, and each one's stable name ("verify_error").
#define BRIMSEL_COUNT(...) +1
inline constexpr std::size_t kOutcomeKindCount = 0 BRIMSEL_OUTCOME_KINDS(BRIMSEL_COUNT);
inline constexpr std::size_t kRefusalReasonCount = 0 BRIMSEL_REFUSAL_REASONS(BRIMSEL_COUNT);
inline constexpr std::size_t kNoticeKindCount = 0 BRIMSEL_NOTICES(BRIMSEL_COUNT);
inline constexpr std::size_t kPortFailureCount = 0 BRIMSEL_PORT_FAILURES(BRIMSEL_COUNT);
#undef BRIMSEL_COUNT
const char* OutcomeName(Outcome::Kind kind) noexcept;
const char* RefusalName(RefusalReason reason) noexcept;
std::optional<Outcome::Kind> OutcomeNamed(std::string_view name) noexcept;

const char* NoticeName(Notice::Kind kind) noexcept;
const char* PortFailureName(PortFailure failure) noexcept;

}  // namespace brimsel
