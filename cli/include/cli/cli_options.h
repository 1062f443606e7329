#pragma once
// The command line of brimsel-cli: options may stand before or after the command, and
// `--` ends the options. Plain C++, so the parsing is tested without a port.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/device_profile.h"

namespace brimsel::cli {

// Exit codes, as --help and the README list them.
enum ExitCode : int {
    kExitOk = 0,
    kExitDevice = 1,       // the device reported an error or refused (free memory, no such file)
    kExitUsage = 2,
    kExitPort = 3,         // the port cannot be opened
    kExitNoAnswer = 4,     // the device fell silent (20-second watchdog)
    kExitInput = 5,        // the input file cannot be read or is refused
    kExitOutput = 6,       // standard output or the trace file cannot be written
    kExitInterrupted = 130,
};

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
