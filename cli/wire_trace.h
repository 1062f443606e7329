#pragma once
// --trace FILE: every frame both ways, as the simulated device traces them (arrows as the
// device sees the line: "<-" to it, "->" from it), each line led by the seconds since the
// start and, with several devices, the port.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "checked_output.h"
#include "device_job.h"

namespace brimsel::cli {

class WireTrace {
public:
    using Clock = std::chrono::steady_clock;

    WireTrace(std::FILE* file, std::string path, Clock::time_point startedAt, bool namePorts);
    ~WireTrace();
    void Attach(DeviceJob& job);
    // Flushes and closes the file; false when any of the trace could not be written.
    bool Close() { return file_.Close(); }
    std::string Failure() const { return "cannot write the trace " + file_.Failure(); }

private:
    struct Line;
    CheckedFile file_;
    Clock::time_point startedAt_;
    bool namePorts_;
    std::vector<std::unique_ptr<Line>> lines_;
};

}  // namespace brimsel::cli
