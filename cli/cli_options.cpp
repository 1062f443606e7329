/*
 * Turns the words of the command line into Options or the first error found. ParseCommandLine
 * walks the words once, sorting them into command, operands, flags and valued options; then it
 * checks the ports and hands over to CheckCommand, which holds the operands and options against
 * the command's row in the table. A command name is stored after FindCommand has found it, and
 * CheckCommand relies on that.
 */
#include "cli/cli_options.h"

#include <algorithm>
#include <string_view>

#include "cli/commands.h"

#include "link/device_choices.h"

namespace brimsel::cli {
namespace {

// The options only some commands take, in the order they are checked.
struct CommandOnlyOption {
    CommandOption bit;
    const char* word;
    bool Options::*given;
};
constexpr CommandOnlyOption kCommandOnlyOptions[] = {
    {kOptionJson, "--json", &Options::json},
    {kOptionYes, "--yes", &Options::yes},
    {kOptionName, "--name", &Options::byName},
    {kOptionIndex, "--index", &Options::byIndex},
};

// "ls, df or ports": the commands that take the option.
std::string CommandsTaking(CommandOption bit) {
    std::vector<std::string_view> names;
    for (const Command& command : Commands())
        if ((command.options & bit) != 0) names.push_back(command.name);
    std::string text;
    // A single name gets no separator, so a stray --yes is answered with "--yes goes with erase".
    for (std::size_t i = 0; i < names.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
    return text;
}

// Empty pieces are kept so that ParseCommandLine can reject them: "a,,b" gives "a", "" and "b",
// and an empty list gives one empty name.
void SplitPorts(const std::string& list, std::vector<std::string>& ports) {
    std::size_t from = 0;
    while (from <= list.size()) {
        // Without a further comma find gives npos, which min turns into the end of the list; from
        // then becomes size + 1 and the loop stops.
        const auto comma = std::min(list.find(',', from), list.size());
        ports.push_back(list.substr(from, comma - from));
        from = comma + 1;
    }
}

// Checks the operands and options of the command once the whole line is read.
std::string CheckCommand(const Options& o) {
    if (o.command.empty()) return "no command given";
    // The pointer is not null here: ParseCommandLine stores a command name after looking it up.
    const Command& command = *FindCommand(o.command);
    const std::size_t n = o.operands.size();
    switch (command.operands) {
        case Operands::None:
            if (n != 0) return o.command + " takes no arguments (got \"" + o.operands[0] + "\")";
            break;
        case Operands::UploadFiles:
            if (n == 0) return o.command + " needs at least one FILE";
            break;
        case Operands::Image:
            if (n != 1) return o.command + " takes exactly one IMAGE";
            break;
        case Operands::FileToDelete:
            // --name and --index put their value among the operands too, so "rm --name a b" or "rm
            // --name a --index 2" counts two and is refused here.
            if (n != 1) return o.command + " takes exactly one INDEX or NAME";
            if (o.operands[0].empty()) return o.command + " needs a non-empty INDEX or NAME";
            break;
    }
    if (!command.withoutYes.empty() && !o.yes) return std::string(command.withoutYes);
    // The first misplaced option in table order is the one reported, whatever the order of the
    // words on the line.
    for (const CommandOnlyOption& option : kCommandOnlyOptions)
        if (o.*option.given && (command.options & option.bit) == 0)
            return std::string(option.word) + " goes with " + CommandsTaking(option.bit);
    return {};
}

}  // namespace

Parsed ParseCommandLine(const std::vector<std::string>& arguments) {
    Parsed result;
    Options& o = result.options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string word = arguments[i];
        // An empty word and a lone "-" are too short to be options and count as command or
        // operand. After "--" the same holds for words that begin with a dash, so a file named
        // "-x" can be given.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            if (o.command.empty()) {
                if (FindCommand(word) == nullptr) {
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
        // The first "=" splits the word, so "--name=a=b" has the value "a=b". A short option is
        // not split: "-q=1" stays whole and ends as an unknown option.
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
        // An inline value counts as given even when it is empty, so "--port=" passes here and is
        // refused later as an empty port name.
        if (!inlineValue && i + 1 >= arguments.size()) {
            result.error = word + " needs a value";
            return result;
        }
        // The next word is taken as the value even if it begins with a dash; ++i keeps the loop
        // from reading it again.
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
    // Help and version need no command or valid ports, so those checks are skipped. An error met
    // while reading the words has already returned, even with --help on the line.
    if (o.help || o.version) return result;
    for (const std::string& port : o.ports) {
        if (port.empty()) {
            result.error = "empty port name in --port/--ports";
            return result;
        }
        // Names are compared as text, across --port and --ports together.
        if (std::count(o.ports.begin(), o.ports.end(), port) > 1) {
            result.error = "port " + port + " is given twice";
            return result;
        }
    }
    result.error = CheckCommand(o);
    return result;
}

}  // namespace brimsel::cli
