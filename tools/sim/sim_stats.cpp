/*
 * Turns the collected turnaround samples and counters into figures and a four-line text report.
 * The percentiles are computed afresh from the raw samples on each call, so nothing is cached
 * between reports.
 */
#include "sim/sim_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace brimsel::sim {

std::chrono::nanoseconds SimStats::TurnaroundPercentile(double p) const {
    if (turnarounds.empty()) return std::chrono::nanoseconds{0};
    // Sorts a copy, because this const method must leave the samples in their recorded order.
    std::vector<std::chrono::nanoseconds> sorted = turnarounds;
    std::sort(sorted.begin(), sorted.end());
    const double rank = std::ceil(p / 100.0 * static_cast<double>(sorted.size()));
    // Nearest-rank percentile, with the 1-based rank clamped to the samples: for 10 samples p99
    // gives ceil(9.9) = 10, so index 9. A p of 0 gives index 0.
    const std::size_t index = rank < 1 ? 0 : std::min(sorted.size(), static_cast<std::size_t>(rank)) - 1;
    return sorted[index];
}

std::string FormatStats(const SimStats& stats) {
    auto us = [](std::chrono::nanoseconds t) { return static_cast<double>(t.count()) / 1000.0; };
    // snprintf cuts longer text to 511 characters and still terminates it.
    char text[512];
    std::snprintf(text, sizeof text,
                  "commands: %llu (answers %llu, dropped %llu, skipped frames %llu)\n"
                  "turnaround: %zu samples, median %.1f us, p99 %.1f us\n"
                  "processing: %.1f us total\n"
                  "bytes: sent %llu, received %llu, in %llu writes\n",
                  static_cast<unsigned long long>(stats.device.commands),
                  static_cast<unsigned long long>(stats.device.answers),
                  static_cast<unsigned long long>(stats.device.droppedAnswers),
                  static_cast<unsigned long long>(stats.device.badChecksums + stats.device.unknownCodes +
                                                  stats.device.malformed),
                  stats.turnarounds.size(), us(stats.TurnaroundMedian()), us(stats.TurnaroundPercentile(99)),
                  us(stats.processingTime), static_cast<unsigned long long>(stats.bytesSent),
                  static_cast<unsigned long long>(stats.bytesReceived),
                  static_cast<unsigned long long>(stats.writeCalls));
    return text;
}

}  // namespace brimsel::sim
