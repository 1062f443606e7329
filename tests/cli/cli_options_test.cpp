/*
 * Runs brimsel-cli's parser, help text and exit-code mapping in process and compares the results
 * with fixed tables of cases. Two tests feed word lists to ParseCommandLine, one for the options
 * it must yield and one for the message it must give; a further one covers help and version. The
 * others walk the program's own tables of exit codes, outcomes, refusals and commands, and look
 * for each row in the help or in hand-written documents read from the source tree. A new row
 * therefore fails here until those texts follow. No device or child process is involved, and the
 * tests share no state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"

namespace brimsel::cli {
namespace {

TEST(CliOptions, OptionsStandBeforeOrAfterTheCommand) {
    struct Case {
        std::vector<std::string> line;
        std::vector<std::string> ports;
        std::string command;
        std::vector<std::string> operands;
    };
    // Ports gather in the order they are typed, across both spellings: `--ports A,B` splits at the
    // comma and a later `--port C` appends, giving A, B, C. Colons do not split, so usb:0403:6001
    // stays one port. After `--`, a word with a leading dash is an operand.
    const Case cases[] = {
        {{"--port", "COM3", "ls"}, {"COM3"}, "ls", {}},
        {{"ls", "--port", "COM3"}, {"COM3"}, "ls", {}},
        {{"put", "a.ypl", "--port=COM3", "b.x0"}, {"COM3"}, "put", {"a.ypl", "b.x0"}},
        {{"--ports", "A,B", "flash", "m.fwb", "--port", "C"}, {"A", "B", "C"}, "flash", {"m.fwb"}},
        {{"rm", "--", "-odd-name"}, {}, "rm", {"-odd-name"}},
        {{"df", "--json", "--port", "COM3"}, {"COM3"}, "df", {}},
        {{"--port", "usb:0403:6001", "rm", "3"}, {"usb:0403:6001"}, "rm", {"3"}},
    };
    for (const Case& c : cases) {
        const Parsed p = ParseCommandLine(c.line);
        // The first word labels a failure, so each line in this table must hold at least one word.
        ASSERT_EQ(p.error, "") << c.line[0];
        EXPECT_EQ(p.options.ports, c.ports);
        EXPECT_EQ(p.options.command, c.command);
        EXPECT_EQ(p.options.operands, c.operands);
    }
    // With `--name`, 42 is kept as the operand and byName is set, so digits can be a file's name
    // as well as a number.
    const Parsed named = ParseCommandLine({"rm", "--name", "42", "--device", "timer19200", "-q", "--events"});
    ASSERT_EQ(named.error, "");
    EXPECT_TRUE(named.options.byName);
    EXPECT_EQ(named.options.operands, std::vector<std::string>{"42"});
    EXPECT_EQ(named.options.device, DeviceProfile::Timer19200);
    EXPECT_TRUE(named.options.quiet);
    EXPECT_TRUE(named.options.events);
}

TEST(CliOptions, MistakesAreNamed) {
    struct Case {
        std::vector<std::string> line;
        const char* says;
    };
    // Duplicate ports are looked for across options: `--port A` followed by `--ports B,A` is an
    // error, although neither repeats a port by itself.
    const Case cases[] = {
        {{}, "no command"},
        {{"list"}, "unknown command \"list\""},
        {{"ls", "--colour"}, "unknown option --colour"},
        {{"ls", "--port"}, "--port needs a value"},
        {{"ls", "extra"}, "ls takes no arguments"},
        {{"put"}, "put needs at least one FILE"},
        {{"flash", "a.fwb", "b.fwb"}, "flash takes exactly one IMAGE"},
        {{"rm"}, "rm takes exactly one"},
        {{"erase"}, "add --yes"},
        {{"ls", "--device", "modem"}, "unknown device \"modem\""},
        {{"ls", "--ports", "A,,B"}, "empty port name"},
        {{"ls", "--port", "A", "--ports", "B,A"}, "port A is given twice"},
        {{"put", "a", "--json"}, "--json goes with ls, df or ports"},
        {{"df", "extra"}, "df takes no arguments (got \"extra\")"},
        // Every option a command does not take is refused, the listing's and erase's too.
        {{"ls", "--yes"}, "--yes goes with erase"},
        {{"erase", "--yes", "--json"}, "--json goes with ls, df or ports"},
        {{"ports", "--name", "x"}, "ports takes no arguments"},
        {{"ls", "--quiet=yes"}, "--quiet takes no value"},
        {{"put", "a.ypl", "--index", "3"}, "--index goes with rm"},
        {{"rm", "--name", "3", "--index", "3"}, "rm takes exactly one"},
        // Even the same device twice: a script that adds one to a line holding one is wrong.
        {{"ls", "--device", "console", "--device", "timer9600"}, "--device is given twice"},
        {{"ls", "--device=console", "--device", "console"}, "--device is given twice"},
    };
    for (const Case& c : cases) {
        const Parsed p = ParseCommandLine(c.line);
        // Only a fragment of the message is compared, so its wording may grow around it. An empty
        // error fails too, since no fragment here is empty.
        EXPECT_NE(p.error.find(c.says), std::string::npos) << "got: " << p.error;
    }
}

TEST(CliOptions, HelpAndVersionNeedNoCommand) {
    EXPECT_TRUE(ParseCommandLine({"--help"}).options.help);
    // An empty command line is the error "no command"; `--help` alone lifts that demand.
    EXPECT_EQ(ParseCommandLine({"--help"}).error, "");
    EXPECT_EQ(ParseCommandLine({"ls", "--version"}).error, "");
}

// A file that cannot be opened reads as an empty string, so the searches made in it fail rather
// than pass unnoticed.
std::string SourceFile(const char* path) {
    std::ifstream in(std::string(BRIMSEL_SOURCE_DIR "/") + path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The exit codes live in one table; the help prints it, and the manual page and the README
// must list the same codes in the same order.
TEST(CliOptions, EveryPlaceListsTheExitCodesOfTheTable) {
    const std::string help = HelpText();
    std::string readmeLine = "Each failure has its own exit code (";
    std::vector<std::string> tableCodes;
    for (const ExitCodeRow& row : kExitCodes) {
        const std::string code = std::to_string(static_cast<int>(row.code));
        // The code is padded to five columns after a two-space indent: 6 is followed by four
        // spaces, 130 by two. A code of more than five digits would make the subtraction wrap.
        std::string line = "  " + code + std::string(5 - code.size(), ' ') + row.help + "\n";
        EXPECT_NE(help.find(line), std::string::npos) << line;
        tableCodes.push_back(code);
        // Success is left out of the sentence but is already counted in tableCodes. With it as the
        // first row, the first failure sees a size of 2 and gets no comma, and the second sees 3
        // and gets one.
        if (row.code != kExitOk)
            readmeLine += (tableCodes.size() > 2 ? ", " : "") + code + " " + row.brief;
    }
    readmeLine += ").";
    std::string readme = SourceFile("README.md");
    // The README may wrap the sentence anywhere, so line breaks are turned into spaces before the
    // search.
    for (char& c : readme) if (c == '\n') c = ' ';
    EXPECT_NE(readme.find(readmeLine), std::string::npos) << "README.md must say:\n" << readmeLine;

    const std::string man = SourceFile("packaging/man/brimsel-cli.1");
    // The section runs to the next heading. If it is the last one, `to` is npos and substr simply
    // stops at the end of the text.
    const std::size_t from = man.find(".SH EXIT STATUS"), to = man.find(".SH", from + 1);
    ASSERT_NE(from, std::string::npos);
    std::istringstream section(man.substr(from, to - from));
    std::vector<std::string> manCodes;
    // ".B " is three characters, so line[3] is the first of the bold text; bold lines that do not
    // start with a digit are passed over.
    for (std::string line; std::getline(section, line);)
        if (line.rfind(".B ", 0) == 0 && line.size() > 3 && std::isdigit(static_cast<unsigned char>(line[3])))
            manCodes.push_back(line.substr(3));
    EXPECT_EQ(manCodes, tableCodes);
}

// docs/CLI.md tells programs reading the events every outcome's name with its exit code.
TEST(CliOptions, TheDocsNameEveryOutcomeWithItsExitCode) {
    const std::string docs = SourceFile("docs/CLI.md");
    for (const OutcomeExit& row : kOutcomeExits) {
        // A refusal has no single exit code: NoRoom ends as a device error, ImageTooBig as an
        // input error. Its reasons are looked up by name below instead.
        if (row.kind == Outcome::Kind::Refused) continue;
        const std::string line = std::string("| `") + OutcomeName(row.kind) + "` | " + std::to_string(row.exit) + " |";
        EXPECT_NE(docs.find(line), std::string::npos) << line;
    }
    for (const RefusalExit& row : kRefusalExits)
        EXPECT_NE(docs.find(std::string("`") + RefusalName(row.reason) + "`"), std::string::npos) << RefusalName(row.reason);
}

// Each way an operation of the core can end has its exit code, as the core names it.
TEST(CliOptions, OutcomesEndWithTheirExitCodes) {
    struct Case { Outcome::Kind kind; std::optional<RefusalReason> refusal; ExitCode exit; };
    const Case cases[] = {
        {Outcome::Kind::Done, {}, kExitOk},
        {Outcome::Kind::Programmed, {}, kExitOk},
        {Outcome::Kind::VerifyError, {}, kExitDevice},
        {Outcome::Kind::NoConnection, {}, kExitNoAnswer},
        {Outcome::Kind::NoAnswer, {}, kExitNoAnswer},
        {Outcome::Kind::LineLost, {}, kExitNoAnswer},
        {Outcome::Kind::PortNotOpened, {}, kExitPort},
        {Outcome::Kind::Refused, RefusalReason::NoRoom, kExitDevice},
        {Outcome::Kind::Refused, RefusalReason::ImageTooBig, kExitInput},
        {Outcome::Kind::Refused, RefusalReason::ImageEmpty, kExitInput},
        {Outcome::Kind::Refused, RefusalReason::BadFormat, kExitInput},
        {Outcome::Kind::NotStored, {}, kExitDevice},
        {Outcome::Kind::Interrupted, {}, kExitInterrupted},
        {Outcome::Kind::ListingMismatch, {}, kExitDevice},
    };
    for (const Case& c : cases) {
        Outcome o = Outcome::Of(c.kind);
        // The reason is set only for the Refused rows, where it decides the exit code.
        if (c.refusal) o.refusal = *c.refusal;
        EXPECT_EQ(ExitFor(o), c.exit) << OutcomeName(c.kind);
    }
}

std::string Read(const char* path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A command added to the table reaches the help by itself; the man page and the bash
// completion are written by hand and must name it too.
TEST(CliOptions, EveryCommandIsInTheHelpTheManPageAndTheCompletion) {
    const std::string help = HelpText();
    const std::string man = Read(BRIMSEL_SOURCE_DIR "/packaging/man/brimsel-cli.1");
    const std::string completion = Read(BRIMSEL_SOURCE_DIR "/packaging/linux/brimsel-cli.bash-completion");
    const std::size_t listed = completion.find("local commands=\"");
    // This must stop the test, because npos + 16 would wrap round to a position near the start of
    // the file.
    ASSERT_NE(listed, std::string::npos);
    // 16 is the length of `local commands="`, so the slice begins just after the opening quote and
    // ends before the closing one.
    std::istringstream words(completion.substr(listed + 16, completion.find('"', listed + 16) - listed - 16));
    std::vector<std::string> completed((std::istream_iterator<std::string>(words)), std::istream_iterator<std::string>());
    for (const Command& command : Commands()) {
        const std::string name(command.name);
        SCOPED_TRACE(name);
        // The leading newline and indent tie the match to the start of a help line, so a mention
        // of the command in running text does not count.
        EXPECT_NE(help.find("\n  " + std::string(command.usage) + " "), std::string::npos);
        // Its paragraph under COMMANDS: ".TP", then the name set in bold.
        const bool inMan = man.find(".TP\n.B " + name + "\n") != std::string::npos ||
                           man.find(".TP\n.BR " + name + " ") != std::string::npos ||
                           man.find(".TP\n.BI " + name + " ") != std::string::npos ||
                           man.find(".TP\n.B \"" + name + " ") != std::string::npos;
        // Each accepted form ends the name with a newline or a space, so a longer command that
        // begins with the same letters cannot stand in for it.
        EXPECT_TRUE(inMan);
        EXPECT_NE(std::find(completed.begin(), completed.end(), name), completed.end());
    }
}

TEST(CliOptions, TheDocsShowTheHelpAsItIs) {
    std::ifstream in(BRIMSEL_SOURCE_DIR "/docs/CLI.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string indented = "    $ brimsel-cli --help\n";
    std::istringstream lines(HelpText());
    // Empty lines stay empty instead of becoming four spaces, so the document needs no trailing
    // blanks to match.
    for (std::string line; std::getline(lines, line);) indented += (line.empty() ? "" : "    " + line) + "\n";
    EXPECT_NE(readme.find(indented), std::string::npos) << "docs/CLI.md must show:\n" << indented;
}

}  // namespace
}  // namespace brimsel::cli
