#pragma once
// What a write an operation cut part-way left on the device, as brimsel-cli tells it, with
// the commands that find and remove what is left.
#include <string>

#include "link/outcome.h"

namespace brimsel::cli {

// What the device now holds of `cut`; empty when it cut none. `file` is the name the user
// knows an upload by; `cli` the command line every command it advises begins with (the
// program, --port and --device of this very device), so advice typed as printed reaches no
// other.
std::string CutMessage(const CutWrite& cut, const std::string& file, const std::string& cli);
// The same of a cut upload in a few words, for a `put`'s list of what became of each file.
std::string CutUploadState(const CutWrite& cut);

}  // namespace brimsel::cli
