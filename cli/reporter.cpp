/*
 * Reports the devices of a run while they work and when they end. Events are built as JsonRecords
 * that share one opening, and go to standard output only when events are on; text for people goes
 * to standard error. Finished sends the event first, then writes the summary or error between an
 * Erase and a Draw, which keeps the bars below it. SetJobs must come before the bars and ticks,
 * because the lists of phases and last byte counts follow the order of the jobs.
 */
#include "reporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#ifndef _WIN32
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "checked_output.h"
#include "columns.h"
#include "format.h"
#include "result_printers.h"
#include "link/outcome.h"
#include "platform/ports/slow_line_cause.h"

namespace brimsel::cli {
namespace {

std::string Seconds(double s) { return s < 10 ? Format("%.2f s", s) : Format("%.1f s", s); }

std::string Duration(double s) {
    // Rounding up keeps a transfer that is still running from showing "0 s"; longer times drop the
    // fraction, so 61.9 is "1:01".
    if (s < 60) return Format("%.0f s", std::ceil(s));
    return Format("%d:%02d", static_cast<int>(s) / 60, static_cast<int>(s) % 60);
}

// The one note of a run whose line held the device's bytes back, with what does it and
// the fix, by the kind of port.
std::string SlowAdapterNote(const std::string& port, std::chrono::milliseconds delay,
                            std::optional<std::chrono::microseconds> roundTrip) {
    // The cause decides the advice: a USB adapter has a latency timer to set, a network port may
    // owe the delay to distance or to its server, and anything else gets the plain sentence at the
    // end.
    const SlowLineCause cause = CauseOfSlowLine(port, roundTrip);
    const std::string ms = std::to_string(delay.count()) + " ms";
    switch (cause.kind) {
        case SlowLineCause::Kind::UsbAdapter: {
#ifdef _WIN32
            const std::string fix = "in Device Manager, the port's Properties > Port Settings > Advanced > "
                                    "Latency Timer (msec)";
#else
            // When the latency file is known the note gives a command ready to run; otherwise it
            // names the general ways to change the setting.
            const std::string fix = cause.latencyFile.empty()
                                        ? std::string("with a udev rule or the adapter driver's setting")
                                        : "as root, echo 1 > " + cause.latencyFile;
#endif
            return "brimsel-cli: " + port + ": the serial adapter holds every exchange back by about " + ms +
                   ", so writes are slow; set its latency timer to 1 ms: " + fix + "\n";
        }
        case SlowLineCause::Kind::NetworkPort:
            // Advice on server settings would not help where the network itself is the delay, so
            // this case returns before it.
            if (cause.NetworkIsTheDelay(delay)) {
                // Rounds to the nearest millisecond, so 1600 microseconds is reported as 2 ms.
                const auto roundTrip = std::chrono::round<std::chrono::milliseconds>(*cause.roundTrip);
                return "brimsel-cli: " + port + ": the line holds every exchange back by about " + ms +
                       ", so writes are slow; the network's round trip to the server is about " +
                       std::to_string(roundTrip.count()) + " ms of it, which no server setting removes\n";
            }
            return "brimsel-cli: " + port + ": the line holds every exchange back by about " + ms +
                   ", so writes are slow; the device server buffers the bytes: for ser2net, set `chardelay: false` "
                   "and give the port a tcp(nodelay) accepter, and set the server's USB adapter's latency timer to "
                   "1 ms\n";
        case SlowLineCause::Kind::OtherPort: break;
    }
    return "brimsel-cli: " + port + ": the line holds every exchange back by about " + ms +
           " beyond its bytes' own time, so writes are slow\n";
}

// A `put` that stopped names every file by what became of it, a line for each fate.
std::string UploadSummary(const std::string& port, const std::vector<UploadState>& uploads) {
    // The files are listed by fate only when there are at least two; for one, the line above the
    // summary stands alone.
    if (uploads.size() < 2) return {};
    static const std::pair<const char*, const char*> kOrder[] = {
        {"stored", "stored whole"},
        {"cut", "cut"},
        {"not stored", "not stored"},
        {"listing differs", "not as the listing must show it"},
        {"unchecked", "written, not confirmed"},
        {"refused", "refused"},
        {"not started", "never started"},
    };
    std::string text;
    // Walks the fates in a fixed order and gathers the files of each, so a fate with no files
    // prints no line, and a state missing from kOrder prints nothing.
    for (const auto& [state, label] : kOrder) {
        std::string names;
        for (const UploadState& u : uploads) {
            if (u.state != state) continue;
            if (!names.empty()) names += ", ";
            names += u.file + (u.detail.empty() ? "" : " (" + u.detail + ")");
        }
        // A line reads like "COM3: stored whole: a, b", with a file's detail in brackets after its
        // name.
        if (!names.empty()) text += port + ": " + label + ": " + names + "\n";
    }
    return text;
}

// What a cut write left on the device, by the core's count.
JsonRecord CutJson(const CutWrite& cut) {
    JsonRecord json;
    // The "what" member tells a reader which others to expect: an upload is described by its file
    // and has both bytes done and bytes sent, an image by its stage and address.
    if (cut.what == CutWrite::What::Upload) {
        json.String("what", "upload")
            .String("file", cut.name)
            .Number("number", cut.number)
            .Value("created", cut.created)
            .Number("bytes_done", static_cast<std::int64_t>(cut.bytesDone))
            .Number("bytes_sent", static_cast<std::int64_t>(cut.bytesSent))
            .Number("bytes_total", static_cast<std::int64_t>(cut.bytesTotal));
    } else {
        json.String("what", "image")
            .String("stage", cut.stage == CutWrite::Stage::Programming ? "programming" : "verifying")
            .Number("address", cut.address)
            .Number("bytes_done", static_cast<std::int64_t>(cut.bytesDone))
            .Number("bytes_total", static_cast<std::int64_t>(cut.bytesTotal));
    }
    return json;
}

std::vector<JsonRecord> UploadsJson(const std::vector<UploadState>& uploads) {
    std::vector<JsonRecord> files;
    for (const UploadState& u : uploads) files.push_back(JsonRecord().String("file", u.file).String("state", u.state));
    return files;
}

// Flushes at once, so that bars and messages appear when they are written and not when a buffer
// fills.
void Write(std::FILE* f, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fflush(f);
}

}  // namespace

std::string FormatRate(double bytesPerSecond) {
    // Steps by thousands, not by 1024: 2500000 gives "2.50 MB/s".
    if (bytesPerSecond >= 1e6) return Format("%.2f MB/s", bytesPerSecond / 1e6);
    if (bytesPerSecond >= 1e3) return Format("%.1f kB/s", bytesPerSecond / 1e3);
    return Format("%.0f B/s", bytesPerSecond);
}

// Start, 8 data, parity and stop make 11 bits a byte, so 9600 baud carries about 873 bytes a
// second at best.
double LineLimit(std::int32_t baud) { return baud / 11.0; }

Reporter::Reporter(Mode mode, Clock::time_point startedAt) : mode_(mode), startedAt_(startedAt) {
#ifndef _WIN32
    winsize size{};
    // Asked once, at the start. Unless a terminal reports more than 20 columns, width_ keeps its
    // default.
    if (mode_.terminal && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20) width_ = size.ws_col;
#endif
}

Reporter::~Reporter() = default;

double Reporter::Now() const { return std::chrono::duration<double>(Clock::now() - startedAt_).count(); }

void Reporter::SetJobs(std::vector<DeviceJob*> jobs) {
    // Holds the pointers only; the jobs belong to the caller and must stay alive while the
    // reporter uses them.
    jobs_ = std::move(jobs);
    phases_.assign(jobs_.size(), "starting");
    // No real byte count equals this value, so Tick sees a change the first time even when nothing
    // has been sent yet.
    lastEventBytes_.assign(jobs_.size(), ~std::uint64_t{0});
    for (const DeviceJob* job : jobs_) portWidth_ = std::max(portWidth_, Columns(job->Port()));
}

// The opening that all events share: name, seconds since the start, and port. Callers chain their
// own members onto the returned record.
JsonRecord Reporter::EventOf(const char* name, const DeviceJob& job) const {
    return JsonRecord().String("event", name).Fixed("time", Now(), 3).String("port", job.Port());
}

void Reporter::Event(const JsonRecord& event) {
    if (!mode_.events) return;
    StandardOutput().Write(event.Text() + "\n", true);
}

void Reporter::Started(const DeviceJob& job) {
    const JobProgress p = job.Progress();
    Event(EventOf("start", job).Number("total", static_cast<std::int64_t>(p.total)));
}

void Reporter::Step(const DeviceJob& job, const std::string& text) {
    const auto at = std::find(jobs_.begin(), jobs_.end(), &job);
    // Stored in every mode; a job that is not in the list is skipped here but can still get its
    // line below.
    if (at != jobs_.end()) phases_[static_cast<std::size_t>(at - jobs_.begin())] = text;
    // On a terminal the next tick shows the step in the device's line.
    if (mode_.quiet || mode_.terminal) return;
    Write(stderr, job.Port() + ": " + text + "\n");
}

void Reporter::Note(const std::string& text) {
    // Taking the bars away first lets the note scroll up with the other text, and Draw then puts
    // them back under it.
    Erase();
    Write(stderr, text + "\n");
    Draw();
}

void Reporter::Finished(const DeviceJob& job) {
    const JobResult& r = job.Result();
    // Guards the division: with 0 seconds the rate is reported as 0.
    const double rate = r.seconds > 0 ? static_cast<double>(r.bytes) / r.seconds : 0;
    if (r.exit == kExitOk) {
        JsonRecord done = EventOf("done", job)
                              .Number("exit", 0)
                              .String("outcome", r.name)
                              .Number("bytes", static_cast<std::int64_t>(r.bytes))
                              .Fixed("seconds", r.seconds, 3)
                              .Fixed("rate", rate, 0);
        // Present only when a delay was measured, so a reader must treat the member as optional;
        // "renumbered" below works the same way.
        if (r.adapterDelay) done.Number("adapter_delay_ms", static_cast<std::int64_t>(r.adapterDelay->count()));
        if (r.renumbered) done.Value("renumbered", true);
        // What the command was asked to print decides the rest of the event, so the result is
        // added last.
        AddResult(done, mode_.prints, job);
        Event(done);
    } else {
        JsonRecord failed = EventOf("failed", job).Number("exit", r.exit).String("outcome", r.name);
        if (r.refusal) failed.String("refusal", RefusalName(*r.refusal));
        // "reason" always appears, taking the outcome's words when the error text is empty; the
        // refusal above and the files and cut below appear only when they apply.
        failed.String("reason", r.error.empty() ? r.outcome : r.error)
            .Number("bytes", static_cast<std::int64_t>(r.bytes))
            .Fixed("seconds", r.seconds, 3);
        if (!r.uploads.empty()) failed.Array("files", UploadsJson(r.uploads));
        if (r.cut.Cut()) failed.Object("cut", CutJson(r.cut));
        if (r.adapterDelay) failed.Number("adapter_delay_ms", static_cast<std::int64_t>(r.adapterDelay->count()));
        Event(failed);
    }

    // Errors and interruptions are written even when quiet. A success is silent then, and text
    // stays empty.
    std::string text;
    if (r.exit == kExitInterrupted) {
        text = job.Port() + ": " + r.outcome + "\n" + UploadSummary(job.Port(), r.uploads);
    } else if (r.exit != kExitOk) {
        // Errors are shown even with --quiet: one line naming the port, then the files of a
        // `put` by what became of them.
        text = "brimsel-cli: " + job.Port() + ": " + r.error + "\n" + UploadSummary(job.Port(), r.uploads);
    } else if (!mode_.quiet) {
        const DirectoryListing& listing = job.Listing();
        const std::string free = HeldText(mode_.prints, listing);
        // With a total the summary compares the speed with the line's limit: 436 bytes a second at
        // 9600 baud prints "0.50 of the line's 873 B/s". Without one it gives the job's own
        // summary, or just what the device holds.
        if (job.Progress().total != 0) {
            const double limit = LineLimit(BaudRate(job.Profile()));
            text = job.Port() + Format(": %llu bytes in ", static_cast<unsigned long long>(r.bytes)) + Seconds(r.seconds) +
                   ", " + FormatRate(rate) + Format(", %.2f of the line's ", rate / limit) + FormatRate(limit) +
                   Format(" at %d baud", BaudRate(job.Profile())) + "\n";
        } else if (!r.summary.empty()) {
            text = job.Port() + ": " + r.summary + "; " + free + "\n";
        } else {
            text = job.Port() + ": " + free + " (" + Seconds(r.seconds) + ")\n";
        }
    }
    // Appended whatever the exit was, since a failed job can have renumbered the files too.
    if (r.renumbered && !mode_.quiet)
        text += job.Port() + ": the device renumbered its files: `ls` shows their numbers now\n";
    // One note serves the whole run, even if several devices are slow. The flag is set only when
    // the note is really written.
    if (r.adapterDelay && !adapterNoted_ && !mode_.quiet) {
        adapterNoted_ = true;
        text += SlowAdapterNote(job.Port(), *r.adapterDelay, job.RoundTrip());
    }
    // The order matters: bars off, text out, bars back. After the last device Draw does nothing,
    // so no bar is left under the summaries.
    Erase();
    if (!text.empty()) Write(stderr, text);
    Draw();
}

std::string Reporter::BarLine(const DeviceJob& job) const {
    // Finds the job's place for phases_, so it must be one of those given to SetJobs.
    const std::size_t i = static_cast<std::size_t>(std::find(jobs_.begin(), jobs_.end(), &job) - jobs_.begin());
    const std::string port = Pad(job.Port(), portWidth_);
    // A finished device keeps its row while others run, so the block's height does not change.
    if (job.Finished()) return port + "  " + (job.Result().exit == kExitOk ? "done" : job.Result().outcome);
    const JobProgress p = job.Progress();
    // Without a total there is no fraction to show, and the row carries the latest step instead.
    if (p.total == 0) return port + "  " + phases_[i];
    // Capped at 1 so that filled stays within barWidth; the difference below is turned into an
    // unsigned size and must not be negative.
    const double fraction = std::min(1.0, static_cast<double>(p.done) / static_cast<double>(p.total));
    std::string tail = Format(" %3.0f%%  %llu/%llu B", fraction * 100, static_cast<unsigned long long>(p.done),
                              static_cast<unsigned long long>(p.total));
    if (p.bytesPerSecond && p.secondsLeft) {
        tail += "  " + FormatRate(*p.bytesPerSecond);
        tail += "  " + Duration(*p.secondsLeft) + " left";
    }
    const std::string head = port + "  " + Pad(p.phase, 11) + " ";
    // Takes the brackets and one spare column off the width: with 80 columns, a head of 18 and a
    // tail of 30, room is 29 and a fraction of 0.5 fills 14 cells.
    const int room = width_ - 1 - static_cast<int>(Columns(head) + 2 + Columns(tail));
    // At least 10 cells even where there is no room for them, because Draw trims a line that is
    // too long.
    const int barWidth = std::clamp(room, 10, 40);
    const int filled = static_cast<int>(fraction * barWidth);
    return head + "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(barWidth - filled), '.') + "]" + tail;
}

