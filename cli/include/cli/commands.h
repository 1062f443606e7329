#pragma once
// brimsel-cli's commands, one row each: what the command line takes, what the help says,
// the steps each device runs and how the result prints. The option checks, the help, a
// device's plan and the printing all read this table; a new command is a row here and,
// when it prints something new, a printer.
#include <span>
#include <string_view>

namespace brimsel::cli {

// What the words after the command are.
enum class Operands {
    None,          // nothing
    UploadFiles,   // one or more files to add
    Image,         // exactly one image file
    FileToDelete,  // exactly one non-empty index or name
};

// Options that belong to some commands only.
enum CommandOption : unsigned {
    kOptionJson = 1u << 0,
    kOptionYes = 1u << 1,
    kOptionName = 1u << 2,
    kOptionIndex = 1u << 3,
};

// One operation of the core on a device, run after the one before has ended.
enum class Step {
    Listing,     // the files and the free memory
    FreeMemory,  // the free memory alone
    Upload,      // one for each file given
    Delete,      // the file the operand names, in the listing read before
    Erase,
    Flash,
};

// What a command prints on standard output once every device has ended (the summary on
// standard error and the events are the reporter's).
enum class Printer {
    Nothing,
    Listing,     // the files and the free memory, or one JSON object a device
    FreeMemory,  // the free memory, or one JSON object a device
    Ports,       // the ports found; no device is opened
};

struct Command {
    std::string_view name;
    std::string_view usage;  // the help's left column: "ls [--json]"
    std::string_view help;   // the help's right column; '\n' continues it on the next line
    Operands operands;
    unsigned options;  // CommandOption bits
    // Left unsaid, the command refuses to run (a usage error saying this).
    std::string_view withoutYes;
    std::span<const Step> steps;
    Printer prints;
};

// In the order the help lists them.
std::span<const Command> Commands() noexcept;
// Null for a word that names no command.
const Command* FindCommand(std::string_view name) noexcept;

}  // namespace brimsel::cli
