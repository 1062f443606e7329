#include "sim/sim_cli.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <signal.h>

#include "link/device_choices.h"

namespace brimsel::sim {

namespace {

// Decimal, or hexadecimal after 0x.
template <typename T>
bool ParseUnsigned(std::string_view text, T& value, T max = std::numeric_limits<T>::max()) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    unsigned long long parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || parsed > max) return false;
    value = static_cast<T>(parsed);
    return true;
}

bool ParseRate(const std::string& text, double& value) {
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(parsed >= 0.0 && parsed <= 1.0)) return false;
    value = parsed;
    return true;
}

}  // namespace

std::string UsageText() {
    return "usage: brimsel-sim [options]\n"
           "Simulates the device on a pseudo-terminal and prints the path to open as the port.\n"
           "  --device KIND        " + DeviceChoices("") + "; default " + std::string(DeviceOf(SimOptions{}.device).word) + "\n"
           "  --link PATH          make PATH a symbolic link to the port (replaces a link there)\n"
           "  --store DIR          keep the files in DIR across restarts; default: in memory\n"
           "  --samples            start from the sample files (replaces what the store held)\n"
           "  --capacity BYTES     file memory; default 65535\n"
           "  --ready-interval MS  repeat time of the ready frame; default 100\n"
           "  --noise RATE         chance (0..1) of noise bytes before each frame\n"
           "  --chunks             send output in random 1..8-byte pieces\n"
           "  --corrupt RATE       chance (0..1) that a frame's checksum is damaged\n"
           "  --drop-every N       lose every Nth answer\n"
           "  --repeat-every N     send every Nth answer twice\n"
           "  --double-ready       send every ready frame twice\n"
           "  --wrong-rate         garble every byte sent, as a line at another rate does\n"
           "  --execute-repeats    execute a repeated create or delete again\n"
           "  --fill-deleted-place on a delete, move the last file into the deleted one's place\n"
           "  --silence-after N    stop sending anything after N commands\n"
           "  --hangup-after N     hang up the line after N commands\n"
           "  --silent-after-pull N  carry out command N, never answer it, send nothing more\n"
           "  --lose-answer N      lose the answer to command N\n"
           "  --answer-twice N     send the answer to command N twice\n"
           "  --noise-before-answer N    a burst of noise before the answer to command N\n"
           "  --damaged-before-answer N  a copy of answer N with a damaged checksum before it\n"
           "  --verify-error ADDR  verify answers for the chunk at ADDR report an error (repeatable)\n"
           "  --eeprom-reports     follow program/verify answers with EEPROM reports\n"
           "  --wrong-index-entries  entry answers name an index beyond the file count\n"
           "  --reverse-entries    answer entry n-1-i when asked for entry i\n"
           "  --repeat-entries     answer each entry request first with the entry before it\n"
           "  --short-answers      every answer with a payload loses its last byte\n"
           "  --unrelated-answers  answer every command with an answer to another one\n"
           "  --create-stores-nothing  acknowledge a create without making the file\n"
           "  --full-directory     start with 255 small files\n"
           "  --pace               take real line time at the device's rate\n"
           "  --latency MS         hold received bytes back as a USB adapter's latency timer\n"
           "                       does (handed on when it expires, or at 62 bytes)\n"
           "  --seed N             for the random faults; default 1\n"
           "  --command-log FILE   a line a command carried out: number, code, first payload\n"
           "                       bytes, the time its answer went out (- for none)\n"
           "  --signal-after N     after the answer to command N, send --signal (INT, TERM or\n"
           "                       HUP; default INT) to the process whose id is in --signal-pid-file\n"
           "  --signal NAME\n"
           "  --signal-pid-file FILE\n"
           "  --trace              every frame both ways on standard error\n"
           "  --stats              timing figures on standard error at exit\n"
           "  --help\n"
           "  --version\n";
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine result;
    SimOptions& o = result.options;
    for (int i = 1; i < argc && result.error.empty() && !result.help; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            result.help = true;
            continue;
        }
        if (option == "--version") {
            result.version = true;
            continue;
        }
        bool* flag = option == "--samples"          ? &o.samples
                     : option == "--chunks"         ? &o.chunks
                     : option == "--pace"           ? &o.pace
                     : option == "--trace"          ? &o.trace
                     : option == "--stats"          ? &o.stats
                     : option == "--eeprom-reports" ? &o.eepromReports
                     : option == "--double-ready"   ? &o.doubleReady
                     : option == "--wrong-rate"     ? &o.wrongRate
                     : option == "--execute-repeats" ? &o.executeRepeats
                     : option == "--fill-deleted-place" ? &o.fillDeletedPlace
                     : option == "--wrong-index-entries" ? &o.wrongIndexEntries
                     : option == "--reverse-entries" ? &o.reverseEntries
                     : option == "--repeat-entries" ? &o.repeatEntries
                     : option == "--short-answers" ? &o.shortAnswers
                     : option == "--unrelated-answers" ? &o.unrelatedAnswers
                     : option == "--create-stores-nothing" ? &o.createStoresNothing
                     : option == "--full-directory" ? &o.fullDirectory
                                                    : nullptr;
        if (flag != nullptr) {
            *flag = true;
            continue;
        }
        static const char* const valued[] = {"--device",     "--link",          "--store",         "--capacity",
                                              "--ready-interval", "--noise",     "--corrupt",       "--drop-every",     "--repeat-every",
                                              "--silence-after",  "--hangup-after", "--verify-error", "--seed",
                                              "--silent-after-pull", "--lose-answer", "--answer-twice",
                                              "--noise-before-answer", "--damaged-before-answer", "--command-log",
                                              "--signal-after", "--signal", "--signal-pid-file", "--latency"};
        if (std::find(std::begin(valued), std::end(valued), option) == std::end(valued)) {
            result.error = "unknown option " + option;
            break;
        }
        if (i + 1 >= argc) {
            result.error = option + " needs a value";
            break;
        }
        const std::string text = argv[++i];
        bool good = true;
        if (option == "--device") {
            const auto kind = ProfileFromWord(text);
            good = kind.has_value();
            if (good) o.device = *kind;
        } else if (option == "--link") {
            o.linkPath = text;
            good = !text.empty();
        } else if (option == "--store") {
            o.storeDir = text;
            good = !text.empty();
        } else if (option == "--capacity") {
            good = ParseUnsigned(text, o.capacity);
        } else if (option == "--ready-interval") {
            unsigned ms = 0;
            good = ParseUnsigned(text, ms, 3'600'000u) && ms != 0;
            o.readyInterval = std::chrono::milliseconds(ms);
        } else if (option == "--latency") {
            unsigned ms = 0;
            good = ParseUnsigned(text, ms, 255u);  // the FTDI driver's range
            o.latency = std::chrono::milliseconds(ms);
        } else if (option == "--noise") {
            good = ParseRate(text, o.noiseRate);
        } else if (option == "--corrupt") {
            good = ParseRate(text, o.corruptRate);
        } else if (option == "--repeat-every") {
            good = ParseUnsigned(text, o.repeatEvery) && o.repeatEvery != 0;
        } else if (option == "--drop-every") {
            good = ParseUnsigned(text, o.dropEvery) && o.dropEvery != 0;
        } else if (option == "--silence-after" || option == "--hangup-after") {
            std::uint64_t n = 0;
            good = ParseUnsigned(text, n);
            (option == "--silence-after" ? o.silenceAfter : o.hangupAfter) = n;
        } else if (option == "--silent-after-pull" || option == "--lose-answer" || option == "--answer-twice" ||
                   option == "--noise-before-answer" || option == "--damaged-before-answer" ||
                   option == "--signal-after") {
            std::uint64_t n = 0;
            good = ParseUnsigned(text, n) && n != 0;  // commands count from 1
            std::optional<std::uint64_t>& moment = option == "--silent-after-pull"     ? o.silentAfterPull
                                                   : option == "--lose-answer"         ? o.loseAnswer
                                                   : option == "--answer-twice"        ? o.answerTwice
                                                   : option == "--noise-before-answer" ? o.noiseBeforeAnswer
                                                   : option == "--damaged-before-answer" ? o.damagedBeforeAnswer
                                                                                         : o.signalAfter;
            moment = n;
        } else if (option == "--signal") {
            good = text == "INT" || text == "TERM" || text == "HUP";
            o.signal = text == "TERM" ? SIGTERM : text == "HUP" ? SIGHUP : SIGINT;
        } else if (option == "--signal-pid-file" || option == "--command-log") {
            good = !text.empty();
            (option == "--command-log" ? o.commandLog : o.signalPidFile) = text;
        } else if (option == "--verify-error") {
            std::uint16_t address = 0;
            good = ParseUnsigned(text, address);
            o.verifyErrorAddresses.push_back(address);
        } else if (option == "--seed") {
            good = ParseUnsigned(text, o.seed);
        }
        if (!good) result.error = "bad value for " + option + ": " + text;
    }
    if (result.error.empty() && o.signalAfter.has_value() != !o.signalPidFile.empty())
        result.error = "--signal-after and --signal-pid-file go together";
    return result;
}

}  // namespace brimsel::sim
