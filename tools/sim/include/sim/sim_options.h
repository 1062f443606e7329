#pragma once
// Settings of the simulated device: what it is, where its files live, and which line faults
// it plays. The same struct drives the in-process engine (tests) and the brimsel-sim program.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/device_profile.h"

namespace brimsel::sim {

class SimDevice;

// Receives one trace line at a time, without the line end.
using TraceSink = std::function<void(const std::string& line)>;

struct SimOptions {
    DeviceProfile device = DeviceProfile::Console;  // a row of the program's kDevices
    std::string linkPath;                 // symbolic link to the pty slave; empty: none
    std::string storeDir;                 // files survive restarts here; empty: memory only
    bool samples = false;                 // start from the sample files (replaces the store's)
    std::uint32_t capacity = 65535;       // memory the files share, in bytes
    std::chrono::milliseconds readyInterval{100};  // repeat time of the ready frame

    // Line faults.
    double noiseRate = 0.0;               // chance of a burst of 1..8 noise bytes before a frame
    bool chunks = false;                  // output goes out in random 1..8-byte write() calls
    double corruptRate = 0.0;             // chance that a sent frame's checksum is damaged
    std::uint32_t dropEvery = 0;          // every Nth answer is lost; 0: none
    std::optional<std::uint64_t> silenceAfter;  // no output at all after this many commands
    std::optional<std::uint64_t> hangupAfter;   // the master is closed after this many commands
    std::vector<std::uint16_t> verifyErrorAddresses;  // verify answers for these chunks fail
    std::uint32_t repeatEvery = 0;        // every Nth answer goes out twice; 0: none
    // Faults struck at one command, counted as silenceAfter and hangupAfter count (from 1).
    std::optional<std::uint64_t> silentAfterPull;  // command N is carried out, never answered,
                                                   // and nothing is sent after it: switched
                                                   // off right after it pulled the command
    std::optional<std::uint64_t> loseAnswer;       // the answer to command N is lost
    std::optional<std::uint64_t> answerTwice;      // the answer to command N goes out twice
    std::optional<std::uint64_t> noiseBeforeAnswer;    // a burst of noise before answer N
    std::optional<std::uint64_t> damagedBeforeAnswer;  // a copy of answer N with a damaged
                                                       // checksum goes out before it
    bool doubleReady = false;             // every ready frame goes out twice, as from a device
                                          // whose repeat time runs out while a command is on
                                          // its way
    bool executeRepeats = false;          // a repeated create or delete is executed again,
                                          // as a device that keeps no memory of commands does
    bool fillDeletedPlace = false;        // a delete moves the last file into the deleted
                                          // file's place instead of closing the gap
    bool wrongRate = false;               // every byte sent arrives garbled, as on a line
                                          // set to another rate than the device's
    bool eepromReports = false;           // each program/verify answer is followed by an
                                          // unasked EEPROM report (codes 3 and 4)
    // Devices that answer, but not as the protocol asks.
    bool wrongIndexEntries = false;       // an entry answer names an index the count never
                                          // announced (the one asked plus the file count)
    bool reverseEntries = false;          // asked for entry i of n, answers entry n-1-i
                                          // (its own index, right in every field)
    bool repeatEntries = false;           // asked for an entry the first time, answers the
                                          // entry before it again; right when asked again
    bool shortAnswers = false;            // every answer with a payload loses its last byte
    bool unrelatedAnswers = false;        // every command is carried out but answered with a
                                          // valid answer to another command
    bool createStoresNothing = false;     // a create is acknowledged, but no file is made
    bool fullDirectory = false;           // start with 255 small files: the directory is full
    bool pace = false;                    // output and input take real line time
    // Received bytes are held back as a USB serial adapter's latency timer holds them
    // (adapter_latency.h); 0: handed on at once.
    std::chrono::milliseconds latency{0};
    std::uint64_t seed = 1;               // for every random fault

    // For a driver that strikes at a moment of the program's own: after the answer to
    // command N went out, `signal` goes to the process whose id is in signalPidFile.
    std::optional<std::uint64_t> signalAfter;
    int signal = SIGINT;
    std::string signalPidFile;
    std::string commandLog;               // one line a command carried out; empty: none
    // For a driver that holds the device against moments of its own. `commandDone` runs on
    // the device's thread under its lock right after command N (from 1) was carried out, so
    // it sees the directory each command left; it must not call back into the simulator.
    // `beforeAnswers` runs on the line thread without the lock once the commands of one
    // read are carried out, before their answers go out, with the count so far; the line
    // waits until it returns, so a driver can act while the program awaits the answer.
    std::function<void(std::uint64_t command, std::uint8_t code, const SimDevice& device)> commandDone;
    std::function<void(std::uint64_t commands)> beforeAnswers;

    bool trace = false;                   // every frame both ways, in hex, decoded
    TraceSink traceSink;                  // empty: standard error
    bool stats = false;                   // the program prints timing figures on exit
};

// Where trace lines go under these options: nowhere without `trace`, else `traceSink` or
// standard error.
TraceSink ChooseTraceSink(const SimOptions& options);

}  // namespace brimsel::sim
