#pragma once
// What brimsel-cli tells the user and the programs around it while it runs: the progress
// of every device on standard error (a redrawn bar per device on a terminal, a line per
// step otherwise), the error and summary lines, and the JSON events on standard output.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "device_job.h"
#include "json_record.h"

namespace brimsel::cli {

// 42.1 kB/s, the line's limit with 11 bits a byte (start, 8 data, parity, stop).
std::string FormatRate(double bytesPerSecond);
double LineLimit(std::int32_t baud);

class Reporter : public IJobObserver {
public:
    struct Mode {
        bool terminal = false;  // standard error is a terminal
        bool quiet = false;
        bool events = false;
        Printer prints = Printer::Nothing;  // the command's, for its done event and summary line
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
    // {"event":name,"time":…,"port":…, then the fields: one line on standard output.
    JsonRecord EventOf(const char* name, const DeviceJob& job) const;
    void Event(const JsonRecord& event);
    double Now() const;

    Mode mode_;
    Clock::time_point startedAt_;
    std::vector<DeviceJob*> jobs_;
    std::vector<std::string> phases_;
    std::vector<std::uint64_t> lastEventBytes_;
    std::size_t drawn_ = 0;
    std::size_t portWidth_ = 0;
    int width_ = 80;
    // A slow serial adapter is noted once a run, however many devices it slowed.
    bool adapterNoted_ = false;
};

}  // namespace brimsel::cli