void Reporter::Erase() {
    // With nothing drawn there is nothing to remove, and climbing would clear the user's earlier
    // text.
    if (!mode_.terminal || mode_.quiet || drawn_ == 0) return;
    Write(stderr, Format("\x1b[%zuA\r\x1b[J", drawn_));
    // Resetting the count makes the next Draw begin at the cursor, below whatever is written in
    // between.
    drawn_ = 0;
}

void Reporter::Draw() {
    if (!mode_.terminal || mode_.quiet || jobs_.empty()) return;
    // Once every device has finished, the summary lines say it all.
    if (std::all_of(jobs_.begin(), jobs_.end(), [](const DeviceJob* job) { return job->Finished(); })) return;
    std::string text;
    // Every row ends with a newline, which leaves the cursor one line below the block; climbing
    // drawn_ lines returns to its top.
    if (drawn_ != 0) text += Format("\x1b[%zuA", drawn_);
    for (const DeviceJob* job : jobs_) {
        std::string line = BarLine(*job);
        // Never wider than the terminal, or the redraw would climb too few lines.
        while (Columns(line) > static_cast<std::size_t>(width_ - 1)) line.pop_back();
        while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0xC0) line.pop_back();
        // Clearing the row first removes the end of a longer line drawn there before.
        text += "\r\x1b[K" + line + "\n";
    }
    // One row per job, finished or not; the next redraw or Erase relies on this count.
    drawn_ = jobs_.size();
    Write(stderr, text);
}

