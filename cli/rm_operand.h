#pragma once
// Which file `rm OPERAND` means in the listing the device just gave. Plain C++, so every
// rule is tested without a device.
//
// Digits are a number in the listing, leading zeros or not (007 is 7); anything else is a
// name, matched exactly or with the one space an upload adds to a name of even length.
// A number that is also the name of a file is refused rather than guessed: --name or
// --index says which was meant.
#include <cstddef>
#include <optional>
#include <string>

#include "store/directory_listing.h"

namespace brimsel::cli {

enum class RmOperand { Either, Number, Name };  // rm X, rm --index N, rm --name NAME

struct RmChoice {
    std::optional<std::size_t> index;  // the entry to delete; empty when refused
    std::string outcome;               // short, for the summary table
    std::string error;                 // the line that says why nothing is deleted
};

// `cli` begins every command the refusal advises: the program with --port and --device of
// the device the listing came from.
RmChoice ChooseFileToDelete(const DirectoryListing& listing, const std::string& operand, RmOperand kind,
                            const std::string& cli);

}  // namespace brimsel::cli
