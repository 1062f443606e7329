/*
 * Runs the command-line program against simulated devices and checks its exit code, what it prints
 * on standard output and standard error, and what the device holds afterwards. StartDevice adds a
 * simulator to `devices` and returns the path to give as the port, so an index into `devices`
 * follows the order in which they were started. The simulator's options bring about the failures:
 * too little memory, a verification error, silence, a line that hangs up. Most of what a program
 * would read is checked by parsing the output as JSON, one object a line, while messages for
 * people are searched for the words that matter. Passing a scratch folder as --settings-dir keeps
 * the settings stored on the machine out of the result.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "cli_fixture.h"
#include "pseudo_terminal.h"
#include "russian_letters.h"
#include "unprivileged_user.h"
#include "upload_data.h"
#include "link/cp1251.h"
#include "store/file_store.h"
#include "store/listed_files.h"
#include <map>

namespace brimsel::testing {
namespace {

using Cli = CliTest;

// The first three fields of the summary table's row for `port`: port, outcome and exit
// code, which stand apart by two spaces or more (an outcome holds single spaces).
std::vector<std::string> TableRow(const std::string& table, const std::string& port) {
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        // The space after the port keeps a path from matching a longer one: "/dev/pts/1 " is not
        // the start of the row for /dev/pts/10. Messages that begin with the port and a colon are
        // passed over for the same reason.
        if (line.rfind(port + " ", 0) != 0) continue;
        std::vector<std::string> fields;
        std::size_t at = 0;
        while (fields.size() < 3 && at < line.size()) {
            at = line.find_first_not_of(' ', at);
            // Nothing but spaces is left, so the row ends with fewer than three fields.
            if (at == std::string::npos) break;
            // Two spaces end a field, so "verification error at 140h" stays in one piece. After
            // the last column there may be none, and find gives npos; the minimum then puts the
            // end at the end of the line.
            const std::size_t end = std::min(line.find("  ", at), line.size());
            fields.push_back(line.substr(at, end - at));
            at = end;
        }
        return fields;
    }
    // No row for this port. The empty result differs from any expected row, so the caller's
    // comparison fails and prints the table.
    return {};
}

// Every command's main path and its exit code on each class of failure. "PORT" stands for
// the simulated console's path, "FILE" for a file of `fileSize` bytes named `fileName`.
TEST_F(Cli, EachCommandEndsWithItsExitCode) {
    // Rows are filled in member order, and the members with defaults stand last so that a plain
    // row can leave them out. A row that sets one of them has to spell out those before it, as the
    // silent device does with 65535 and std::nullopt. A new member belongs at the end, with a
    // default.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* fileName;
        std::size_t fileSize;
        int exit;
        // Needed in every row: it is handed to find as a C string, which may not be null.
        const char* says;       // on standard error
        int filesAfter;         // on the device afterwards; -1: not looked at
        // The sample files take 65535 - 64272 = 1263 bytes, so a capacity of 1300 leaves the 37
        // free bytes that the row without room expects in its message.
        std::uint32_t capacity = 65535;
        // An address at which the simulator reports a verification error. The message gives it in
        // hexadecimal, so 0x20 is looked for as 20h.
        std::optional<std::uint16_t> verifyError = std::nullopt;
        bool silent = false;
        std::optional<std::uint64_t> hangupAfter = std::nullopt;
    };
    // A flash counts each byte of the image twice, so 1000 bytes are reported as 2000, while put
    // counts a file once: two files of 40 make 80. In the rows whose port is absent or no serial
    // port, the simulator runs all the same and has to keep its 5 files.
    const Case cases[] = {
        {"ls", {"ls", "--port", "PORT"}, nullptr, 0, 0, "5 files, 64272 bytes free", 5},
        {"df", {"df", "--port", "PORT"}, nullptr, 0, 0, ": 64272 bytes free (", 5},
        {"df, no answer", {"df", "--port", "PORT"}, nullptr, 0, 4, "no answer from the device for 20 seconds", -1, 65535, std::nullopt, true},
        {"put", {"put", "FILE", "--port", "PORT"}, "plan.ypl", 70, 0, "70 bytes in", 6},
        {"put, two files", {"put", "FILE", "FILE", "--port", "PORT"}, "m.vmd", 40, 0, "80 bytes in", 7},
        {"put, no room", {"--port", "PORT", "put", "FILE"}, "big.bin", 100, 1, "does not fit into the device's free memory (37 bytes free); delete files", 5, 1300},
        {"put, unreadable", {"--port", "PORT", "put", "/nonexistent/x.ypl"}, nullptr, 0, 5, "/nonexistent/x.ypl: cannot read: No such file or directory", 5},
        {"put, short ring file", {"put", "FILE", "--port", "PORT"}, "short.x0", 100, 5, "short.x0: refused: the file is not of the form its extension promises", 5},
        {"put, empty file", {"put", "FILE", "--port", "PORT"}, "empty.ypl", 0, 5, "empty.ypl: refused: the file is empty", 5},
        {"rm by number", {"rm", "2", "--port", "PORT"}, nullptr, 0, 0, "deleted 2 \"CROSS01.X0\"; 4 files", 4},
        {"rm by name", {"rm", "NOTES.TXT", "--port", "PORT"}, nullptr, 0, 0, "deleted 4 \"NOTES.TXT\"", 4},
        {"rm, no such name", {"rm", "NOPE.TXT", "--port", "PORT"}, nullptr, 0, 1, "no file named \"NOPE.TXT\"", 5},
        {"rm, no such number", {"rm", "6", "--port", "PORT"}, nullptr, 0, 1, "no file number 6: the device holds 5 files", 5},
        {"erase without --yes", {"erase", "--port", "PORT"}, nullptr, 0, 2, "add --yes to confirm", 5},
        {"erase", {"erase", "--yes", "--port", "PORT"}, nullptr, 0, 0, "0 files, 65535 bytes free", 0},
        {"flash", {"flash", "FILE", "--port", "PORT"}, "main.fwb", 1000, 0, "2000 bytes in", 5},
        {"flash, verification error", {"flash", "FILE", "--port", "PORT"}, "main.fwb", 1000, 1, "the console reports a verification error at address 20h", 5, 65535, 0x20},
        {"flash, empty image", {"flash", "FILE", "--port", "PORT"}, "empty.fwb", 0, 5, "empty.fwb: refused: the image is empty", 5},
        {"flash, image too big", {"flash", "FILE", "--port", "PORT"}, "big.fwb", 65536, 5, "big.fwb: refused: the image is too big", 5},
        {"flash, not a file", {"flash", "/tmp", "--port", "PORT"}, nullptr, 0, 5, "/tmp: cannot read: not a regular file", 5},
        {"port absent", {"ls", "--port", "/nonexistent/ttyX"}, nullptr, 0, 3, "/nonexistent/ttyX: cannot open the port: it is absent", 5},
        {"not a serial port", {"ls", "--port", "/dev/null"}, nullptr, 0, 3, "/dev/null: cannot open the port: it is not a serial port", 5},
        {"no such USB device", {"ls", "--port", "usb:NOSUCHSERIAL"}, nullptr, 0, 3, "no serial port with USB serial number NOSUCHSERIAL", 5},
        {"usage", {"ls", "--port", "PORT", "--bogus"}, nullptr, 0, 2, "unknown option --bogus", 5},
        {"no answer", {"ls", "--port", "PORT"}, nullptr, 0, 4, "no answer from the device for 20 seconds", -1, 65535, std::nullopt, true},
        {"line hung up midway", {"flash", "FILE", "--port", "PORT"}, "main.fwb", 1000, 4, "brimsel-cli: ", -1, 65535, std::nullopt, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The simulator of the row before is stopped and dropped, so that devices[0] below is the
        // one started for this row.
        for (auto& d : devices) d->Stop();
        devices.clear();
        auto o = Options();
        o.samples = true;
        o.capacity = c.capacity;
        if (c.verifyError) o.verifyErrorAddresses = {*c.verifyError};
        if (c.silent) o.silenceAfter = 0;
        o.hangupAfter = c.hangupAfter;
        const std::string port = StartDevice(o);
        // Rows without a file name have no "FILE" among their arguments, so the empty path is not
        // used.
        const std::string file = c.fileName ? WriteFile(c.fileName, Pattern(c.fileSize)) : std::string();

        std::vector<std::string> args = {"--device", "console", "--settings-dir", Scratch().string()};
        // A word is replaced when it is exactly PORT or FILE. The row that gives FILE twice
        // therefore uploads one path two times, and the device goes from 5 files to 7.
        for (const std::string& a : c.args) args.push_back(a == "PORT" ? port : a == "FILE" ? file : a);
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.exit, c.exit) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        if (c.exit != 0 && c.exit != 2) {
            // One line names the failure.
            EXPECT_NE(run.err.find("brimsel-cli: "), std::string::npos) << run.err;
        }
        // The rows with -1 are those where the device is silent or the line hangs up midway.
        if (c.filesAfter >= 0) {
            EXPECT_EQ(devices[0]->Files().size(), static_cast<std::size_t>(c.filesAfter));
        }
        // The comparison runs over the length of what was sent, so whatever the device's memory
        // holds beyond the image does not matter; the memory read back has to be at least that
        // long.
        if (c.exit == 0 && std::string(c.args[0]) == "flash") {
            const auto image = devices[0]->Image();
            const auto sent = Pattern(c.fileSize);
            EXPECT_TRUE(std::equal(sent.begin(), sent.end(), image.begin()));
        }
    }
}

// df asks each device for its free memory and nothing else, and prints it as text (named
// by port when there are several), as one JSON object a device, or in the done event.
TEST_F(Cli, FreeMemoryAloneAsTextJsonOrEvent) {
    auto full = Options();
    full.samples = true;
    StartDevice(full);
    auto small = Options();
    // A capacity unlike the first device's makes the two amounts differ, so answers given under
    // the wrong port would be noticed.
    small.capacity = 30000;
    StartDevice(small);
    const std::vector<std::string> ports = {devices[0]->SlavePath(), devices[1]->SlavePath()};
    // The arguments are taken by value because the common options are added to them.
    const auto df = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"--device", "console", "--settings-dir", Scratch().string()});
        return RunCli(args);
    };
    // The expected amount comes from the simulator itself, so the sample files may change without
    // breaking this test.
    const auto free = [&](std::size_t i) { return std::to_string(devices[i]->FreeSpace()) + " bytes free"; };

    const CliRun one = df({"df", "--port", ports[0]});
    ASSERT_EQ(one.exit, 0) << one.err;
    // With a single port the line holds the amount alone; the port's name is put in front when
    // there are several, as the run with two ports shows below.
    EXPECT_EQ(one.out, free(0) + "\n");
    // The free memory request alone: no count, no entries.
    const auto requests = Requests(0);
    ASSERT_EQ(requests.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the line begins with these bytes.
    EXPECT_EQ(requests[0].rfind("<- 5C 59 53 57 01 12 ", 0), 0u) << requests[0];

    const CliRun two = df({"df", "--ports", ports[0] + "," + ports[1]});
    ASSERT_EQ(two.exit, 0) << two.err;
    EXPECT_EQ(two.out, ports[0] + ": " + free(0) + "\n" + ports[1] + ": " + free(1) + "\n");

    const CliRun json = df({"df", "--json", "--ports", ports[0] + "," + ports[1]});
    ASSERT_EQ(json.exit, 0) << json.err;
    std::istringstream lines(json.out);
    std::size_t i = 0;
    for (std::string line; std::getline(lines, line); ++i) {
        // Stops before a third line would index past the two ports. The count after the loop
        // catches the opposite, a device that printed nothing.
        ASSERT_LT(i, 2u) << json.out;
        QJsonParseError error{};
        const QJsonObject device = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
        EXPECT_EQ(device["port"].toString().toStdString(), ports[i]);
        EXPECT_EQ(device["free"].toInt(), devices[i]->FreeSpace());
        // Two keys, port and free, and no more: a list of files slipped into the answer would fail
        // here.
        EXPECT_EQ(device.size(), 2);
    }
    EXPECT_EQ(i, 2u);

    const CliRun events = df({"df", "--events", "--port", ports[1]});
    ASSERT_EQ(events.exit, 0) << events.err;
    // The output ends in a line break, so the search for the one before the last line starts at
    // size - 2. In "a\nb\n", of size 4, it starts at 2, finds the break at 1, and the text from 2
    // on is "b\n". When there is a single line, rfind gives npos, and adding 1 wraps it to 0,
    // which takes the whole output.
    const std::string last = events.out.substr(events.out.rfind('\n', events.out.size() - 2) + 1);
    const QJsonObject done = QJsonDocument::fromJson(QByteArray::fromStdString(last)).object();
    EXPECT_EQ(done["event"].toString(), QStringLiteral("done"));
    EXPECT_EQ(done["free"].toInt(), devices[1]->FreeSpace());
    // df did not ask for the directory, so its done event has no listing to give.
    EXPECT_FALSE(done.contains(QStringLiteral("listing")));
}

TEST_F(Cli, ListingAsJsonParsesBackToWhatTheDeviceHolds) {
    auto o = Options();
    o.samples = true;
    const std::string port = StartDevice(o);
    const CliRun run = RunCli({"ls", "--json", "--port", port, "--device", "console", "--settings-dir", Scratch().string()});
    ASSERT_EQ(run.exit, 0) << run.err;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out;
    const QJsonObject listing = doc.object();
    EXPECT_EQ(listing["port"].toString().toStdString(), port);
    EXPECT_EQ(listing["free"].toInt(), devices[0]->FreeSpace());
    const auto files = devices[0]->Files();
    const QJsonArray entries = listing["files"].toArray();
    // Has to hold before the loop, which indexes the entries by the device's own files.
    ASSERT_EQ(entries.size(), static_cast<qsizetype>(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QJsonObject e = entries[static_cast<qsizetype>(i)].toObject();
        // Entries are numbered from 1, as rm takes them: "rm 2" deletes the second file.
        EXPECT_EQ(e["index"].toInt(), static_cast<int>(i + 1));
        // The device keeps the name in code page 1251 and JSON carries it in UTF-8, so the
        // device's side is converted before the two are compared.
        EXPECT_EQ(e["name"].toString().toStdString(), Cp1251ToUtf8(files[i].name.data(), files[i].name.size()));
        EXPECT_EQ(e["type"].toInt(), files[i].type);
        // brimsel-cli names the types in English, whatever language the window speaks.
        const std::map<std::uint16_t, std::string> typeWords = {{TypeCode(FileType::YearPlan), "Orbis-5 year plan"},
                                                                {TypeCode(FileType::Intersection), "VIRT-6 intersection"},
                                                                {TypeCode(FileType::Program), "program"}};
        const auto known = typeWords.find(files[i].type);
        char unknown[32];
        // A type missing from the map is expected as its code in capital hexadecimal digits: 0x1AF
        // would read "unknown type 1AFh". With four digits the text takes 19 bytes with its
        // terminating zero, well within the buffer.
        std::snprintf(unknown, sizeof unknown, "unknown type %Xh", static_cast<unsigned>(files[i].type));
        EXPECT_EQ(e["type_text"].toString().toStdString(), known != typeWords.end() ? known->second : unknown);
        EXPECT_EQ(e["size"].toInt(), static_cast<int>(files[i].data.size()));
    }
}

TEST_F(Cli, CyrillicNamesGoOutInCodePage1251AndComeBackAsTyped) {
    const std::string port = StartDevice();
    const std::string file = WriteFile("План.ypl", Pattern(30));
    const std::vector<std::string> common = {"--port", port, "--device", "console", "--settings-dir", Scratch().string()};
    // The command and its words go first and the common options after them.
    auto with = [&](std::vector<std::string> words) {
        words.insert(words.end(), common.begin(), common.end());
        return words;
    };
    ASSERT_EQ(RunCli(with({"put", file})).exit, 0);
    ASSERT_EQ(devices[0]->Files().size(), 1u);
    // The name is read back as raw bytes, before any conversion, to see the code page the device
    // was really sent.
    const auto stored = devices[0]->Files()[0].name;
    // The whole path, padded to an odd length, in code page 1251.
    std::string expected = Utf8ToCp1251(file);
    // The length is counted after the conversion, where a Cyrillic letter takes one byte:
    // "План.ypl" is 8 bytes here and 12 in UTF-8. Whether a space is added depends on the length
    // of the scratch folder's path, and the test holds in both cases.
    if (expected.size() % 2 == 0) expected += ' ';
    EXPECT_EQ(std::string(stored.begin(), stored.end()), expected);

    const CliRun rm = RunCli(with({"rm", file}));  // without the padding space
    EXPECT_EQ(rm.exit, 0) << rm.err;
    EXPECT_TRUE(devices[0]->Files().empty());
}

TEST_F(Cli, StoredSettingsAreTheDefaultsAndAreNeverWritten) {
    const std::string port = StartDevice();
    const auto dir = Scratch() / "settings";
    std::filesystem::create_directories(dir / "Tarvelon");
    const auto ini = dir / "Tarvelon" / "Brimsel.ini";
    const std::string content = "[General]\nComPort=" + port + "\nDevice=0\n";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its time is taken on the next line.
    std::ofstream(ini) << content;
    const auto before = std::filesystem::last_write_time(ini);

    const CliRun run = RunCli({"ls", "--settings-dir", dir.string()});
    EXPECT_EQ(run.exit, 0) << run.err;
    // The port is named in the settings file and not on the command line, so finding it here shows
    // that the stored one was used.
    EXPECT_NE(run.err.find(port + ": 0 files"), std::string::npos) << run.err;
    std::ifstream in(ini);
    // The extra parentheses around the first iterator keep the line from being read as the
    // declaration of a function.
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, content);
    // Writing the same text again would pass the comparison of contents; the time of the last
    // write gives it away.
    EXPECT_EQ(std::filesystem::last_write_time(ini), before);

    // Nothing stored: the user is told what to give.
    const CliRun none = RunCli({"ls", "--settings-dir", (Scratch() / "empty").string()});
    EXPECT_EQ(none.exit, 2);
    EXPECT_NE(none.err.find("no port given and none stored"), std::string::npos) << none.err;
}

// The device the command line leaves open is the one the window stored, read as the window
// reads it: its number, none, one that chooses nothing or a damaged value; --device wins.
TEST_F(Cli, TheStoredDeviceSetsTheLineRate) {
    struct Case {
        const char* what;
        const char* stored;  // the Device line of the settings file; nullptr: none
        std::vector<std::string> extra;
        const char* rate;
        const char* says;  // also on standard error; nullptr: nothing more
    };
    // The rate tells which device was taken: 9600 is what remains when nothing usable is stored. A
    // damaged value ends there too, but is also reported, while an unknown number is passed over
    // in silence. No row fails: put has to succeed at any of the rates.
    const Case cases[] = {
        {"the console", "Device=0", {}, "at 1000000 baud", nullptr},
        {"the timer at 19200", "Device=1", {}, "at 19200 baud", nullptr},
        {"a number that chooses none", "Device=7", {}, "at 9600 baud", nullptr},
        {"nothing stored", nullptr, {}, "at 9600 baud", nullptr},
        {"a damaged value", "Device=abc", {}, "at 9600 baud", "stored settings: Invalid data type for 'Device'"},
        {"the command line's choice", "Device=0", {"--device", "timer19200"}, "at 19200 baud", nullptr},
    };
    const std::string file = WriteFile("plan.ypl", Pattern(64));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string port = StartDevice();
        // The description of the row names its settings folder, so descriptions have to differ
        // from one another and be fit for a folder name.
        const auto dir = Scratch() / c.what;
        std::filesystem::create_directories(dir / "Tarvelon");
        // A null `stored` leaves the Device line out altogether, which is not the same as an empty
        // one. The choice is made before the text is written, since a string cannot be built from
        // a null pointer.
        std::ofstream(dir / "Tarvelon" / "Brimsel.ini")
            << "[General]\nComPort=" << port << "\n" << (c.stored ? std::string(c.stored) + "\n" : std::string());
        std::vector<std::string> args = {"put", file, "--settings-dir", dir.string()};
        // Added last, so that in the final row --device stands against the stored Device=0 and has
        // to win.
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.exit, 0) << run.err;
        EXPECT_NE(run.err.find(c.rate), std::string::npos) << run.err;
        if (c.says) {
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        }
        EXPECT_FALSE(HasRussianLetter(run.err)) << "brimsel-cli speaks English: " << run.err;
    }
}

TEST_F(Cli, ThreeConsolesAtOnceOneFailsVerification) {
    auto bad = Options();
    // Address 140h is 320, inside the 4000 bytes of the image, so the failure comes in the course
    // of the transfer.
    bad.verifyErrorAddresses = {0x140};
    // The first console by a longer name than the others, as /dev/pts/9 beside /dev/pts/10
    // would be: the table's columns widen.
    const auto a = (Scratch() / "first-console").string();
    // The device is reached through a link, and the program has to report it under the link's
    // name, the one it was given. This is the first device started, so `a`, `b` and `c` are
    // devices 0, 1 and 2.
    std::filesystem::create_symlink(StartDevice(), a);
    const std::string b = StartDevice(bad);
    const std::string c = StartDevice();
    const auto image = Pattern(4000, 7);
    const std::string file = WriteFile("main.fwb", image);
    const CliRun run = RunCli({"--port", a, "--ports", b + "," + c, "--device", "console", "flash", file,
                            "--settings-dir", Scratch().string()});
    // One failure among three is enough for the whole run to end with that failure's code.
    EXPECT_EQ(run.exit, 1) << run.err;
    // The consoles on either side of the failing one have to receive the whole image.
    for (const std::size_t good : {0u, 2u}) {
        const auto programmed = devices[good]->Image();
        EXPECT_TRUE(std::equal(image.begin(), image.end(), programmed.begin())) << good;
    }
    EXPECT_NE(run.err.find("brimsel-cli: " + b + ": the console reports a verification error at address 140h"),
              std::string::npos)
        << run.err;
    // The summary table names every port with its outcome and exit code, whatever width
    // the longest port name gives the columns.
    const auto table = run.err.substr(run.err.find("PORT "));
    // The outcome holds single spaces and still comes back as one field, because TableRow splits
    // at two spaces or more.
    EXPECT_EQ(TableRow(table, b), (std::vector<std::string>{b, "verification error at 140h", "1"})) << table;
    for (const std::string& port : {a, c}) EXPECT_EQ(TableRow(table, port), (std::vector<std::string>{port, "done", "0"})) << table;
}

TEST_F(Cli, EventsAreOneJsonObjectALineForEveryDevice) {
    const std::string a = StartDevice();
    const std::string b = StartDevice();
    const std::string file = WriteFile("main.fwb", Pattern(3000));
    const CliRun run = RunCli({"flash", file, "--ports", a + "," + b, "--device", "console", "--events", "--quiet",
                            "--settings-dir", Scratch().string()});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.err, "");  // --quiet
    // Events of the two devices may come mixed on standard output. Sorting them by port keeps the
    // order within a port, which is what the checks of the first and last event rely on.
    std::map<std::string, std::vector<QJsonObject>> byPort;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        QJsonParseError error{};
        const QJsonObject event = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
        byPort[event["port"].toString().toStdString()].push_back(event);
    }
    for (const std::string& port : {a, b}) {
        // For a port that printed nothing this makes an empty list, and the size check below then
        // fails before front and back are used.
        const auto& events = byPort[port];
        ASSERT_GE(events.size(), 2u) << port;
        EXPECT_EQ(events.front()["event"].toString(), "start");
        // Twice the 3000 bytes of the image, as in the text summary. The done event has to reach
        // the same number, and no progress event may pass it.
        EXPECT_EQ(events.front()["total"].toInt(), 6000);
        EXPECT_EQ(events.back()["event"].toString(), "done");
        EXPECT_EQ(events.back()["exit"].toInt(), 0);
        EXPECT_EQ(events.back()["bytes"].toInt(), 6000);
        for (const auto& e : events) {
            if (e["event"].toString() == "progress") {
                EXPECT_LE(e["bytes"].toInt(), 6000);
            }
        }
    }
}

TEST_F(Cli, FailureEventNamesTheReason) {
    const CliRun run = RunCli({"ls", "--port", "/nonexistent/ttyQ", "--events", "--settings-dir", Scratch().string()});
    EXPECT_EQ(run.exit, 3);
    // The first line is skipped and the rest parsed as one object, so the failed event has to be
    // the second line and the last: a further object after it would not parse.
    const QJsonObject failed =
        QJsonDocument::fromJson(QByteArray::fromStdString(run.out.substr(run.out.find("\n") + 1))).object();
    EXPECT_EQ(failed["event"].toString(), "failed");
    EXPECT_EQ(failed["exit"].toInt(), 3);
    EXPECT_TRUE(failed["reason"].toString().startsWith("cannot open the port")) << run.out;
    EXPECT_EQ(failed["outcome"].toString(), "port_not_opened") << run.out;
    // Nothing went to a device, so there is no transfer cut short to describe.
    EXPECT_FALSE(failed.contains("cut")) << run.out;
}

// A program tells one ending from another by its name, never by the prose beside it.
TEST_F(Cli, EventsNameTheOutcomeAndTheRefusal) {
    const std::string port = StartDevice(Options());
    // Takes the last line of the output as in the df test above: the search starts before the
    // closing line break.
    const auto lastEvent = [](const CliRun& run) {
        const std::string last = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
        return QJsonDocument::fromJson(QByteArray::fromStdString(last)).object();
    };
    const CliRun refused = RunCli({"flash", WriteFile("big.fwb", Pattern(65536)), "--port", port, "--device",
                                   "console", "--events", "--settings-dir", Scratch().string()});
    EXPECT_EQ(refused.exit, 5) << refused.err;
    const QJsonObject failed = lastEvent(refused);
    EXPECT_EQ(failed["event"].toString(), "failed") << refused.out;
    EXPECT_EQ(failed["outcome"].toString(), "refused") << refused.out;
    // The outcome says that the file was refused, and this field says why, by a fixed name that a
    // program can compare.
    EXPECT_EQ(failed["refusal"].toString(), "image_too_big") << refused.out;

    const CliRun done = RunCli({"put", WriteFile("plan.ypl", Pattern(100)), "--port", port, "--device", "console",
                                "--events", "--settings-dir", Scratch().string()});
    EXPECT_EQ(done.exit, 0) << done.err;
    const QJsonObject event = lastEvent(done);
    EXPECT_EQ(event["event"].toString(), "done") << done.out;
    EXPECT_EQ(event["outcome"].toString(), "done") << done.out;
    EXPECT_FALSE(event.contains("refusal")) << done.out;
}

// Ctrl+C, SIGTERM and SIGHUP alike: the command on the line answered, the port closed, and
// what the console was left holding said on standard error and in the failed event.
TEST_F(Cli, InterruptStopsAfterTheCommandOnTheLineIsAnswered) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        auto o = Options();
        o.pace = true;  // the transfer takes seconds, so the interrupt falls in the middle
        const std::string port = StartDevice(o);
        // The devices of earlier signals stay in the list, so the index is that of the one just
        // started.
        const std::size_t device = devices.size() - 1;
        const std::string file = WriteFile("main.fwb", Pattern(65535));
        QProcess process;
        Launch(process, {"flash", file, "--port", port, "--device", "console", "--events", "--settings-dir",
                         Scratch().string()});
        // At 32 bytes a block the image makes 2048 blocks, and with two commands a block and one
        // more a full run takes 4097. After 200 of them the transfer is well under way and far
        // from its end.
        ASSERT_TRUE(devices[device]->WaitForCommands(200, std::chrono::seconds(60)));
        ::kill(static_cast<pid_t>(process.processId()), signal);
        const CliRun run = Wait(process);
        // The code is 130 for the three signals alike; it does not change with the signal's
        // number.
        EXPECT_EQ(run.exit, 130) << run.err;
        // One count of the bytes, the console's: what the cut program says went.
        EXPECT_NE(run.err.find(port + ": interrupted; stopped while programming at address "), std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("interrupted after"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("the console holds an incomplete program: write it again before restarting it"),
                  std::string::npos)
            << run.err;
        const std::string last = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
        const QJsonObject failed = QJsonDocument::fromJson(QByteArray::fromStdString(last)).object();
        EXPECT_EQ(failed["event"].toString(), "failed") << last;
        EXPECT_TRUE(failed["reason"].toString().contains("incomplete program")) << last;
        EXPECT_EQ(failed["outcome"].toString(), "interrupted") << last;
        const QJsonObject cut = failed["cut"].toObject();
        EXPECT_EQ(cut["what"].toString(), "image") << last;
        EXPECT_EQ(cut["stage"].toString(), "programming") << last;
        // The cut is measured in bytes of the image, counted once, unlike the total of the start
        // event, which counts them twice.
        EXPECT_EQ(cut["bytes_total"].toInt(), 65535) << last;
        // Programming goes block by block from address 0, so the address where it stopped is a
        // multiple of 32 and equals the number of bytes done.
        EXPECT_EQ(cut["address"].toInt() % 32, 0) << last;
        EXPECT_EQ(cut["bytes_done"].toInt(), cut["address"].toInt()) << last;

        // The last command that went out was answered; nothing followed it.
        const auto trace = Trace(device);
        // The trace is walked from its end, so the first "<- " line met is the last request sent.
        const auto lastRequest = std::find_if(trace.rbegin(), trace.rend(),
                                              [](const std::string& l) { return l.rfind("<- ", 0) == 0; });
        // Without a request the search below would run over the whole trace and could take some
        // unrelated line for the answer.
        ASSERT_NE(lastRequest, trace.rend());
        // Between the end of the trace and the last request lie just the lines that came after
        // that request. Ready frames are left out, since the device may send them without having
        // been asked.
        const bool answered = std::any_of(trace.rbegin(), lastRequest, [](const std::string& l) {
            return l.rfind("-> ", 0) == 0 && l != "-> 5C 59 53 57 01 00 9F";  // an answer, not a ready frame
        });
        EXPECT_TRUE(answered);
        const auto commands = devices[device]->Stats().device.commands;
        // 4097 is the count for a complete run, 2 x 2048 + 1, so anything below it shows that the
        // transfer was really cut short.
        EXPECT_LT(commands, 4097u);
        // The port is closed: a later run opens it at once and finds the line quiet.
        EXPECT_EQ(RunCli({"ls", "--port", port, "--device", "console", "--settings-dir", Scratch().string()}).exit, 0);
        devices[device]->Stop();
    }
}

// A file the system sizes as empty (/proc) is read to its end and stored whole.
TEST_F(Cli, AFileTheSystemSizesAsEmptyIsStoredWhole) {
    const std::string port = StartDevice();
    const CliRun run = RunCli({"put", "/proc/self/status", "--port", port, "--device", "console", "--settings-dir",
                               Scratch().string()});
    ASSERT_EQ(run.exit, 0) << run.err;
    ASSERT_EQ(devices[0]->Files().size(), 1u);
    const auto data = devices[0]->Files()[0].data;
    // The status of brimsel-cli itself, as it read it.
    EXPECT_EQ(std::string(data.begin(), data.end()).rfind("Name:\tbrimsel-cli\n", 0), 0u);
}

// A file saved over and over as an editor saves it (emptied, then written anew) while put
// reads it: stored whole as one of its versions, or refused (exit 5); never stored empty
// or in part with exit 0.
TEST_F(Cli, AFileRewrittenWhilePutReadsItIsStoredWholeOrRefused) {
    const std::string port = StartDevice();
    // The versions differ in length and in content, so neither a beginning of one nor a mixture of
    // both can equal one of them.
    const std::vector<std::uint8_t> versions[] = {Pattern(1000, 1), Pattern(3000, 2)};
    const std::string file = WriteFile("plan.ypl", versions[0]);
    // Set by this thread and read by the editor's, so it has to be atomic.
    std::atomic<bool> stop{false};
    std::thread editor([&] {
        // Starts with the second version, since the first is already in the file.
        for (std::size_t i = 1; !stop; ++i) {
            // Opening with trunc empties the file at once, and the new bytes are surely out only
            // when the stream closes at the end of the pass. In between a reader can find the file
            // empty or partly written.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(versions[i % 2].data()),
                      static_cast<std::streamsize>(versions[i % 2].size()));
        }
    });
    // Counts the uploads that went through. The device keeps files of the same name side by side,
    // so each success adds one more.
    std::size_t stored = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const CliRun run = RunCli({"put", file, "--port", port, "--device", "console", "--settings-dir",
                                   Scratch().string()});
        if (run.exit != 0) {
            EXPECT_EQ(run.exit, 5) << run.err;
            // Two refusals are right here: the read may fall just after the file was emptied, or
            // two looks at the file may not agree.
            EXPECT_TRUE(run.err.find(file + ": refused: the file is empty") != std::string::npos ||
                        run.err.find(file + ": cannot read: the file changed while it was read") != std::string::npos)
                << run.err;
            continue;
        }
        const auto files = devices[0]->Files();
        ASSERT_EQ(files.size(), ++stored);
        EXPECT_TRUE(files.back().data == versions[0] || files.back().data == versions[1])
            << files.back().data.size() << " bytes stored";
    }
    // The editor loops until this is set, so joining it first would wait forever.
    stop = true;
    editor.join();
}

// All the device would store of an intersection file is its ring block: one of length 0
// is refused as an empty file is, in the same words and with the same exit, before any
// port opens. Only the ring files' extensions hold a ring block.
TEST_F(Cli, AnIntersectionFileWithAnEmptyRingBlockIsRefusedAsEmpty) {
    struct Case {
        const char* name;
        Frame content;
        std::size_t stored;  // data bytes the device holds after; 0: refused
    };
    // The capital letters of slave.X1 show that the extension is matched whatever its case. Of the
    // 1100 bytes of cross5.x0 the 5 of its ring block are stored, while a plan of the same size
    // goes in whole.
    const Case cases[] = {
        {"cross.x0", RingFile(1100, 0), 0},
        {"slave.X1", RingFile(1031, 0), 0},
        {"empty.ypl", {}, 0},
        {"cross5.x0", RingFile(1100, 5), 5},
        // Zeros where a ring file keeps its length: a plan holds no ring block.
        {"zeros.ypl", Frame(1100, 0), 1100},
    };
    const std::string port = StartDevice();
    for (const Case& c : cases) {
        const std::string file = WriteFile(c.name, c.content);
        const auto filesBefore = devices[0]->Files().size();
        // One device serves all the rows and its counts grow as they go, so each row compares with
        // what stood before it. An unchanged count of commands shows that a refused file caused no
        // traffic at all.
        const auto commandsBefore = devices[0]->CommandsReceived();
        const CliRun run =
            RunCli({"put", file, "--port", port, "--device", "console", "--settings-dir", Scratch().string()});
        if (c.stored == 0) {
            EXPECT_EQ(run.exit, 5) << c.name << ": " << run.err;
            EXPECT_NE(run.err.find("brimsel-cli: " + file + ": refused: the file is empty\n"), std::string::npos)
                << c.name << ": " << run.err;
            EXPECT_EQ(devices[0]->CommandsReceived(), commandsBefore) << c.name;
            EXPECT_EQ(devices[0]->Files().size(), filesBefore) << c.name;
            continue;
        }
        EXPECT_EQ(run.exit, 0) << c.name << ": " << run.err;
        ASSERT_EQ(devices[0]->Files().size(), filesBefore + 1) << c.name;
        EXPECT_EQ(devices[0]->Files().back().data.size(), c.stored) << c.name;
    }
}

// An upload the device acknowledges but does not keep is not reported stored.
TEST_F(Cli, AFileTheDeviceDidNotStoreFailsTheUpload) {
    auto o = Options();
    // The simulator answers the upload as usual but has no place left in its directory.
    o.fullDirectory = true;
    const std::string port = StartDevice(o);
    const std::string file = WriteFile("plan.ypl", Pattern(100));
    const CliRun run =
        RunCli({"put", file, "--port", port, "--device", "console", "--events", "--settings-dir", Scratch().string()});
    // The device did answer, so this is exit 1, a failure it caused itself, and not the 4 of a
    // device that falls silent.
    EXPECT_EQ(run.exit, 1) << run.err;
    EXPECT_NE(run.err.find("the device did not store " + file), std::string::npos) << run.err;
    const std::string last = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
    const QJsonObject failed = QJsonDocument::fromJson(QByteArray::fromStdString(last)).object();
    EXPECT_EQ(failed["event"].toString(), "failed") << last;
    EXPECT_EQ(failed["exit"].toInt(), 1) << last;
    EXPECT_TRUE(failed["reason"].toString().contains("did not store")) << last;
    EXPECT_EQ(devices[0]->Files().size(), 255u);
}

// A device that answers, but never the command asked, ends within the watchdog's time
// with exit 4 and the command named; two such devices run side by side.
TEST_F(Cli, ADeviceThatAnswersOtherThingsEndsByTheWatchdogNamingTheCommand) {
    auto wrongIndex = Options();
    // The device needs files: with an empty directory there would be no entry to ask for, and so
    // none to answer wrongly.
    wrongIndex.samples = true;
    wrongIndex.wrongIndexEntries = true;
    auto unrelated = Options();
    unrelated.unrelatedAnswers = true;
    const std::string a = StartDevice(wrongIndex);
    const std::string b = StartDevice(unrelated);
    // A steady clock, so that a change of the system's time during the run cannot bend the
    // measurement.
    const auto started = std::chrono::steady_clock::now();
    const CliRun run = RunCli({"ls", "--port", a, "--port", b, "--device", "console", "--settings-dir",
                               Scratch().string()}, 60000);
    // The bound tells side by side from one after the other: two waits of 20 seconds in a row
    // would already make 40.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(40));
    EXPECT_EQ(run.exit, 4) << run.err;
    // The two devices fail at different steps. This one answers the directory request and gets
    // stuck at the entries; the other does not get past the directory request, and each message
    // has to name its own.
    EXPECT_NE(run.err.find(a + ": the device answers, but not to the directory entry request"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(b + ": the device answers, but not to the directory request"), std::string::npos)
        << run.err;
}

TEST_F(Cli, PortsListsWhatOpensAsTextOrJson) {
    const CliRun json = RunCli({"ports", "--json"});
    EXPECT_EQ(json.exit, 0) << json.err;
    QJsonParseError error{};
    const QJsonObject listed = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
    // Which ports exist depends on the machine, and with none the loop checks nothing. What is
    // tested is the form of each entry and, below, that the text and the JSON agree.
    for (const auto& port : listed["ports"].toArray()) {
        const QJsonObject p = port.toObject();
        // Asks for the key alone, so a port without a serial number, say, still has to carry the
        // field.
        for (const char* key : {"name", "path", "vendor_id", "product_id", "serial", "description"})
            EXPECT_TRUE(p.contains(QLatin1String(key))) << key;
    }
    const CliRun text = RunCli({"ports"});
    EXPECT_EQ(text.exit, 0) << text.err;
    const auto count = static_cast<std::size_t>(std::count(text.out.begin(), text.out.end(), '\n'));
    // Text output is one line a port with no heading, so with no ports it is empty. The two lists
    // come from separate runs, and a port plugged in or pulled out between them would make the
    // counts differ.
    EXPECT_EQ(count, static_cast<std::size_t>(listed["ports"].toArray().size()));
}

// A port the user has no right to open: exit 3 as for any port that does not open, and
// standard error names the cause and, where a group would let the user in, the fix.
TEST_F(Cli, APortTheUserMayNotOpenIsNamedWithItsFix) {
    // The test has to run the program as another user, which it cannot do without the right to
    // change users; it is then skipped with the reason.
    if (const std::string why = CannotDropPrivileges(); !why.empty()) GTEST_SKIP() << why;
    const struct {
        mode_t mode;
        std::vector<std::string> said;
    } cases[] = {
        {0660, {"no access", "not in the group dialout", "sudo usermod -aG dialout $USER", "log out and in again"}},
        {0600, {"no access", "only its owner may read and write it"}},
    };
    for (const auto& c : cases) {
        // Printed in decimal: 0660 shows as 432 and 0600 as 384.
        SCOPED_TRACE(c.mode);
        // A bare terminal with no simulator behind it is enough, since the port is not expected to
        // open.
        PseudoTerminal pty;
        PortOwnedByDialout(pty.Path(), c.mode);
        const CliRun run = RunCliAsNobody({"--port", pty.Path(), "--device", "console", "ls"});
        EXPECT_EQ(run.exit, 3) << run.err;
        for (const std::string& words : c.said) EXPECT_NE(run.err.find(words), std::string::npos) << words << "\n" << run.err;
        // The advice to join the group is right just where the group may use the port. With 0600
        // membership would change nothing, so the command must not be offered.
        EXPECT_EQ(run.err.find("usermod") != std::string::npos, c.mode == 0660) << run.err;
    }
}

TEST_F(Cli, HelpListsEveryCommandAndExitCode) {
    // Neither help nor version is given a port or a settings folder, so both have to work without
    // them.
    const CliRun help = RunCli({"--help"});
    EXPECT_EQ(help.exit, 0);
    for (const char* word : {"ls [--json]", "df [--json]", "put FILE [FILE...]", "rm INDEX|NAME", "erase --yes", "flash IMAGE",
                             "ports", "--events", "--trace FILE", "usb:SERIAL", "130"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    const CliRun version = RunCli({"--version"});
    EXPECT_EQ(version.exit, 0);
    // The number after the name is left unchecked, so a new version does not break the test.
    EXPECT_EQ(version.out.rfind("brimsel-cli ", 0), 0u);
}

}  // namespace
}  // namespace brimsel::testing