void Reporter::Tick() {
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
        const DeviceJob& job = *jobs_[i];
        if (job.Finished()) continue;
        const JobProgress p = job.Progress();
        // Skips devices that have no total yet or have not moved since their last event, so events
        // follow progress and not the clock.
        if (p.total == 0 || p.done == lastEventBytes_[i]) continue;
        lastEventBytes_[i] = p.done;
        const double rate = p.bytesPerSecond.value_or(0);
        // A negative value means the time left is unknown; an unknown rate is sent as 0.
        const double left = p.secondsLeft.value_or(-1);
        Event(EventOf("progress", job)
                  .Number("bytes", static_cast<std::int64_t>(p.done))
                  .Number("total", static_cast<std::int64_t>(p.total))
                  .Fixed("rate", rate, 0)
                  .Fixed("seconds_left", left, 1)
                  .String("phase", p.phase));
    }
    Draw();
}

void Reporter::Table() {
    if (jobs_.size() < 2 || mode_.quiet) return;
    // Clears bars that may still stand, so the table does not follow a stale block.
    Erase();
    // The column starts at the width of its heading, "OUTCOME", and grows to the longest outcome.
    std::size_t outcomeWidth = 7;
    for (const DeviceJob* job : jobs_) outcomeWidth = std::max(outcomeWidth, Columns(job->Result().outcome));
    std::string text = Pad("PORT", portWidth_) + "  " + Pad("OUTCOME", outcomeWidth) + "  EXIT     BYTES      TIME        RATE\n";
    for (const DeviceJob* job : jobs_) {
        const JobResult& r = job->Result();
        const double rate = r.seconds > 0 ? static_cast<double>(r.bytes) / r.seconds : 0;
        text += Pad(job->Port(), portWidth_) + "  " + Pad(r.outcome, outcomeWidth) +
                Format("  %4d  %8llu  %8s  %10s\n", r.exit, static_cast<unsigned long long>(r.bytes),
                       Seconds(r.seconds).c_str(), FormatRate(rate).c_str());
    }
    Write(stderr, text);
}

}  // namespace brimsel::cli
