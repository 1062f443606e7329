// Names and operands the user can trust: a name the device cannot hold is refused before
// anything is sent, a cut name is said, a listing cannot drive the terminal, `rm` reads
// its operand one way, and one port is never opened twice under two names.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <sstream>

#include "cli_fixture.h"
#include "sim/sim_device.h"
#include "link/cp1251.h"
#include "store/file_store.h"

namespace brimsel::testing {
namespace {

class CliNames : public CliTest {
protected:
    std::vector<std::string> With(std::vector<std::string> words, const std::string& port) {
        for (const std::string& w : {std::string("--port"), port, std::string("--device"), std::string("console"),
                                     std::string("--settings-dir"), Scratch().string()})
            words.push_back(w);
        return words;
    }
    // Puts a file with exactly these name bytes (code page 1251) on the device.
    void Hold(std::size_t device, const std::string& name, std::uint16_t type = TypeCode(FileType::YearPlan)) {
        devices[device]->WithDevice([&](sim::SimDevice& d) {
            sim::SimFile file;
            file.type = type;
            file.name.assign(name.begin(), name.end());
            file.data.assign(10, 0x22);
            ASSERT_TRUE(d.AddFile(file));
        });
    }
    std::vector<std::string> Names(std::size_t device) const {
        std::vector<std::string> names;
        for (const auto& f : devices[device]->Files()) names.emplace_back(f.name.begin(), f.name.end());
        return names;
    }
};

TEST_F(CliNames, ANameOutsideCodePage1251IsRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        const char* says;
    };
    // A short path is stored whole, so the character may stand in a folder.
    std::filesystem::create_directories(Scratch() / "中");
    const Case cases[] = {
        {"中文.ypl", "code page 1251 has no 中 (U+4E2D), 文 (U+6587); rename the file"},
        {"план😀😀.ypl", "code page 1251 has no 😀 (U+1F600); rename the file"},
        {"中/plan.ypl", "code page 1251 has no 中 (U+4E2D); they stand in a folder of its path: rename the folder or move the file"},
        {"中/план中.ypl", "code page 1251 has no 中 (U+4E2D); they stand in the file's name and in a folder of its path: rename both"},
    };
    const std::string port = StartDevice();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = WriteFile(c.name, Pattern(20));
        const CliRun run = RunCli(With({"put", file}, port));
        EXPECT_EQ(run.exit, 5) << run.err;
        EXPECT_NE(run.err.find("brimsel-cli: " + file + ": the device cannot store this name: " + c.says),
                  std::string::npos)
            << run.err;
        EXPECT_TRUE(Requests(0).empty());
        EXPECT_TRUE(devices[0]->Files().empty());
    }
    // The name of a long path is its file name part: characters of the folders do not count.
    const auto folder = Scratch() / (std::string("中") + std::string(200, 'd'));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "plan.ypl").string();
    std::ofstream(path) << "0123456789";
    const CliRun run = RunCli(With({"put", path}, port));
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(Names(0), std::vector<std::string>{"plan.ypl "});
    // ... and the user is told the name to look for, without the padding space.
    EXPECT_NE(run.err.find(port + ": " + path +
                           " is stored as \"plan.ypl\": a path of more than 200 characters is stored under its file "
                           "name alone"),
              std::string::npos)
        << run.err;
}

TEST_F(CliNames, ANameCutToFitTheDeviceIsSaid) {
    const std::string port = StartDevice();
    const std::string longName = std::string(246, 'n') + ".ypl";  // 250 characters
    const std::string file = WriteFile(longName, Pattern(20));
    const CliRun run = RunCli(With({"put", file}, port));
    ASSERT_EQ(run.exit, 0) << run.err;
    const std::string stored = longName.substr(0, 241);
    EXPECT_EQ(Names(0), std::vector<std::string>{stored});
    EXPECT_NE(run.err.find(port + ": " + file + " is stored as \"" + stored +
                           "\": the device keeps names of at most 241 characters"),
              std::string::npos)
        << run.err;
    // A name that fits is stored without a word about it.
    const CliRun plain = RunCli(With({"put", WriteFile("short.ypl", Pattern(20))}, port));
    ASSERT_EQ(plain.exit, 0) << plain.err;
    EXPECT_EQ(plain.err.find("is stored as"), std::string::npos) << plain.err;
}

