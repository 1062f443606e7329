/*
 * Holds every command line option as one row: its name, value placeholder, help text and a setter
 * that checks the value and stores it. The small factories above the table build those setters
 * from a pointer to a SimOptions member, so most rows need no code of their own. A setter returns
 * false to refuse a value, and the parser then stops with an error. The table is built once, on
 * first use, and its order is the order of the help.
 */
#include "sim/sim_option_table.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <signal.h>
#include <string_view>
#include <utility>

#include "link/device_choices.h"

namespace brimsel::sim {

namespace {

// Decimal, or hexadecimal after 0x, as addresses are easier to give.
template <typename T>
bool ParseUnsigned(std::string_view text, T& value, T max = std::numeric_limits<T>::max()) {
    // A leading 0 does not mean octal: "010" is ten.
    int base = 10;
    // "0x" alone is too short for this branch; it is read as decimal, stops at the x and is
    // refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    unsigned long long parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed, base);
    // from_chars takes no leading space or sign for an unsigned type, and the end test refuses
    // trailing text, so " 5", "-1" and "12k" all fail. The limit is compared before the cast,
    // which would otherwise turn 65536 into 0 for a 16-bit field. On failure value keeps what it
    // had.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || parsed > max) return false;
    value = static_cast<T>(parsed);
    return true;
}

using Setter = std::function<bool(const std::string& value, SimOptions& options)>;

SimOptionRow Switch(std::string name, bool SimOptions::*field, std::string help) {
    // The empty placeholder is what tells the parser that no value follows, so the setter is
    // handed an empty string and ignores it.
    return {std::move(name), "", std::move(help), [field](const std::string&, CommandLine& command) {
                command.options.*field = true;
                return true;
            }};
}

SimOptionRow Valued(std::string name, std::string placeholder, std::string help, Setter set) {
    // Narrows the row's setter to the options alone. The rows for --help and --version are written
    // out by hand because they set flags on the CommandLine itself.
    return {std::move(name), std::move(placeholder), std::move(help),
            [set = std::move(set)](const std::string& value, CommandLine& command) { return set(value, command.options); }};
}

// A path or file name; an empty one would be taken for "none".
Setter Text(std::string SimOptions::*field) {
    return [field](const std::string& text, SimOptions& o) {
        // Stored before the check, so a refused empty text still overwrites the field; the caller
        // must not use the options after a false.
        o.*field = text;
        return !text.empty();
    };
}

template <typename T>
Setter Unsigned(T SimOptions::*field) {
    // The limit comes from the member's own type, so widening the field in SimOptions widens the
    // accepted range too.
    return [field](const std::string& text, SimOptions& o) { return ParseUnsigned(text, o.*field); };
}

// Every 0th would be never, which leaving the option out says already.
Setter EveryNth(std::uint32_t SimOptions::*field) {
    // The parse has to stand on the left, since the test for 0 reads the field it has just filled.
    return [field](const std::string& text, SimOptions& o) { return ParseUnsigned(text, o.*field) && o.*field != 0; };
}

Setter Rate(double SimOptions::*field) {
    return [field](const std::string& text, SimOptions& o) {
        char* end = nullptr;
        const double parsed = std::strtod(text.c_str(), &end);
        // Written as "not inside the range" because strtod accepts "nan", for which every
        // comparison is false; testing for below 0 or above 1 would let it through. The test on
        // end refuses text such as "0.5x".
        if (text.empty() || *end != '\0' || !(parsed >= 0.0 && parsed <= 1.0)) return false;
        o.*field = parsed;
        return true;
    };
}

// After N commands, 0 meaning from the start.
Setter AfterCount(std::optional<std::uint64_t> SimOptions::*field) {
    return [field](const std::string& text, SimOptions& o) {
        std::uint64_t n = 0;
        if (!ParseUnsigned(text, n)) return false;
        // Setting the optional even to 0 keeps "from the start" apart from an option that was not
        // given.
        o.*field = n;
        return true;
    };
}

// Command N itself; commands count from 1, so 0 would name none.
Setter CommandNumber(std::optional<std::uint64_t> SimOptions::*field) {
    return [field](const std::string& text, SimOptions& o) {
        std::uint64_t n = 0;
        // Works on a local copy, so a refused 0 leaves the field unset.
        if (!ParseUnsigned(text, n) || n == 0) return false;
        o.*field = n;
        return true;
    };
}

Setter Milliseconds(std::chrono::milliseconds SimOptions::*field, unsigned max, bool zeroAllowed) {
    // Captures by value, as the setter lives on in the table long after the arguments are gone.
    return [=](const std::string& text, SimOptions& o) {
        unsigned ms = 0;
        // With the limits used in the table, the ready interval accepts 1 to 3600000 ms, which is
        // one hour, while the latency accepts 0 to 255.
        if (!ParseUnsigned(text, ms, max) || (ms == 0 && !zeroAllowed)) return false;
        o.*field = std::chrono::milliseconds(ms);
        return true;
    };
}

std::vector<SimOptionRow> MakeTable() {
    using O = SimOptions;
    // Rows whose usage is too long for the help column share one wider column with their
    // neighbours, so moving a row can change how the help lines up. The defaults named in the help
    // are typed in by hand, except for --device, which reads its own from a fresh SimOptions;
    // changing another default means changing its text as well.
    return {
        Valued("--device", "KIND", DeviceChoices("") + "; default " + std::string(DeviceOf(O{}.device).word),
               [](const std::string& text, O& o) {
                   const auto kind = ProfileFromWord(text);
                   // An unknown word leaves the device as it was and is reported as a bad value.
                   if (kind) o.device = *kind;
                   return kind.has_value();
               }),
        Valued("--link", "PATH", "make PATH a symbolic link to the port (replaces a link there)", Text(&O::linkPath)),
        Valued("--store", "DIR", "keep the files in DIR across restarts; default: in memory", Text(&O::storeDir)),
        Switch("--samples", &O::samples, "start from the sample files (replaces what the store held)"),
        Valued("--capacity", "BYTES", "file memory; default 65535", Unsigned(&O::capacity)),
        Valued("--ready-interval", "MS", "repeat time of the ready frame; default 100",
               Milliseconds(&O::readyInterval, 3'600'000u, false)),
        Valued("--noise", "RATE", "chance (0..1) of noise bytes before each frame", Rate(&O::noiseRate)),
        Switch("--chunks", &O::chunks, "send output in random 1..8-byte pieces"),
        Valued("--corrupt", "RATE", "chance (0..1) that a frame's checksum is damaged", Rate(&O::corruptRate)),
        Valued("--drop-every", "N", "lose every Nth answer", EveryNth(&O::dropEvery)),
        Valued("--repeat-every", "N", "send every Nth answer twice", EveryNth(&O::repeatEvery)),
        Switch("--double-ready", &O::doubleReady, "send every ready frame twice"),
        Switch("--wrong-rate", &O::wrongRate, "garble every byte sent, as a line at another rate does"),
        Switch("--execute-repeats", &O::executeRepeats, "execute a repeated create or delete again"),
        Switch("--fill-deleted-place", &O::fillDeletedPlace,
               "on a delete, move the last file into the deleted one's place"),
        Valued("--silence-after", "N", "stop sending anything after N commands", AfterCount(&O::silenceAfter)),
        Valued("--hangup-after", "N", "hang up the line after N commands", AfterCount(&O::hangupAfter)),
        Valued("--silent-after-pull", "N", "carry out command N, never answer it, send nothing more",
               CommandNumber(&O::silentAfterPull)),
        Valued("--lose-answer", "N", "lose the answer to command N", CommandNumber(&O::loseAnswer)),
        Valued("--answer-twice", "N", "send the answer to command N twice", CommandNumber(&O::answerTwice)),
        Valued("--noise-before-answer", "N", "a burst of noise before the answer to command N",
               CommandNumber(&O::noiseBeforeAnswer)),
        Valued("--damaged-before-answer", "N", "a copy of answer N with a damaged checksum before it",
               CommandNumber(&O::damagedBeforeAnswer)),
        Valued("--verify-error", "ADDR", "verify answers for the chunk at ADDR report an error (repeatable)",
               [](const std::string& text, O& o) {
                   // Sixteen bits wide, so 0x10000 is refused. "0x1F00" and "7936" give the same
                   // address.
                   std::uint16_t address = 0;
                   if (!ParseUnsigned(text, address)) return false;
                   // Adds to the list where the other options overwrite, so giving the option
                   // twice makes both addresses fail.
                   o.verifyErrorAddresses.push_back(address);
                   return true;
               }),
        Switch("--eeprom-reports", &O::eepromReports, "follow program/verify answers with EEPROM reports"),
        Switch("--wrong-index-entries", &O::wrongIndexEntries, "entry answers name an index beyond the file count"),
        Switch("--reverse-entries", &O::reverseEntries, "answer entry n-1-i when asked for entry i"),
        Switch("--repeat-entries", &O::repeatEntries, "answer each entry request first with the entry before it"),
        Switch("--short-answers", &O::shortAnswers, "every answer with a payload loses its last byte"),
        Switch("--unrelated-answers", &O::unrelatedAnswers, "answer every command with an answer to another one"),
        Switch("--create-stores-nothing", &O::createStoresNothing, "acknowledge a create without making the file"),
        Switch("--full-directory", &O::fullDirectory, "start with 255 small files"),
        Switch("--pace", &O::pace, "take real line time at the device's rate"),
        Valued("--latency", "MS",
               "hold received bytes back as a USB adapter's latency timer\n"
               "does (handed on when it expires, or at 62 bytes)",
               Milliseconds(&O::latency, 255u, true)),  // the FTDI driver's range
        Valued("--seed", "N", "for the random faults; default 1", Unsigned(&O::seed)),
        Valued("--command-log", "FILE",
               "a line a command carried out: number, code, first payload\n"
               "bytes, the time its answer went out (- for none)",
               Text(&O::commandLog)),
        Valued("--signal-after", "N",
               "after the answer to command N, send --signal (INT, TERM or\n"
               "HUP; default INT) to the process whose id is in --signal-pid-file",
               CommandNumber(&O::signalAfter)),
        Valued("--signal", "NAME", "",
               [](const std::string& text, O& o) {
                   // The words must match exactly: "int" and "SIGINT" are refused. A further
                   // signal needs a pair here and a mention in the help of --signal-after, since
                   // this row has no help text.
                   static const std::pair<const char*, int> kSignals[] = {{"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}};
                   for (const auto& [word, number] : kSignals)
                       if (text == word) {
                           o.signal = number;
                           return true;
                       }
                   return false;
               }),
        Valued("--signal-pid-file", "FILE", "", Text(&O::signalPidFile)),
        Switch("--trace", &O::trace, "every frame both ways on standard error"),
        Switch("--stats", &O::stats, "timing figures on standard error at exit"),
        {"--help", "", "", [](const std::string&, CommandLine& command) { return command.help = true; }, "-h"},
        {"--version", "", "", [](const std::string&, CommandLine& command) { return command.version = true; }},
    };
}

}  // namespace

const std::vector<SimOptionRow>& SimOptionTable() {
    // A local static is built on the first call, whatever the order in which other files' globals
    // start up, and C++ makes that safe between threads. It never changes afterwards, so pointers
    // to its rows stay valid while the program runs.
    static const std::vector<SimOptionRow> table = MakeTable();
    return table;
}

}  // namespace brimsel::sim
