#include "cli/cli_options.h"

#include <algorithm>

#include "link/device_choices.h"

namespace brimsel::cli {
namespace {

constexpr const char* kCommands[] = {"ls", "put", "rm", "erase", "flash", "ports"};

bool IsCommand(const std::string& word) {
    return std::find(std::begin(kCommands), std::end(kCommands), word) != std::end(kCommands);
}

void SplitPorts(const std::string& list, std::vector<std::string>& ports) {
    std::size_t from = 0;
    while (from <= list.size()) {
        const auto comma = std::min(list.find(',', from), list.size());
        ports.push_back(list.substr(from, comma - from));
        from = comma + 1;
    }
}

// Checks the operands of each command once the whole line is read.
std::string CheckCommand(const Options& o) {
    if (o.command.empty()) return "no command given";
    const std::size_t n = o.operands.size();
    const auto none = [&](const char* what) -> std::string {
        return n == 0 ? std::string() : o.command + " takes no " + what + " (got \"" + o.operands[0] + "\")";
    };
    if (o.command == "ls" || o.command == "ports") return none("arguments");
    if (o.command == "erase") {
        if (!none("arguments").empty()) return none("arguments");
        if (!o.yes) return "erase removes every file from the device; add --yes to confirm";
        return {};
    }
    if (o.command == "put" && n == 0) return "put needs at least one FILE";
    if (o.command == "flash" && n != 1) return "flash takes exactly one IMAGE";
    if (o.command == "rm") {
        if (n != 1) return "rm takes exactly one INDEX or NAME";
        if (o.operands[0].empty()) return "rm needs a non-empty INDEX or NAME";
    }
    if (o.json && o.command != "ls" && o.command != "ports") return "--json goes with ls or ports";
    if (o.yes && o.command != "erase") return "--yes goes with erase";
    if (o.byName && o.command != "rm") return "--name goes with rm";
    if (o.byIndex && o.command != "rm") return "--index goes with rm";
    return {};
}

}  // namespace

Parsed ParseCommandLine(const std::vector<std::string>& arguments) {
    Parsed result;
    Options& o = result.options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string word = arguments[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            if (o.command.empty()) {
                if (!IsCommand(word)) {
                    result.error = "unknown command \"" + word + "\"";
                    return result;
                }
                o.command = word;
            } else {
                o.operands.push_back(word);
            }
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // --option=value is the same as --option value.
        std::optional<std::string> inlineValue;
        if (const auto eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = word.substr(eq + 1);
            word = word.substr(0, eq);
        }
        bool* flag = word == "--quiet" || word == "-q" ? &o.quiet
                     : word == "--events"             ? &o.events
                     : word == "--json"               ? &o.json
                     : word == "--yes"                ? &o.yes
                     : word == "--help" || word == "-h" ? &o.help
                     : word == "--version"            ? &o.version
                                                      : nullptr;
        if (flag != nullptr) {
            if (inlineValue) {
                result.error = word + " takes no value";
                return result;
            }
            *flag = true;
            continue;
        }
        const bool valued = word == "--port" || word == "--ports" || word == "--device" ||
                            word == "--settings-dir" || word == "--trace" || word == "--name" ||
                            word == "--index";
        if (!valued) {
            result.error = "unknown option " + word;
            return result;
        }
        if (!inlineValue && i + 1 >= arguments.size()) {
            result.error = word + " needs a value";
            return result;
        }
        const std::string value = inlineValue ? *inlineValue : arguments[++i];
        if (word == "--port") {
            o.ports.push_back(value);
        } else if (word == "--ports") {
            SplitPorts(value, o.ports);
        } else if (word == "--device") {
            // Two devices on one line would leave the rate to the order of the words.
            if (o.device) {
                result.error = "--device is given twice; give it once";
                return result;
            }
            o.device = ProfileFromWord(value);
            if (!o.device) {
                result.error = "unknown device \"" + value + "\": choose " + DeviceChoices();
                return result;
            }
        } else if (word == "--settings-dir") {
            o.settingsDir = value;
        } else if (word == "--trace") {
            o.traceFile = value;
        } else if (word == "--name") {  // the operand of rm, taken as a name even if it is a number
            o.byName = true;
            o.operands.push_back(value);
        } else {  // --index N: the operand of rm, taken as a number even if a file has that name
            o.byIndex = true;
            o.operands.push_back(value);
        }
    }
    if (o.help || o.version) return result;
    for (const std::string& port : o.ports) {
        if (port.empty()) {
            result.error = "empty port name in --port/--ports";
            return result;
        }
        if (std::count(o.ports.begin(), o.ports.end(), port) > 1) {
            result.error = "port " + port + " is given twice";
            return result;
        }
    }
    result.error = CheckCommand(o);
    return result;
}

}  // namespace brimsel::cli
