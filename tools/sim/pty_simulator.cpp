/*
 * Plays the device on a pseudo-terminal: one thread polls the master end, feeds what arrives to
 * the device model and writes out what the model produces, with ready frames repeated on a timer.
 * The model and the figures are guarded by mutex_, which is not held across a write, so other
 * threads can query or change the device during a slow send. Those threads reach the loop through
 * a pipe that ends its poll, and hear from it through a condition variable. The constructor opens
 * the terminal, so its path is known before Start; Stop ends the run for good.
 */
#include "sim/pty_simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace brimsel::sim {

namespace {

std::system_error SystemError(const std::string& what) {
    return std::system_error(errno, std::generic_category(), what);
}

// termios names each line rate by a constant of its own, which is not the rate itself.
struct TermiosSpeed {
    std::int32_t rate;
    speed_t speed;
};
constexpr TermiosSpeed kTermiosSpeeds[] = {
    {9600, B9600},     {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
    {921600, B921600}, {1000000, B1000000}, {2000000, B2000000},
};

// A rate without a row in the table throws, which makes the constructor fail rather than open a
// line at some other speed.
speed_t SpeedOf(std::int32_t rate) {
    for (const TermiosSpeed& known : kTermiosSpeeds)
        if (known.rate == rate) return known.speed;
    throw std::invalid_argument("no pseudo-terminal speed for " + std::to_string(rate) + " baud");
}

// Raw bytes, 8 data bits, odd parity, one stop bit. A pty ignores the rate and the parity
// (Linux even refuses or drops the parity bits), but a program that reads the settings back
// sees the device's rate. Raw mode is what matters: no echo, no line editing, no CR/LF
// translation on either end.
void SetLine(int fd, speed_t speed) {
    termios mode{};
    if (tcgetattr(fd, &mode) != 0) throw SystemError("tcgetattr");
    cfmakeraw(&mode);
    mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD);
    mode.c_cflag |= CS8 | CLOCAL | CREAD;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    cfsetispeed(&mode, speed);
    cfsetospeed(&mode, speed);
    if (tcsetattr(fd, TCSANOW, &mode) != 0) throw SystemError("tcsetattr");
    // Parity is asked for in a second call whose result is ignored: a refusal here must not undo
    // the raw mode and rate that the first, checked call has already set.
    mode.c_cflag |= PARENB | PARODD;
    tcsetattr(fd, TCSANOW, &mode);
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The device traces under the state lock, the line driver outside it, and callers may act
// on the device from their own threads: one mutex keeps lines whole and the sink unshared.
SimOptions SerialiseTrace(SimOptions options) {
    // The wrapped sink replaces the one in the options, so everything built from them shares it.
    // Copies of the function share one mutex through the shared_ptr. The sink runs with that mutex
    // held and must not trace in turn. With tracing off the options pass through unchanged.
    if (TraceSink sink = ChooseTraceSink(options)) {
        auto lock = std::make_shared<std::mutex>();
        options.traceSink = [sink = std::move(sink), lock](const std::string& line) {
            std::lock_guard guard(*lock);
            sink(line);
        };
    }
    return options;
}

int TimeoutMs(LineClock::time_point deadline) {
    const auto left = deadline - LineClock::now();
    if (left <= LineClock::duration::zero()) return 0;
    // Rounded up, because with 0.3 ms left a timeout of 0 would make poll return at once, again
    // and again, until the deadline passed. Rounding up gives one wait of 1 ms.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace

PtySimulator::PtySimulator(SimOptions options)
    : options_(SerialiseTrace(std::move(options))),
      trace_(ChooseTraceSink(options_)),
      byteTime_(ByteTime(static_cast<std::uint32_t>(BaudRate(options_.device)))),
      device_(options_),
      chunkRandom_(options_.seed ^ 0x9E3779B97F4A7C15ull) {
    // The destructor does not run for a constructor that throws, so the handler below has to
    // release whatever was opened by then.
    try {
        // The simulator keeps the slave end open itself as well: the terminal then outlives
        // programs that open and close it, and the unread bytes can be counted and flushed through
        // slave_.
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw SystemError("openpty");
        ::fcntl(master_, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        char name[128];
        if (ttyname_r(slave_, name, sizeof name) != 0) throw SystemError("ttyname_r");
        ptsName_ = name;
        const speed_t speed = SpeedOf(BaudRate(options_.device));
        SetLine(master_, speed);
        SetLine(slave_, speed);
        // Neither end of this pipe blocks: a caller of Wake cannot get stuck on a full pipe, and
        // the loop that drains it ends once it is empty.
        int wake[2];
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) throw SystemError("pipe2");
        wakeRead_ = wake[0];
        wakeWrite_ = wake[1];
        if (!options_.linkPath.empty()) {
            const std::string& path = options_.linkPath;
            struct stat st{};
            if (::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
                throw std::runtime_error(path + " exists and is not a symbolic link");
            // Made aside and renamed over, so a program polling the path never sees it missing.
            const std::string aside = path + ".new-" + std::to_string(::getpid());
            ::unlink(aside.c_str());
            if (::symlink(ptsName_.c_str(), aside.c_str()) != 0) throw SystemError("symlink " + aside);
            if (::rename(aside.c_str(), path.c_str()) != 0) {
                // The error is built before the unlink, which could overwrite errno.
                const std::system_error error = SystemError("rename to " + path);
                ::unlink(aside.c_str());
                throw error;
            }
            linkMade_ = true;
        }
        if (!options_.commandLog.empty()) {
            // Mode "w" empties a log left by an earlier run; "e" closes it in any program started
            // from this process.
            commandLog_ = std::fopen(options_.commandLog.c_str(), "we");
            if (commandLog_ == nullptr) throw SystemError("open " + options_.commandLog);
        }
    } catch (...) {
        if (commandLog_ != nullptr) std::fclose(commandLog_);
        commandLog_ = nullptr;
        CloseFd(master_);
        CloseFd(slave_);
        CloseFd(wakeRead_);
        CloseFd(wakeWrite_);
        throw;
    }
}

PtySimulator::~PtySimulator() { Stop(); }

std::string PtySimulator::SlavePath() const {
    return options_.linkPath.empty() ? ptsName_ : options_.linkPath;
}

void PtySimulator::Start() {
    if (started_ || stopped_) throw std::logic_error("PtySimulator runs once");
    started_ = true;
    thread_ = std::thread([this] { Run(); });
}

// The order matters: the flag is set before the wake-up, so the thread finds it when poll returns,
// and the descriptors are closed after the join, because the thread uses them until then. A second
// call does nothing. It must not be called from a callback on the line thread, which would have to
// join itself.
void PtySimulator::Stop() {
    if (stopped_) return;
    stopped_ = true;
    stopping_ = true;
    Wake();
    if (thread_.joinable()) thread_.join();
    CloseFd(master_);
    CloseFd(slave_);
    CloseFd(wakeRead_);
    CloseFd(wakeWrite_);
    if (commandLog_ != nullptr) std::fclose(commandLog_);
    commandLog_ = nullptr;
    if (linkMade_) {
        // Only our own link goes; another simulator may have taken the path over since.
        char target[256];
        // readlink adds no terminating zero, so the target is compared by the length it returned.
        const ssize_t n = ::readlink(options_.linkPath.c_str(), target, sizeof target - 1);
        if (n >= 0 && std::string(target, static_cast<std::size_t>(n)) == ptsName_)
            ::unlink(options_.linkPath.c_str());
        linkMade_ = false;
    }
    Notify();
}

// Returns a copy, so the caller holds nothing that the line thread may change once the lock is
// released.
std::vector<SimFile> PtySimulator::Files() const {
    std::lock_guard lock(mutex_);
    return device_.Files();
}

std::vector<std::uint8_t> PtySimulator::Image() const {
    std::lock_guard lock(mutex_);
    return std::vector<std::uint8_t>(device_.Image().begin(), device_.Image().end());
}

std::uint16_t PtySimulator::FreeSpace() const {
    std::lock_guard lock(mutex_);
    return device_.FreeSpace();
}

SimStats PtySimulator::Stats() const {
    std::lock_guard lock(mutex_);
    // The device keeps its own counters; they are joined to the line's figures in this copy, and
    // stats_ itself is left without them.
    SimStats stats = stats_;
    stats.device = device_.Counters();
    return stats;
}

std::uint64_t PtySimulator::CommandsReceived() const {
    std::lock_guard lock(mutex_);
    return device_.Counters().commands;
}

bool PtySimulator::HungUp() const {
    std::lock_guard lock(mutex_);
    return stats_.hungUp;
}

// The predicate is tried at once and again after each Notify, and the result is false if it still
// fails at the timeout. It runs with mutex_ held, so it should look at its two arguments and not
// call the methods here that lock.
bool PtySimulator::WaitFor(const std::function<bool(const SimDevice&, const SimStats&)>& predicate,
                           std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        SimStats stats = stats_;
        stats.device = device_.Counters();
        return predicate(device_, stats);
    });
}

bool PtySimulator::WaitForCommands(std::uint64_t n, std::chrono::milliseconds timeout) const {
    return WaitFor([n](const SimDevice& device, const SimStats&) { return device.Counters().commands >= n; },
                   timeout);
}

// The action runs under the lock and has to be short, since the line thread waits for it. The
// wake-up comes after the lock is released and makes the loop send reports the action has queued.
void PtySimulator::WithDevice(const std::function<void(SimDevice&)>& action) {
    {
        std::lock_guard lock(mutex_);
        action(device_);
    }
    Wake();
}

void PtySimulator::SendEepromProgramReport(std::uint16_t address) {
    WithDevice([address](SimDevice& device) { device.QueueEepromProgramReport(address); });
}

void PtySimulator::SendEepromVerifyReport(std::uint16_t address, std::uint8_t error) {
    WithDevice([address, error](SimDevice& device) { device.QueueEepromVerifyReport(address, error); });
}

void PtySimulator::Wake() {
    if (wakeWrite_ < 0) return;
    const std::uint8_t byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &byte, 1);  // a full pipe wakes anyway
}

// Taking the lock for a moment closes a gap: a waiter that has just found its predicate false
// still holds mutex_ until it sleeps, so the notification cannot fall between its check and its
// sleep and be lost.
void PtySimulator::Notify() {
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

void PtySimulator::Trace(const std::string& line) const {
    if (trace_) trace_(line);
}

// Each pass works out how long poll may sleep, then handles wake-ups, input, bytes the adapter has
// held long enough and a ready frame that is due, in that order. Since input comes first, a
// command answered in this pass moves nextReady on before the timer is checked.
void PtySimulator::Run() {
    const auto interval = std::chrono::duration_cast<LineClock::duration>(options_.readyInterval);
    std::vector<std::uint8_t> out;
    std::vector<CommandEvent> events;
    std::uint8_t buffer[4096];
    bool readyOutstanding = false;  // a ready frame went out and no command has answered it yet
    LineClock::time_point readyDoneAt{};
    LineClock::time_point nextReady = LineClock::now();
    LineClock::time_point masterQuietUntil{};
    bool quietTraced = false;
    std::optional<AdapterLatency> adapter;
    if (options_.latency.count() > 0) adapter.emplace(options_.latency, LineClock::now());
    std::vector<std::uint8_t> handed;

    // Sends what the device put out; a ready among it waits for its command from the moment
    // it finished on the line. Returns that moment.
    const auto sendOut = [&](bool readySent) {
        LineClock::time_point end = LineClock::now();
        if (!out.empty()) end = Send(out);
        out.clear();
        // Only a frame counted as sent starts a turnaround; a device that put out no ready frame
        // leaves the earlier moment standing.
        if (readySent) {
            readyOutstanding = true;
            readyDoneAt = end;
        }
        return end;
    };

    // Bytes as the device takes them in: each at its arrival, the line's and the adapter's
    // time behind it.
    const auto deliver = [&](const std::uint8_t* data, std::size_t n, LineClock::time_point arrival) {
        bool readySent = false;
        bool hangup = false;
        std::uint64_t commands = 0;
        events.clear();
        {
            std::lock_guard lock(mutex_);
            // Receive may put out a ready frame of its own among the answers. Comparing the
            // counter before and after shows it without looking into the bytes.
            const std::uint64_t readyBefore = device_.Counters().readyFrames;
            device_.Receive(data, n, out, &events);
            stats_.bytesReceived += n;
            // One delivery can hold several commands, but a single one answers the ready frame, so
            // one sample is taken and the flag cleared. The sample is held at zero for a command
            // that arrived before the frame had finished on the line.
            if (!events.empty() && readyOutstanding) {
                stats_.turnarounds.push_back(
                    std::max(std::chrono::nanoseconds::zero(),
                             std::chrono::duration_cast<std::chrono::nanoseconds>(arrival - readyDoneAt)));
                readyOutstanding = false;
            }
            readySent = device_.Counters().readyFrames != readyBefore;
            hangup = device_.HangupDue();
            commands = device_.Counters().commands;
            if (!events.empty())
                stats_.processingTime += std::chrono::duration_cast<std::chrono::nanoseconds>(
                    LineClock::now() - arrival);
        }
        if (!events.empty() && options_.beforeAnswers) options_.beforeAnswers(commands);
        // The answers go out first, then the ready interval starts from their end, so the program
        // gets a full interval to send its next command. The signal and the hangup come last
        // because both are meant to strike after the answer.
        const LineClock::time_point end = sendOut(readySent);
        if (!events.empty()) nextReady = end + interval;
        if (!events.empty()) AfterCommands(events, commands);
        if (hangup) HangUp();
    };

    {
        // A hangup may be due before any command has come. HangUp locks mutex_ itself, so this
        // lock has to be released before the call.
        std::unique_lock lock(mutex_);
        if (device_.HangupDue()) {
            lock.unlock();
            HangUp();
        }
    }
    while (!stopping_) {
        // A quiet device has no ready frame worth waking for, so the timeout stays at -1 and poll
        // sleeps until input or a wake-up, unless the adapter or the pause after a hangup sets a
        // time below.
        bool quiet = false;
        {
            std::lock_guard lock(mutex_);
            quiet = device_.Silent() || device_.HangupDue();
        }
        const auto now = LineClock::now();
        int timeout = -1;
        // poll ignores a negative descriptor. After HangUp has set master_ to -1 the thread
        // therefore sleeps on the pipe alone until Stop.
        pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {master_, POLLIN, 0}};
        if (master_ >= 0 && !quiet) timeout = TimeoutMs(nextReady);
        if (const auto due = adapter ? adapter->Due() : std::nullopt) {
            timeout = timeout < 0 ? TimeoutMs(*due) : std::min(timeout, TimeoutMs(*due));
        }
        if (master_ >= 0 && now < masterQuietUntil) {
            // The slave side hung up; look again later instead of spinning on POLLHUP.
            fds[1].fd = -1;
            const int quietLeft = TimeoutMs(masterQuietUntil);
            timeout = timeout < 0 ? quietLeft : std::min(timeout, quietLeft);
        }
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR) break;
        if (stopping_) break;

        if (fds[0].revents & POLLIN) {
            // Several wake-ups may have piled up; one pass serves them all, so the whole pipe is
            // emptied.
            while (::read(wakeRead_, buffer, sizeof buffer) > 0) {
            }
            {
                std::lock_guard lock(mutex_);
                if (master_ >= 0) device_.SendPendingReports(out);
            }
            if (!out.empty()) Send(out);
            out.clear();
        }

        if (master_ >= 0 && fds[1].fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) {
                quietTraced = false;
                auto arrival = LineClock::now();
                // For example, with a byte time of 1 ms, 10 bytes read at 0 ms while the line is
                // busy until 4 ms count as arrived at 14 ms. The device sees them no earlier than
                // that.
                if (options_.pace) {
                    // The bytes take their line time to come in, one after the other.
                    const auto start = std::max(rxLineFree_, arrival);
                    arrival = start + byteTime_ * n;
                    rxLineFree_ = arrival;
                    WaitUntil(arrival);
                }
                // The adapter may keep back some or all of the bytes. They are delivered by a
                // later read or, when their time runs out, by the check further down.
                if (adapter) {
                    handed.clear();
                    adapter->Receive(buffer, static_cast<std::size_t>(n), arrival, handed);
                    if (!handed.empty()) deliver(handed.data(), handed.size(), arrival);
                } else {
                    deliver(buffer, static_cast<std::size_t>(n), arrival);
                }
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                if (!quietTraced) Trace("   the slave side hung up; waiting");
                quietTraced = true;
                masterQuietUntil = LineClock::now() + std::max(interval, LineClock::duration(std::chrono::milliseconds(10)));
            }
        }

