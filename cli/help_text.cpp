// The text of --help and --version. docs/CLI.md repeats the help, and a test holds them equal.
#include "cli/cli_options.h"

#include <algorithm>
#include <string>

#include "cli/commands.h"
#include "cli/exit_codes.h"

#include "brimsel/version.h"
#include "link/device_choices.h"

namespace brimsel::cli {

namespace {

// "  ls [--json]             the stored files and the free memory", a row a command, its
// text continued under itself.
std::string CommandRows() {
    // Two spaces of margin plus this width put the help text at column 26, where the hand-aligned
    // option rows in HelpText also start theirs; change one and the other must follow.
    constexpr std::size_t kUsageWidth = 24;
    std::string rows;
    for (const Command& command : Commands()) {
        std::string usage(command.usage);
        // Pads short usages and never cuts a long one: "ls [--json]" has 11 characters and grows
        // to 24, while a usage of 24 becomes 25, so at least one space stands before the help.
        usage.resize(std::max(kUsageWidth, usage.size() + 1), ' ');
        rows += "  " + usage;
        // A line break in the table's help gets 26 spaces after it, so the continuation lines up
        // under the text even when a long usage pushed the first line further right.
        for (const char c : command.help) rows += c == '\n' ? "\n" + std::string(2 + kUsageWidth, ' ') : std::string(1, c);
        rows += "\n";
    }
    return rows;
}

std::string ExitCodesHelp() {
    std::string text = "exit codes (with several devices, the highest of them):\n";
    for (const ExitCodeRow& row : kExitCodes) {
        std::string code = std::to_string(static_cast<int>(row.code));
        // Pads the number to five characters; resize would also cut a longer one.
        code.resize(5, ' ');
        text += "  " + code + row.help + "\n";
    }
    return text;
}

}  // namespace

// Raw literals keep their line breaks as written. The generated rows already end in a newline, so
// the one right after an opening parenthesis makes the blank line before the next heading.
std::string HelpText() {
    return R"(usage: brimsel-cli [--port PORT] [--device )" + DeviceWords("|") + R"(] COMMAND ...

Works with the files of a LUM-9 console or an Orbis-5 timer on a serial line, from a
terminal or a script. Options may stand before or after the command.

commands:
)" + CommandRows() + R"(
options:
  --port PORT             the serial port: COM3, /dev/ttyUSB0, usb:SERIAL or usb:VID:PID,
                          or a device server's: socket://HOST:PORT (raw TCP) or
                          rfc2217://HOST:PORT; repeat it to work on several devices at once
  --ports A,B,C           the same for a list of ports
  --device KIND           )" + DeviceChoices(" baud") + R"(; given once
  --settings-dir DIR      read the stored settings from DIR, as brimsel --settings-dir does
  --quiet, -q             no progress and no summary; errors only
  --events                JSON lines on standard output: start, progress, done or failed
  --trace FILE            every frame both ways, timed and decoded, into FILE (neither a
                          port nor an input file)
  --help, -h              this text
  --version               the program's version

Without --port and --device the port and device stored by the brimsel window are used
(they are only read, never changed). With several ports the command runs on every
device in parallel, each on its own line, and ends with a summary table.

)" + ExitCodesHelp() + R"(
examples:
  brimsel-cli --port /dev/ttyUSB0 ls --json
  brimsel-cli put plan.ypl crossing.x0
  brimsel-cli --ports COM3,COM4,COM5 flash main.fwb
  brimsel-cli --port rfc2217://cabinet-12:7001 --device console ls
  brimsel-cli --port usb:FT4Z1KQ --device timer19200 rm 2
)";
}

// The pieces join at compile time, so the macro must expand to a string literal.
std::string VersionText() { return "brimsel-cli " BRIMSEL_VERSION_TEXT "\n"; }

}  // namespace brimsel::cli
