// The receive path over a long stream of valid frames with noise between them, cut into
// random chunks: bytes per second, and heap allocations per frame (must be 0).
#include <benchmark/benchmark.h>

#include <random>

#include "alloc_counter.h"
#include "fakes.h"

namespace brimsel::bench {
namespace {

using testing::AllocationCount;
using testing::FakeDisplay;
using testing::FakePort;
using testing::FakeWatchdog;
using testing::Frame;

// Both kinds of report raise the same counter, which ReceivePath compares at the end with the
// number of frames it sent.
struct CountingHandlers : ILinkHandlers {
    void ReportEepromProgram(const ChunkReport&, const CompletedCommand*) override { ++frames; }
    void ReportEepromVerify(const ChunkReport&, const CompletedCommand*) override { ++frames; }
    std::size_t frames = 0;
};

// The chunk sizes add up to bytes.size(), so walking them in order covers the stream exactly once.
struct Stream {
    Frame bytes;
    std::vector<std::size_t> chunks;
    std::size_t frames = 0;
};

// The fixed seed gives the same stream on each run with the same setting, so results can be
// compared. Frames are added until the stream holds at least 1 MiB; with noise, zero to two random
// bytes go before each frame.
Stream MakeStream(bool noise) {
    std::mt19937 random(42);
    Stream s;
    while (s.bytes.size() < (1u << 20)) {
        if (noise)
            for (int n = random() % 3; n > 0; --n) s.bytes.push_back(static_cast<std::uint8_t>(random()));
        // Answer-sized frames, like the 42-byte chunks of an image transfer.
        std::vector<std::uint8_t> payload(3 + random() % 36);
        for (auto& b : payload) b = static_cast<std::uint8_t>(random());
        const Frame f = testing::MakeFrame(random() % 2 ? CommandCode::EepromProgram : CommandCode::EepromVerify, payload);
        s.bytes.insert(s.bytes.end(), f.begin(), f.end());
        ++s.frames;
    }
    for (std::size_t at = 0; at < s.bytes.size();) {
        // Sizes run from 1 to 512, and the min cuts the last one to what is left: a draw of 300
        // with 40 bytes to go gives 40.
        const std::size_t n = std::min<std::size_t>(1 + random() % 512, s.bytes.size() - at);
        s.chunks.push_back(n);
        at += n;
    }
    return s;
}

void ReceivePath(benchmark::State& state) {
    const Stream stream = MakeStream(state.range(0) != 0);
    FakePort port;
    FakeWatchdog watchdog;
    FakeDisplay display;
    DeviceLink link(port, watchdog, display, [] { return std::string("x"); });
    CountingHandlers handlers;
    link.SetHandlers(&handlers);
    std::size_t allocations = 0;
    for (auto _ : state) {
        const std::size_t before = AllocationCount();
        const std::uint8_t* p = stream.bytes.data();
        for (std::size_t n : stream.chunks) {
            link.OnBytesReceived(p, n);
            p += n;
        }
        // Building the stream and the link lies outside the two readings, so the difference counts
        // the feeding loop alone.
        allocations += AllocationCount() - before;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.bytes.size()));
    const double frames = static_cast<double>(state.iterations() * stream.frames);
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["allocs/frame"] = static_cast<double>(allocations) / frames;
    // The link and the handlers live through all iterations, so the expected count is the frames
    // of one stream times the iterations.
    if (handlers.frames != state.iterations() * stream.frames) state.SkipWithError("frames lost");
}
BENCHMARK(ReceivePath)->Arg(0)->Arg(1)->ArgName("noise")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brimsel::bench