        if (adapter && master_ >= 0 && adapter->Due() && LineClock::now() >= *adapter->Due()) {
            handed.clear();
            const auto at = adapter->HandOnDue(LineClock::now(), handed);
            deliver(handed.data(), handed.size(), at);
        }

        if (!stopping_ && master_ >= 0 && LineClock::now() >= nextReady) {
            bool readySent = false;
            // Stale bytes are dropped before the new frame is made, or the flush would take the
            // fresh frame with it.
            DropStaleOutput();
            {
                std::lock_guard lock(mutex_);
                const std::uint64_t readyBefore = device_.Counters().readyFrames;
                device_.ReadyFrame(out);
                readySent = device_.Counters().readyFrames != readyBefore;
            }
            const LineClock::time_point end = sendOut(readySent);
            nextReady = end + interval;
        }
        // State may have changed in any of the steps above, so waiters are told once at the end of
        // the pass.
        Notify();
    }
}

// Must be called without mutex_, which it and WriteAll lock for the counters. It returns the
// moment the last byte was out, by the pacing clock when the line is paced.
LineClock::time_point PtySimulator::Send(const std::vector<std::uint8_t>& bytes) {
    std::size_t pos = 0;
    LineClock::time_point end = LineClock::now();
    while (pos < bytes.size() && master_ >= 0) {
        std::size_t piece = bytes.size() - pos;
        if (options_.chunks) piece = std::min<std::size_t>(piece, 1 + chunkRandom_() % 8);
        if (options_.pace) {
            // Output queues behind what is still on the line: a piece starts when the previous one
            // has finished, or now if the line has been idle since.
            const auto start = std::max(txLineFree_, LineClock::now());
            end = WritePaced(bytes.data() + pos, piece, start, byteTime_,
                             [this](const std::uint8_t* data, std::size_t n) { return WriteAll(data, n); });
            txLineFree_ = end;
        } else {
            if (!WriteAll(bytes.data() + pos, piece)) break;
            end = LineClock::now();
        }
        pos += piece;
    }
    std::lock_guard lock(mutex_);
    stats_.bytesSent += pos;
    return end;
}

