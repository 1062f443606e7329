#pragma once
// The brimsel-sim command line, parsed without side effects so it can be checked in-process.
#include <string>

#include "sim/sim_options.h"

namespace brimsel::sim {

struct CommandLine {
    SimOptions options;
    bool help = false;
    bool version = false;
    std::string error;  // set when the arguments are unusable
};

CommandLine ParseCommandLine(int argc, const char* const* argv);
std::string UsageText();

}  // namespace brimsel::sim
