/*
 * Turns the command line into a CommandLine and prints the help, both driven by the rows of
 * SimOptionTable(), so an option added there is parsed and listed without a change here.
 * ParseCommandLine finds each word's row and lets the row's own setter check and store the value.
 * The first error ends parsing and is handed back as text in the result.
 */
#include "sim/sim_cli.h"

#include <algorithm>
#include <cstddef>

#include "sim/sim_option_table.h"

namespace brimsel::sim {

namespace {

// The width of "--name VALUE" before the help text starts.
constexpr std::size_t kUsageWidth = 21;

std::string Usage(const SimOptionRow& row) {
    return row.placeholder.empty() ? row.name : row.name + " " + row.placeholder;
}

// "  --drop-every N       lose every Nth answer", its text continued under itself.
std::string HelpRow(const SimOptionRow& row, std::size_t width) {
    std::string usage = Usage(row);
    if (row.help.empty()) return "  " + usage + "\n";
    // Cuts as well as pads, so width must never be less than the usage's length; UsageText sees to
    // that.
    usage.resize(width, ' ');
    std::string text = "  " + usage;
    for (const char c : row.help) text += c == '\n' ? "\n" + std::string(2 + width, ' ') : std::string(1, c);
    return text + "\n";
}

const SimOptionRow* FindRow(const std::string& word) {
    const auto& table = SimOptionTable();
    const auto row = std::find_if(table.begin(), table.end(), [&](const SimOptionRow& r) {
        // Without the empty test, an empty argument would match the first row that has no alias.
        return r.name == word || (!r.alias.empty() && r.alias == word);
    });
    return row == table.end() ? nullptr : &*row;
}

}  // namespace

std::string UsageText() {
    std::string text = "usage: brimsel-sim [options]\n"
                       "Simulates the device on a pseudo-terminal and prints the path to open as the port.\n";
    const auto& table = SimOptionTable();
    const auto tooLong = [](const SimOptionRow& row) { return Usage(row).size() >= kUsageWidth; };
    for (auto row = table.begin(); row != table.end();) {
        // Rows too long for the column, one after another, line their texts up with each
        // other two spaces past the longest, so they still read as one block.
        auto end = std::next(row);
        std::size_t width = kUsageWidth;
        // "--noise-before-answer N" (23) and "--damaged-before-answer N" (25) are neighbours, so
        // both get width 27. A short row is a block of its own.
        if (tooLong(*row)) {
            end = std::find_if_not(row, table.end(), tooLong);
            for (auto r = row; r != end; ++r) width = std::max(width, Usage(*r).size() + 2);
        }
        for (; row != end; ++row) text += HelpRow(*row, width);
    }
    return text;
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine result;
    for (int i = 1; i < argc && result.error.empty() && !result.help; ++i) {
        const std::string option = argv[i];
        const SimOptionRow* row = FindRow(option);
        if (row == nullptr) {
            result.error = "unknown option " + option;
            break;
        }
        std::string value;
        if (!row->placeholder.empty()) {
            if (i + 1 >= argc) {
                result.error = option + " needs a value";
                break;
            }
            // Taken as it stands, even when it looks like an option: "--link --trace" makes
            // "--trace" the path.
            value = argv[++i];
        }
        if (!row->set(value, result)) result.error = "bad value for " + option + ": " + value;
    }
    const SimOptions& o = result.options;
    // True when exactly one of the two was given.
    if (result.error.empty() && o.signalAfter.has_value() != !o.signalPidFile.empty())
        result.error = "--signal-after and --signal-pid-file go together";
    return result;
}

}  // namespace brimsel::sim