bool PtySimulator::WriteAll(const std::uint8_t* data, std::size_t n) {
    // Give up on a line nobody drains for this long; a real line would have lost the bytes.
    const auto deadline = LineClock::now() + std::chrono::seconds(2);
    while (n > 0) {
        const ssize_t written = ::write(master_, data, n);
        if (written > 0) {
            // Written by the line thread, and read by DropStaleOutput to work out how much the
            // program has consumed.
            written_ += static_cast<std::uint64_t>(written);
            data += written;
            n -= static_cast<std::size_t>(written);
            std::lock_guard lock(mutex_);
            ++stats_.writeCalls;
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno != EAGAIN) return false;
        // The pipe is watched too, so that Stop can end the wait for room instead of sitting out
        // the two seconds.
        pollfd fds[2] = {{master_, POLLOUT, 0}, {wakeRead_, POLLIN, 0}};
        if (stopping_ || LineClock::now() >= deadline) return false;
        ::poll(fds, 2, TimeoutMs(deadline));
    }
    return true;
}

void PtySimulator::DropStaleOutput() {
    // Only when the reader took nothing at all for a whole repeat time: a program that is
    // merely slow keeps its bytes, as a real port's driver would keep them.
    int pending = 0;
    if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &pending) != 0) return;
    const std::uint64_t unread = static_cast<std::uint64_t>(std::max(pending, 0));
    const std::uint64_t gone = written_ - flushed_;
    // With 100 bytes written, none flushed and 30 unread, the reader has consumed 70. If it was 70
    // at the last check too, the 30 are flushed and flushed_ becomes 30; the next check finds 100
    // - 30 - 0, again 70, so a flush does not pass for reading. The comparison keeps the unsigned
    // difference from wrapping.
    const std::uint64_t consumed = gone > unread ? gone - unread : 0;
    const bool idle = consumed == consumedAtCheck_;
    consumedAtCheck_ = consumed;
    if (unread == 0 || !idle) return;
    ::tcflush(slave_, TCIFLUSH);
    flushed_ += unread;
    Trace("   nobody read the last " + std::to_string(unread) + " bytes; the line lost them");
    std::lock_guard lock(mutex_);
    stats_.staleBytesDropped += unread;
}

