#include "wire_trace.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "format.h"
#include "link/frame_trace.h"
#include "link/wire_frame.h"

namespace brimsel::cli {

struct WireTrace::Line {
    WireTrace* trace;
    std::string port;
    std::vector<std::uint8_t> received;  // bytes from the device not yet traced as a frame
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
        if (n < kFrameOverhead + 1 || data[4] + kFrameOverhead != n) return;
        Put("<- " + HexBytes(data, n));
        Put("   " + DescribeRequest(data));
    }
    void Received(const std::uint8_t* data, std::size_t n) {
        received.insert(received.end(), data, data + n);
        std::size_t pos = 0;
        while (pos < received.size()) {
            const std::size_t available = received.size() - pos;
            if (std::memcmp(&received[pos], SyncWord, std::min(available, sizeof SyncWord)) != 0) {
                ++pos;
                ++skipped;
                continue;
            }
            if (available < 5) break;
            const std::size_t length = received[pos + 4];
            if (length == 0) {
                FlushSkipped();
                Put("   sync word with length 0; skipping one byte");
                ++pos;
                continue;
            }
            if (available < length + kFrameOverhead) break;
            FlushSkipped();
            const std::uint8_t* frame = &received[pos];
            Put("-> " + HexBytes(frame, length + kFrameOverhead));
            if (!FrameIsValid(frame)) {
                Put("   bad checksum; skipping one byte");
                ++pos;
                continue;
            }
            Put("   " + DescribeAnswer(frame));
            pos += length + kFrameOverhead;
        }
        received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(pos));
        FlushSkipped();
    }
};

WireTrace::WireTrace(std::FILE* file, std::string path, Clock::time_point startedAt, bool namePorts)
    : file_(file, std::move(path)), startedAt_(startedAt), namePorts_(namePorts) {}

WireTrace::~WireTrace() = default;

void WireTrace::Attach(DeviceJob& job) {
    lines_.push_back(std::make_unique<Line>(Line{this, job.Port(), {}, 0}));
    Line* line = lines_.back().get();
    job.Wiring().SetLineTap([line](DeviceWiring::Direction direction, const std::uint8_t* data, std::size_t n) {
        if (direction == DeviceWiring::Direction::Sent) line->Sent(data, n);
        else line->Received(data, n);
    });
}

}  // namespace brimsel::cli
