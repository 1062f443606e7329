#pragma once
// Timing figures of a simulator run, for benchmarks. Everything is measured on the device's
// side of the line:
//   turnaround   from the last byte of a ready frame written (with pacing: the moment it
//                finished on the line) to the last byte of the command that answers it;
//                one sample per command that followed a ready frame
//   processing   the simulator's own time from a command's last byte to its answer, summed
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim_device.h"

namespace brimsel::sim {

struct SimStats {
    std::vector<std::chrono::nanoseconds> turnarounds;
    std::chrono::nanoseconds processingTime{0};
    std::uint64_t bytesSent = 0;      // noise included
    std::uint64_t bytesReceived = 0;
    std::uint64_t writeCalls = 0;
    std::uint64_t staleBytesDropped = 0;  // sent while nobody read the line
    bool hungUp = false;
    DeviceCounters device;

    // Nearest-rank percentile (0 < p <= 100) of the turnarounds; zero when there are none.
    std::chrono::nanoseconds TurnaroundPercentile(double p) const;
    std::chrono::nanoseconds TurnaroundMedian() const { return TurnaroundPercentile(50); }
};

// A few lines for a person reading the end of a run.
std::string FormatStats(const SimStats& stats);

}  // namespace brimsel::sim
