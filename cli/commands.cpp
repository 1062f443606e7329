/*
 * Holds the one table that describes the commands: what the parser accepts, the steps a device job
 * runs and what is printed. CheckCommand reads the operands, options and refusal text of a row;
 * DeviceJob::Plan turns its steps into stages.
 */
#include "cli/commands.h"

namespace brimsel::cli {
namespace {

// `put` and `rm` read the listing first, as the window does at start-up: the free memory
// decides whether a file fits, and the listing numbers the files.
constexpr Step kListing[] = {Step::Listing};
constexpr Step kFreeMemory[] = {Step::FreeMemory};
// Plan repeats Upload for each file: two files make Listing, Upload, Upload.
constexpr Step kPut[] = {Step::Listing, Step::Upload};
constexpr Step kRm[] = {Step::Listing, Step::Delete};
constexpr Step kErase[] = {Step::Erase};
constexpr Step kFlash[] = {Step::Flash};

// A non-empty text after the option bits makes --yes compulsory: CheckCommand refuses with that
// text when it is absent. The row for ports has no steps, as it asks nothing of a device.
constexpr Command kCommands[] = {
    {"ls", "ls [--json]", "the stored files and the free memory", Operands::None, kOptionJson, {}, kListing,
     Printer::Listing},
    {"df", "df [--json]", "the free memory alone, without the listing", Operands::None, kOptionJson, {},
     kFreeMemory, Printer::FreeMemory},
    {"put", "put FILE [FILE...]", "add files (typed by extension, ring block for .x0/.x1 files)",
     Operands::UploadFiles, 0, {}, kPut, Printer::Nothing},
    {"rm", "rm INDEX|NAME",
     "delete one file, by its number in the listing or its exact name\n"
     "(rm --name NAME or rm --index INDEX where a name is a number)",
     Operands::FileToDelete, kOptionName | kOptionIndex, {}, kRm, Printer::Nothing},
    {"erase", "erase --yes", "erase all files (refuses without --yes)", Operands::None, kOptionYes,
     "erase removes every file from the device; add --yes to confirm", kErase, Printer::Nothing},
    {"flash", "flash IMAGE", "write and verify the main program image (.fwb, < 65536 bytes)", Operands::Image, 0,
     {}, kFlash, Printer::Nothing},
    {"ports", "ports [--json]",
     "the serial ports found (the same probe as the settings dialog)\n"
     "with USB vendor:product id, serial number and description",
     Operands::None, kOptionJson, {}, {}, Printer::Ports},
};

}  // namespace

std::span<const Command> Commands() noexcept { return kCommands; }

// The match is exact, and the pointer stays valid because the table is static.
const Command* FindCommand(std::string_view name) noexcept {
    for (const Command& command : kCommands)
        if (command.name == name) return &command;
    return nullptr;
}

}  // namespace brimsel::cli
