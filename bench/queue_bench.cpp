// Queue operations at different queue lengths: the cost per operation must not grow with
// the number of commands queued.
#include <benchmark/benchmark.h>

#include "fakes.h"

namespace brimsel::bench {
namespace {

using testing::FakeDisplay;
using testing::FakePort;
using testing::FakeWatchdog;

// Takes the bytes like the real port would and keeps nothing.
struct DiscardingPort : FakePort {
    bool SendBytes(const std::uint8_t* data, std::uint16_t count) override {
        benchmark::DoNotOptimize(data);
        bytes += count;
        return true;
    }
    std::size_t bytes = 0;
};

const std::uint8_t kChunk[35] = {};

struct Rig {
    explicit Rig(std::size_t n) {
        link.ActivateComm();
        while (link.Queue().size() < n) link.QueueCommand(CommandCode::Program, kChunk, 36);
    }
    DiscardingPort port;
    FakeWatchdog watchdog;
    FakeDisplay display;
    DeviceLink link{port, watchdog, display, [] { return std::string("x"); }};
};

constexpr std::size_t kBatch = 1024;

// Removes heads from a queue of n + up to kBatch commands, topping it up untimed.
void CompleteHead(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    Rig rig(n + kBatch);
    std::size_t done = 0;
    for (auto _ : state) {
        rig.link.CompleteHead();
        if (++done == kBatch) {
            state.PauseTiming();
            for (; done > 0; --done) rig.link.QueueCommand(CommandCode::Program, kChunk, 36);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(CompleteHead)->Arg(10)->Arg(1000)->Arg(5000)->ArgName("queued");

// Appends to a queue of n to n + kBatch commands, trimming it untimed.
void QueueCommand(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    Rig rig(n);
    std::size_t done = 0;
    for (auto _ : state) {
        rig.link.QueueCommand(CommandCode::Program, kChunk, 36);
        if (++done == kBatch) {
            state.PauseTiming();
            for (; done > 0; --done) rig.link.CompleteHead();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(QueueCommand)->Arg(10)->Arg(1000)->Arg(5000)->ArgName("queued");

void SendHead(benchmark::State& state) {
    Rig rig(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) rig.link.SendHead();
    state.SetBytesProcessed(static_cast<std::int64_t>(rig.port.bytes));
}
BENCHMARK(SendHead)->Arg(10)->Arg(1000)->Arg(5000)->ArgName("queued");

}  // namespace
}  // namespace brimsel::bench
