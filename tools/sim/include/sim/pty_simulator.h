#pragma once
// The simulated device on a pseudo-terminal. The program opens the slave end as its serial
// port; a thread here drives a SimDevice from the master end: it sends ready frames, repeats
// them when no command comes, feeds received bytes to the device and writes its answers,
// playing the line faults (chunked writes, pacing) on the way out.
//
// The simulator keeps its own slave descriptor open, so the pty lives on while the program
// closes and reopens its port. Frames nobody reads would then pile up in the slave's queue
// and greet the program as a burst of stale ready frames when it reopens; a real line just
// loses them. So before a repeated ready the simulator discards what is still unread, when
// the reader has taken nothing since the previous repeat.
//
// Nothing here sleeps a fixed time for a caller: WaitFor blocks on a condition that the
// thread signals after each step.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sim/adapter_latency.h"
#include "sim/line_pacing.h"
#include "sim/sim_device.h"
#include "sim/sim_options.h"
#include "sim/sim_stats.h"

namespace brimsel::sim {

class PtySimulator {
public:
    // Opens the pty (raw, 8O1, the device's rate) and makes the --link symlink, replacing a
    // symlink already there. Throws std::system_error or std::runtime_error.
    explicit PtySimulator(SimOptions options);
    ~PtySimulator();
    PtySimulator(const PtySimulator&) = delete;
    PtySimulator& operator=(const PtySimulator&) = delete;

    // The path the program opens: the link when one was asked for, else the pts name.
    std::string SlavePath() const;
    std::string PtsName() const { return ptsName_; }

    // Start runs the device thread (once). Stop joins it, closes the pty and removes the
    // link; it is safe to call twice and the destructor calls it.
    void Start();
    void Stop();

    // Snapshots, safe while the thread runs.
    std::vector<SimFile> Files() const;
    std::vector<std::uint8_t> Image() const;
    std::uint16_t FreeSpace() const;
    SimStats Stats() const;
    std::uint64_t CommandsReceived() const;
    bool HungUp() const;

    // Blocks until `predicate` holds (checked under the lock after every step of the
    // thread) or `timeout` passes; returns whether it held.
    bool WaitFor(const std::function<bool(const SimDevice&, const SimStats&)>& predicate,
                 std::chrono::milliseconds timeout) const;
    bool WaitForCommands(std::uint64_t n, std::chrono::milliseconds timeout) const;

    // Runs `action` on the device under the lock, then lets the thread send anything it
    // queued (EEPROM reports go out at once).
    void WithDevice(const std::function<void(SimDevice&)>& action);
    void SendEepromProgramReport(std::uint16_t address);
    void SendEepromVerifyReport(std::uint16_t address, std::uint8_t error);

private:
    void Run();
    void Wake();
    // Writes device output honouring --chunks and --pace; returns when it finished on the line.
    LineClock::time_point Send(const std::vector<std::uint8_t>& bytes);
    bool WriteAll(const std::uint8_t* data, std::size_t n);
    void DropStaleOutput();
    void HangUp();
    void Trace(const std::string& line) const;
    void Notify();
    // The command log and the signal, once the answers of `events` went out at `sent`.
    void AfterCommands(const std::vector<CommandEvent>& events, std::uint64_t commands);

    SimOptions options_;
    TraceSink trace_;
    std::chrono::nanoseconds byteTime_;
    int master_ = -1;
    int slave_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::string ptsName_;
    bool linkMade_ = false;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    SimDevice device_;   // guarded by mutex_
    SimStats stats_;     // guarded by mutex_

    std::thread thread_;
    std::atomic<bool> stopping_{false};
    bool started_ = false;
    bool stopped_ = false;
    std::mt19937_64 chunkRandom_;
    LineClock::time_point txLineFree_{};
    LineClock::time_point rxLineFree_{};
    // Bytes written to the master, discarded unread, and known taken by the reader at the
    // last repeat: the reader is gone when nothing was taken for a whole repeat time.
    std::uint64_t written_ = 0;
    std::uint64_t flushed_ = 0;
    std::uint64_t consumedAtCheck_ = 0;
    std::FILE* commandLog_ = nullptr;
    bool signalSent_ = false;
};

}  // namespace brimsel::sim
