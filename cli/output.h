#pragma once
// What brimsel-cli tells the user and the programs around it: the progress of every
// device on standard error (a redrawn bar per device on a terminal, a line per step
// otherwise), the error and summary lines, the JSON events on standard output, the
// listing, and the wire trace.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "checked_output.h"
#include "device_job.h"

namespace brimsel::cli {

std::string JsonString(const std::string& utf8);
// A name the device stores (code page 1251) as UTF-8 fit for a terminal line: control
// characters (C0, DEL, C1) become \xNN, so a name can neither break the line nor drive the
// terminal. --json carries names exactly instead.
std::string PrintableName(const std::string& cp1251);
// The same for a UTF-8 text the user gave (a path): its control characters become \xNN.
std::string PrintableText(const std::string& utf8);
// 42.1 kB/s, the line's limit with 11 bits a byte (start, 8 data, parity, stop).
std::string FormatRate(double bytesPerSecond);
double LineLimit(std::int32_t baud);
// "  1     120  <type text>  <name>" rows and the free memory, or one JSON object.
std::string ListingText(const DirectoryListing& listing);
std::string ListingJson(const std::string& port, const DirectoryListing& listing);

class Reporter : public IJobObserver {
public:
    struct Mode {
        bool terminal = false;  // standard error is a terminal
        bool quiet = false;
        bool events = false;
    };
    using Clock = std::chrono::steady_clock;

    Reporter(Mode mode, Clock::time_point startedAt);
    ~Reporter() override;

    void SetJobs(std::vector<DeviceJob*> jobs);
    void Started(const DeviceJob& job);
    void Step(const DeviceJob& job, const std::string& text) override;
    void Finished(const DeviceJob& job) override;
    // Ten times a second: redraws the bars and sends progress events.
    void Tick();
    // A line of the program's own ("interrupted: ...") on standard error.
    void Note(const std::string& text);
    // The summary table of several devices, after the last has finished.
    void Table();

private:
    void Erase();
    void Draw();
    std::string BarLine(const DeviceJob& job) const;
    void Event(const std::string& json);
    double Now() const;

    Mode mode_;
    Clock::time_point startedAt_;
    std::vector<DeviceJob*> jobs_;
    std::vector<std::string> phases_;
    std::vector<std::uint64_t> lastEventBytes_;
    std::size_t drawn_ = 0;
    std::size_t portWidth_ = 0;
    int width_ = 80;
};

// --trace FILE: every frame both ways, as the simulated device traces them (arrows as the
// device sees the line: "<-" to it, "->" from it), each line led by the seconds since the
// start and, with several devices, the port.
class WireTrace {
public:
    WireTrace(std::FILE* file, std::string path, Reporter::Clock::time_point startedAt, bool namePorts);
    ~WireTrace();
    void Attach(DeviceJob& job);
    // Flushes and closes the file; false when any of the trace could not be written.
    bool Close() { return file_.Close(); }
    std::string Failure() const { return "cannot write the trace " + file_.Failure(); }

private:
    struct Line;
    CheckedFile file_;
    Reporter::Clock::time_point startedAt_;
    bool namePorts_;
    std::vector<std::unique_ptr<Line>> lines_;
};

}  // namespace brimsel::cli