TEST_F(CliNames, TheListingIsOneLineAFileWhateverTheNamesHold) {
    const std::string port = StartDevice();
    const std::string names[] = {
        std::string("red\x1b[31mtext"), std::string("two\nlines"), std::string("nul\0byte", 8),
        std::string("del\x7f") + "bell\a", std::string("c1\x98") + Utf8ToCp1251("План"),
    };
    const char* shown[] = {"red\\x1b[31mtext", "two\\x0alines", "nul\\x00byte", "del\\x7fbell\\x07", "c1\\x98План"};
    for (const std::string& name : names) Hold(0, name);

    const CliRun run = RunCli(With({"ls"}, port));
    ASSERT_EQ(run.exit, 0) << run.err;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), std::size(names) + 1) << run.out;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const std::string& line = lines[i];
        EXPECT_EQ(line.substr(line.size() - std::string(shown[i]).size()), shown[i]) << line;
    }
    for (const std::string& text : {run.out, run.err})
        for (const char c : text) EXPECT_FALSE((c >= 0 && c < 0x20 && c != '\n') || c == 0x7f) << int(c);

    // --json keeps every name exactly.
    const CliRun json = RunCli(With({"ls", "--json"}, port));
    ASSERT_EQ(json.exit, 0) << json.err;
    const QJsonArray files = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object()["files"].toArray();
    ASSERT_EQ(files.size(), static_cast<qsizetype>(std::size(names)));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(names[i].data());
        EXPECT_EQ(files[static_cast<qsizetype>(i)].toObject()["name"].toString().toStdString(),
                  Cp1251ToUtf8(bytes, names[i].size()));
    }

    // So does the progress of a put, of a name the user gave.
    const std::string twoLines = WriteFile("two\nlines.ypl", Pattern(10));
    const CliRun put = RunCli(With({"put", twoLines}, port));
    ASSERT_EQ(put.exit, 0) << put.err;
    EXPECT_NE(put.err.find("writing " + Scratch().string() + "/two\\x0alines.ypl (10 bytes)"), std::string::npos)
        << put.err;
    for (const char c : put.err) EXPECT_FALSE((c >= 0 && c < 0x20 && c != '\n') || c == 0x7f) << int(c);

    // What rm says of a file names it the same way.
    const CliRun rm = RunCli(With({"rm", "1"}, port));
    ASSERT_EQ(rm.exit, 0) << rm.err;
    EXPECT_NE(rm.err.find("deleted 1 \"red\\x1b[31mtext\""), std::string::npos) << rm.err;
}

TEST_F(CliNames, RmReadsItsOperandOneWay) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exit;
        const char* says;
        const char* deleted;  // the name gone from the device; null: nothing deleted
    };
    // The device holds A.YPL, B.YPL, "12" (stored "12 ") and "3", in that order.
    const Case cases[] = {
        {"leading zeros", {"rm", "00001"}, 0, "deleted 1 \"A.YPL\"", "A.YPL"},
        {"more leading zeros", {"rm", "0000000000000002"}, 0, "deleted 2 \"B.YPL\"", "B.YPL"},
        {"a number beyond any listing", {"rm", "99999999999999999999"}, 1, "no file number 99999999999999999999: the device holds 4 files", nullptr},
        {"a number that is a name too", {"rm", "12"}, 1, "no file number 12: the device holds 4 files (numbered from 1; see `CLI ls`); file 3 is named \"12\": `CLI rm --name 12` deletes it", nullptr},
        {"a number that is a file's and another's name", {"rm", "3"}, 1, "\"3\" is both the number of file 3 \"12 \" and the name of file 4; say `CLI rm --name 3` for the file of that name, `CLI rm --index 3` for the file of that number", nullptr},
        {"--name", {"rm", "--name", "12"}, 0, "deleted 3 \"12 \"", "12 "},
        {"--index", {"rm", "--index", "03"}, 0, "deleted 3 \"12 \"", "12 "},
        {"--index, not a number", {"rm", "--index", "A.YPL"}, 1, "--index takes a file number", nullptr},
        {"a name outside code page 1251", {"rm", "中.ypl"}, 1, "no file named \"中.ypl\" on the device: its names are in code page 1251, which has no 中 (U+4E2D)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& d : devices) d->Stop();
        devices.clear();
        const std::string port = StartDevice();
        for (const char* name : {"A.YPL", "B.YPL", "12 ", "3"}) Hold(0, name);
        const CliRun run = RunCli(With(c.args, port));
        EXPECT_EQ(run.exit, c.exit) << run.err;
        // Advice is whole: typed as printed it reaches this device and no other.
        std::string says = c.says;
        for (std::size_t at; (at = says.find("CLI")) != std::string::npos;)
            says.replace(at, 3, "brimsel-cli --port " + port + " --device console");
        EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
        const auto names = Names(0);
        EXPECT_EQ(names.size(), c.deleted ? 3u : 4u);
        if (c.deleted) {
            EXPECT_EQ(std::count(names.begin(), names.end(), std::string(c.deleted)), 0);
        }
    }
}

