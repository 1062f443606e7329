// The lists of devices kept outside the code (the bash completion, installed as it is, and
// the manuals) against the rows. docs/CLI.md shows the help, which is built from the rows.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "link/device_choices.h"
#include "link/device_profile.h"

namespace brimsel {
namespace {

std::string Source(const std::string& path) {
    std::ifstream in(BRIMSEL_SOURCE_DIR "/" + path);
    EXPECT_TRUE(in) << path << " cannot be read";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The part of `text` from `start` to the first `end` after it; empty without `start`.
std::string Part(const std::string& text, const std::string& start, const std::string& end) {
    const auto from = text.find(start);
    if (from == std::string::npos) return {};
    return text.substr(from, text.find(end, from + start.size()) - from);
}

TEST(DeviceLists, TheCompletionOffersTheRows) {
    const std::string branch = "--device)\n            COMPREPLY=($(compgen -W \"" + DeviceWords(" ") + "\" -- \"$cur\"))";
    EXPECT_NE(Source("packaging/linux/brimsel-cli.bash-completion").find(branch), std::string::npos)
        << "the completion's --device branch must read:\n" << branch;
}

TEST(DeviceLists, TheManualsNameEveryRow) {
    const std::string cli = Source("packaging/man/brimsel-cli.1");
    const std::string synopsis = ".RB [ \\-\\-device\n.BR " + DeviceWords(" | ") + " ]\n";
    EXPECT_NE(cli.find(synopsis), std::string::npos) << "brimsel-cli.1's synopsis must read:\n" << synopsis;

    struct Case {
        const char* where;
        std::string paragraph;  // what says the choices of --device
        bool manual;            // troff, where a word stands as ".B word" or ".BR word ;"
    };
    const std::string deviceOption = ".BI \\-\\-device \" kind\"\n";
    const Case cases[] = {
        {"brimsel-cli.1", Part(cli, deviceOption, "\n.TP"), true},
        {"brimsel-sim.1", Part(Source("packaging/man/brimsel-sim.1"), deviceOption, "\n.TP"), true},
        {"docs/SIMULATOR.md", Part(Source("docs/SIMULATOR.md"), "| `--device KIND` |", "\n"), false},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.paragraph.empty()) << c.where << " says nothing of --device";
        for (const DeviceRow& row : kDevices) {
            const std::string word(row.word);
            const bool named = c.manual ? c.paragraph.find("\n.B " + word + "\n") != std::string::npos ||
                                              c.paragraph.find("\n.BR " + word + " ") != std::string::npos
                                        : c.paragraph.find("`" + word + "`") != std::string::npos;
            EXPECT_TRUE(named) << c.where << " does not name " << word << " for --device:\n" << c.paragraph;
        }
    }
}

}  // namespace
}  // namespace brimsel
