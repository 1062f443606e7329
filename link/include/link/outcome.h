#pragma once
// How an operation ended, as a value. The core reports it once, when the queue has run
// empty or has been dropped (ILinkDisplay::ShowOutcome); the window turns it into its
// status text (OutcomeText), the command line into its exit code, message and event.
// Nobody learns an outcome by reading a text.
//
// A write cut part-way (an upload or a main program image) says what the device now holds
// (CutWrite): nothing of it, a file listed at its full size with only part of its data,
// or a console with an incomplete program.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/wire_frame.h"

namespace brimsel {

// Why a port would not open. The adapter raises PortError with one of these.
enum class PortFailure {
    CannotOpen,   // absent, in use, or not reachable
    AlreadyOpen,  // the component already holds an open port
    NotSerial,    // the name opens something that is not a serial device
    BadSettings,  // the port refuses the line settings
    AccessDenied, // the user has no right to open the device (the group that may is in PortError)
};

// Why an operation was refused before anything was sent.
enum class RefusalReason {
    NoRoom,         // the file does not fit into the free memory (queued uploads counted)
    ImageTooBig,    // a main program image of 65536 bytes or more
    ImageEmpty,     // a main program image of no bytes
    BadFormat,      // the file is not of the form its extension promises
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
    // When all of these are empty: the files are all there, but in another order or with
    // other sizes.
    bool Empty() const noexcept { return deleted.empty() && notStored.empty() && copies.empty() && unexpected.empty(); }
};

struct Outcome {
    enum class Kind {
        Done,               // every command answered
        Programmed,         // ... and the main program image this write queued was verified
        VerifyError,        // the console reports a chunk that differs (address, eeprom)
        NoConnection,       // the watchdog: no sign of the device
        NoAnswer,           // the device answers, but never the command at the head (command)
        LineLost,           // the adapter lost the line (cable, adapter unplugged)
        PortNotOpened,      // the port would not open (port)
        Refused,            // refused before sending (refusal)
        NotStored,          // the device did not store a file (file, size)
        Interrupted,        // stopped on request: Ctrl+C, a signal, closing the window
        ListingMismatch,    // the listing read after a change is not what the change must
                            // leave (listing): the device holds something else. Where the
                            // one difference is an upload missing, the kind is NotStored.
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

    bool Succeeded() const noexcept { return kind == Kind::Done || kind == Kind::Programmed; }

    static Outcome Of(Kind kind) {
        Outcome o;
        o.kind = kind;
        return o;
    }
};

// The status text the window shows for an outcome (UTF-8).
std::string OutcomeText(const Outcome& outcome);

// The message of a failed opening, as the component raises it.
const char* PortFailureText(PortFailure failure) noexcept;

// A command code by what it asks, for messages: "directory entry", "program chunk".
const char* CommandName(CommandCode code) noexcept;

}  // namespace brimsel