TEST_F(CliNames, ANetworkPortIsOnePortWhateverKindOrSpellingNamesIt) {
    // Refused before anything connects: nothing needs to listen.
    const std::pair<const char*, const char*> twice[] = {
        {"socket://127.0.0.1:7001", "rfc2217://localhost:7001"},
        {"rfc2217://Cabinet-Test.invalid:7001", "socket://cabinet-test.invalid.:07001"},
        {"socket://[::1]:7001", "socket://[0:0::1]:7001"},
    };
    for (const auto& [first, second] : twice) {
        const CliRun run = RunCli({"ls", "--ports", std::string(first) + "," + second, "--device", "console",
                                   "--settings-dir", Scratch().string()});
        EXPECT_EQ(run.exit, 2) << first << " " << second << ": " << run.err;
        EXPECT_NE(run.err.find(std::string(second) + ": the port is in use: it is " + first + " under another name"),
                  std::string::npos)
            << run.err;
    }
    const std::pair<const char*, const char*> malformed[] = {
        {"socket://cabinet", "HOST:PORT expected"},
        {"rfc2217://cabinet:0", "the TCP port must be a number from 1 to 65535"},
        {"socket://[cabinet]:7001", "is not an IPv6 address"},
    };
    for (const auto& [name, reason] : malformed) {
        const CliRun run = RunCli({"ls", "--port", name, "--device", "console", "--settings-dir", Scratch().string()});
        EXPECT_EQ(run.exit, 2) << name << ": " << run.err;
        EXPECT_NE(run.err.find(std::string(name) + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    }
}

TEST_F(CliNames, OnePortUnderTwoNamesIsNeverOpenedTwice) {
    auto paced = Options();
    paced.pace = true;  // the image takes seconds, so the port is held meanwhile
    const std::string port = StartDevice(paced);
    const auto link = Scratch() / "console-link";
    std::filesystem::create_symlink(port, link);

    // Both names on one line: refused before any port opens.
    const CliRun both = RunCli({"ls", "--ports", port + "," + link.string(), "--device", "console", "--settings-dir",
                                Scratch().string()});
    EXPECT_EQ(both.exit, 2) << both.err;
    EXPECT_NE(both.err.find(link.string() + ": the port is in use: it is " + port + " under another name"),
              std::string::npos)
        << both.err;
    EXPECT_TRUE(Requests(0).empty());

    // Another run holds the port under its first name; the link finds it in use, even for
    // an administrator, whom the system's exclusive opening does not stop.
    QProcess flashing;
    Launch(flashing, With({"flash", WriteFile("main.fwb", Pattern(65535))}, port));
    ASSERT_TRUE(devices[0]->WaitForCommands(50, std::chrono::seconds(60)));
    const std::size_t before = Requests(0).size();
    const CliRun second = RunCli(With({"ls"}, link.string()));
    EXPECT_EQ(second.exit, 3) << second.err;
    EXPECT_NE(second.err.find("cannot open the port"), std::string::npos) << second.err;
    ::kill(static_cast<pid_t>(flashing.processId()), SIGINT);
    const CliRun first = Wait(flashing);
    EXPECT_EQ(first.exit, 130) << first.err;
    // Nothing of the second run's listing reached the device.
    const auto requests = Requests(0);
    EXPECT_EQ(std::count(requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end(),
                         "<- 5C 59 53 57 01 10 8F"),
              0);
}

}  // namespace
}  // namespace brimsel::testing
