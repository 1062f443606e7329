// Queueing a whole 65535-byte main program image (4097 commands) as the write command
// does, while the operator waits: it must not stall the window.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "fake_dialogs.h"
#include "fakes.h"
#include "firmware/firmware_writer.h"
#include "actions/technician_actions.h"

namespace brimsel::bench {
namespace {

using namespace brimsel::testing;

void QueueFirmwareImage(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() / "brimsel-bench-queue.fwb";
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 65535; ++i) out.put(static_cast<char>(i * 7));
    }
    FakePort port;
    FakeWatchdog watchdog;
    FakeDisplay display;
    FakeDialogs dialogs;
    DeviceLink link(port, watchdog, display, [] { return std::string("x"); });
    FirmwareWriter writer(link, display, [] {});
    for (auto _ : state) {
        WriteImageFile(dialogs, writer, path.string());
        state.PauseTiming();
        if (link.Queue().size() != 4096) state.SkipWithError("wrong queue length");
        link.AbortQueue();
        state.ResumeTiming();
    }
    std::filesystem::remove(path);
}
BENCHMARK(QueueFirmwareImage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brimsel::bench
