#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/cli_options.h"
#include "cli/commands.h"

namespace brimsel::cli {
namespace {

TEST(CliOptions, OptionsStandBeforeOrAfterTheCommand) {
    struct Case {
        std::vector<std::string> line;
        std::vector<std::string> ports;
        std::string command;
        std::vector<std::string> operands;
    };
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
        ASSERT_EQ(p.error, "") << c.line[0];
        EXPECT_EQ(p.options.ports, c.ports);
        EXPECT_EQ(p.options.command, c.command);
        EXPECT_EQ(p.options.operands, c.operands);
    }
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
        EXPECT_NE(p.error.find(c.says), std::string::npos) << "got: " << p.error;
    }
}

TEST(CliOptions, HelpAndVersionNeedNoCommand) {
    EXPECT_TRUE(ParseCommandLine({"--help"}).options.help);
    EXPECT_EQ(ParseCommandLine({"--help"}).error, "");
    EXPECT_EQ(ParseCommandLine({"ls", "--version"}).error, "");
    // Every exit code is documented in the help.
    const std::string help = HelpText();
    for (const char* code : {"  0 ", "  1 ", "  2 ", "  3 ", "  4 ", "  5 ", "  130 "})
        EXPECT_NE(help.find(code), std::string::npos) << code;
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
    ASSERT_NE(listed, std::string::npos);
    std::istringstream words(completion.substr(listed + 16, completion.find('"', listed + 16) - listed - 16));
    std::vector<std::string> completed((std::istream_iterator<std::string>(words)), std::istream_iterator<std::string>());
    for (const Command& command : Commands()) {
        const std::string name(command.name);
        SCOPED_TRACE(name);
        EXPECT_NE(help.find("\n  " + std::string(command.usage) + " "), std::string::npos);
        // Its paragraph under COMMANDS: ".TP", then the name set in bold.
        const bool inMan = man.find(".TP\n.B " + name + "\n") != std::string::npos ||
                           man.find(".TP\n.BR " + name + " ") != std::string::npos ||
                           man.find(".TP\n.BI " + name + " ") != std::string::npos ||
                           man.find(".TP\n.B \"" + name + " ") != std::string::npos;
        EXPECT_TRUE(inMan);
        EXPECT_NE(std::find(completed.begin(), completed.end(), name), completed.end());
    }
}

TEST(CliOptions, TheDocsShowTheHelpAsItIs) {
    std::ifstream in(BRIMSEL_SOURCE_DIR "/docs/CLI.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string indented = "    $ brimsel-cli --help\n";
    std::istringstream lines(HelpText());
    for (std::string line; std::getline(lines, line);) indented += (line.empty() ? "" : "    " + line) + "\n";
    EXPECT_NE(readme.find(indented), std::string::npos) << "docs/CLI.md must show:\n" << indented;
}

}  // namespace
}  // namespace brimsel::cli
