#pragma once
// brimsel-sim's options, a row each. The parser and --help both walk these rows, so an
// option exists for the program once it has its row; what it does to the device is the
// field it sets in SimOptions.
#include <functional>
#include <string>
#include <vector>

#include "sim/sim_cli.h"

namespace brimsel::sim {

struct SimOptionRow {
    std::string name;         // "--drop-every"
    std::string placeholder;  // what --help calls its value, "N"; empty: it takes none
    std::string help;         // its text in --help, '\n' between lines; empty: the name alone
    // Takes the option's value (empty when it takes none) into the command line; false
    // when the value is unusable.
    std::function<bool(const std::string& value, CommandLine& command)> set;
    std::string alias = {};   // taken as the name too, but not shown in --help
};

// In the order --help lists them.
const std::vector<SimOptionRow>& SimOptionTable();

}  // namespace brimsel::sim
