/*
 * Taps each attached job's wiring and writes the traffic to one file, a line of hex bytes and a
 * line of description per frame. Received bytes pass through an assembler kept per job, which
 * holds a partial frame until later bytes complete it. The taps point into the WireTrace, so it
 * must outlive the traffic of those jobs.
 */
#include "wire_trace.h"

#include <algorithm>
#include <cstdint>

#include "format.h"
#include "link/frame_trace.h"
#include "link/frame_assembler.h"
#include "link/frame_scan.h"

namespace brimsel::cli {

struct WireTrace::Line {
    WireTrace* trace;
    std::string port;
    // Bytes from the device, taken step by step by the link's own rule, so the trace shows
    // what the program made of them.
    FrameAssembler received;
    std::size_t skipped = 0;

    void Put(const std::string& text) const {
        const double t = std::chrono::duration<double>(Clock::now() - trace->startedAt_).count();
        std::string line = Format("%.6f ", t);
        if (trace->namePorts_) line += port + " ";
        line += text + "\n";
        trace->file_.Write(line, false);
    }
    void FlushSkipped() {
        if (skipped != 0) Put(Format("   %zu bytes skipped looking for a sync word", skipped));
        skipped = 0;
    }
    void Sent(const std::uint8_t* data, std::size_t n) {
        // DescribeRequest gets no length, so only data that forms a whole frame may reach it;
        // other writes leave no line.
        if (!IsWholeFrame({data, n})) return;
        Put("<- " + HexBytes(data, n));
        Put("   " + DescribeRequest(data));
    }
    void Received(const std::uint8_t* data, std::size_t n) {
        while (n > 0) {
            // Append may take less than it is offered, so the frames gathered so far are stepped
            // through before the rest goes in.
            const std::size_t taken = received.Append(data, n);
            data += taken;
            n -= taken;
            for (ScanStep step = received.Step(); step.kind != ScanStep::Kind::NeedMore; step = received.Step()) {
                if (step.kind == ScanStep::Kind::Skipped) {
                    skipped += step.consumed;
                    continue;
                }
                FlushSkipped();
                Put("-> " + HexBytes(step.bytes.data(), step.bytes.size()));
                Put(step.kind == ScanStep::Kind::BadChecksum ? "   bad checksum; skipping one byte"
                                                             : "   " + DescribeAnswer(step.bytes.data()));
            }
        }
        FlushSkipped();
    }
};

WireTrace::WireTrace(std::FILE* file, std::string path, Clock::time_point startedAt, bool namePorts)
    : file_(file, std::move(path)), startedAt_(startedAt), namePorts_(namePorts) {}

// Defined here, where Line is complete, because destroying the unique_ptrs needs the full type.
WireTrace::~WireTrace() = default;

void WireTrace::Attach(DeviceJob& job) {
    lines_.push_back(std::make_unique<Line>(Line{this, job.Port(), {}}));
    // The tap keeps this raw pointer, which stays valid as lines_ grows because the vector moves
    // the unique_ptrs and not the Lines.
    Line* line = lines_.back().get();
    job.Wiring().SetLineTap([line](DeviceWiring::Direction direction, const std::uint8_t* data, std::size_t n) {
        if (direction == DeviceWiring::Direction::Sent) line->Sent(data, n);
        else line->Received(data, n);
    });
}

}  // namespace brimsel::cli
