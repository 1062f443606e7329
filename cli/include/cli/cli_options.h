#pragma once
// The command line of brimsel-cli: options may stand before or after the command, and
// `--` ends the options. Plain C++, so the parsing is tested without a port.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "link/device_profile.h"

namespace brimsel::cli {


struct Options {
    std::vector<std::string> ports;  // --port, repeatable, and --ports A,B,C, in order
    std::optional<DeviceProfile> device;
    std::optional<std::string> settingsDir;
    std::optional<std::string> traceFile;
    bool quiet = false;
    bool events = false;
    bool json = false;   // ls, df and ports
    bool yes = false;    // erase --yes
    bool byName = false; // rm --name NAME
    bool byIndex = false; // rm --index N
    bool help = false;
    bool version = false;
    std::string command;               // the name of one of Commands()
    std::vector<std::string> operands; // the command's files, index or name
};

struct Parsed {
    Options options;
    std::string error;  // empty when the line is good; otherwise what to tell the user
};

Parsed ParseCommandLine(const std::vector<std::string>& arguments);

std::string HelpText();
std::string VersionText();

}  // namespace brimsel::cli
