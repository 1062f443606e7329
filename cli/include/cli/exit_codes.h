#pragma once
// brimsel-cli's exit codes, one row a code: what --help says of it and the few words the
// README gives it; and the code every outcome of the core ends with, checked complete when
// it compiles. The help, docs/CLI.md, the manual page and the README are held to this table.
#include <cstddef>

#include "link/outcome.h"

namespace brimsel::cli {

enum ExitCode : int {
    kExitOk = 0,
    kExitDevice = 1,       // the device reported an error or refused (free memory, no such file)
    kExitUsage = 2,
    kExitPort = 3,         // the port cannot be opened
    kExitNoAnswer = 4,     // the device fell silent (20-second watchdog), or the line was lost
    kExitInput = 5,        // the input file cannot be read or is refused
    kExitOutput = 6,       // standard output or the trace file cannot be written
    kExitInterrupted = 130,
};

struct ExitCodeRow {
    ExitCode code;
    const char* help;   // the --help lines after the code, continued lines indented by 7
    const char* brief;  // the README's words
};

inline constexpr ExitCodeRow kExitCodes[] = {
    {kExitOk, "success", "success"},
    {kExitDevice,
     "the device reported an error (verification error, no room in its free memory,\n"
     "       no such file for rm) or did not store a file it acknowledged",
     "the device refused or did not store"},
    {kExitUsage, "usage error", "usage"},
    {kExitPort, "the port cannot be opened", "the port"},
    {kExitNoAnswer,
     "no answer from the device: 20 seconds of silence, or of answers that are not\n"
     "       to the command asked (the message names it); or the line was lost",
     "no answer or a lost line"},
    {kExitInput,
     "the input file cannot be read or is refused (size limits, an empty file, a file\n"
     "       that changed while it was read, format, a name with characters outside code\n"
     "       page 1251)",
     "the input file"},
    {kExitOutput, "standard output or the --trace file cannot be written (full disk, closed pipe)", "output"},
    {kExitInterrupted,
     "interrupted by Ctrl+C, SIGTERM or SIGHUP: the command on the line is answered,\n"
     "       the rest dropped; what a cut upload or image left on the device is said, and\n"
     "       a put of several files names what became of each",
     "interrupted"},
};

// The exit code of each way an operation ends, in the order of Outcome::Kind; a refusal's
// depends on its reason (no room is the device's answer, the rest the input's).
struct OutcomeExit {
    Outcome::Kind kind;
    ExitCode exit;
};
inline constexpr OutcomeExit kOutcomeExits[] = {
    {Outcome::Kind::Done, kExitOk},
    {Outcome::Kind::Programmed, kExitOk},
    {Outcome::Kind::VerifyError, kExitDevice},
    {Outcome::Kind::NoConnection, kExitNoAnswer},
    {Outcome::Kind::NoAnswer, kExitNoAnswer},
    {Outcome::Kind::LineLost, kExitNoAnswer},
    {Outcome::Kind::PortNotOpened, kExitPort},
    {Outcome::Kind::Refused, kExitInput},
    {Outcome::Kind::NotStored, kExitDevice},
    {Outcome::Kind::Interrupted, kExitInterrupted},
    {Outcome::Kind::ListingMismatch, kExitDevice},
};
struct RefusalExit {
    RefusalReason reason;
    ExitCode exit;
};
inline constexpr RefusalExit kRefusalExits[] = {
    {RefusalReason::NoRoom, kExitDevice},
    {RefusalReason::ImageTooBig, kExitInput},
    {RefusalReason::ImageEmpty, kExitInput},
    {RefusalReason::BadFormat, kExitInput},
};

namespace exit_detail {
constexpr bool EveryOneInOrder() {
    if (std::size(kOutcomeExits) != kOutcomeKindCount || std::size(kRefusalExits) != kRefusalReasonCount) return false;
    for (std::size_t i = 0; i < std::size(kOutcomeExits); ++i)
        if (static_cast<std::size_t>(kOutcomeExits[i].kind) != i) return false;
    for (std::size_t i = 0; i < std::size(kRefusalExits); ++i)
        if (static_cast<std::size_t>(kRefusalExits[i].reason) != i) return false;
    return true;
}
}  // namespace exit_detail
static_assert(exit_detail::EveryOneInOrder(), "every outcome and refusal needs its exit code, in the enum's order");

constexpr ExitCode ExitFor(const Outcome& outcome) noexcept {
    if (outcome.kind == Outcome::Kind::Refused) return kRefusalExits[static_cast<std::size_t>(outcome.refusal)].exit;
    return kOutcomeExits[static_cast<std::size_t>(outcome.kind)].exit;
}

}  // namespace brimsel::cli