void PtySimulator::AfterCommands(const std::vector<CommandEvent>& events, std::uint64_t commands) {
    if (commandLog_ != nullptr) {
        // Wall-clock time, so a driver can set it against the moments it measures itself.
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        // The count already includes this batch: with 12 commands and 3 events, n starts at 9 and
        // the lines are numbered 10, 11 and 12. A command that got no answer has "-" in place of
        // the time.
        std::uint64_t n = commands - events.size();
        for (const CommandEvent& event : events) {
            ++n;
            if (event.answered)
                std::fprintf(commandLog_, "%llu %u %u %lld.%06ld\n", static_cast<unsigned long long>(n), event.code,
                             event.arg, static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
            else
                std::fprintf(commandLog_, "%llu %u %u -\n", static_cast<unsigned long long>(n), event.code, event.arg);
        }
        // Flushed after each batch, so a driver can follow the log while the simulator runs.
        std::fflush(commandLog_);
    }
    // Compared with "less than" because one read can carry the count past N: with N = 5, a batch
    // may take it from 4 to 6. signalSent_ then keeps later batches from signalling again.
    if (signalSent_ || !options_.signalAfter || commands < *options_.signalAfter) return;
    signalSent_ = true;
    long pid = 0;
    if (std::FILE* file = std::fopen(options_.signalPidFile.c_str(), "re")) {
        if (std::fscanf(file, "%ld", &pid) != 1) pid = 0;
        std::fclose(file);
    }
    // Zero and negative ids must not reach kill, which would take them for process groups rather
    // than one process.
    if (pid <= 0) {
        Trace("   no process id in " + options_.signalPidFile + "; no signal sent");
        return;
    }
    const int result = ::kill(static_cast<pid_t>(pid), options_.signal);
    Trace("   signal " + std::to_string(options_.signal) + " sent to " + std::to_string(pid) +
          (result == 0 ? std::string() : ": " + std::string(std::strerror(errno))));
}

void PtySimulator::HangUp() {
    // Whatever the program has not read yet dies with the pty, so the last answer is given
    // a moment to be read first. Bytes written to the master reach the slave's queue a
    // little later (the kernel moves them in a worker), hence the wait for them to show up
    // before waiting for them to be gone.
    const auto settle = LineClock::now() + std::chrono::milliseconds(50);
    const auto deadline = LineClock::now() + std::max<LineClock::duration>(options_.readyInterval * 5,
                                                                          std::chrono::milliseconds(500));
    bool seen = false;
    int pending = 0;
    while (!stopping_ && slave_ >= 0 && ::ioctl(slave_, FIONREAD, &pending) == 0) {
        const auto now = LineClock::now();
        // An empty queue means "read" only once bytes have been seen in it; before that it may
        // mean "not there yet", which is believed after 50 ms. The deadline limits the wait for a
        // program that never reads: 500 ms at an interval of 100 ms, 1 s at 200 ms.
        seen = seen || pending > 0;
        if ((pending == 0 && (seen || now >= settle)) || now >= deadline) break;
        ::poll(nullptr, 0, 1);
    }
    // Runs on the line thread, which uses these descriptors, so none is closed in the middle of a
    // read or write. The -1 left behind makes the rest of the loop skip the line.
    CloseFd(master_);
    CloseFd(slave_);
    Trace("   line hung up");
    {
        std::lock_guard lock(mutex_);
        stats_.hungUp = true;
    }
    Notify();
}

}  // namespace brimsel::sim
