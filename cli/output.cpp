/*
 * Produces what the user and calling programs read: the listing as text or JSON, the progress and
 * results of the devices, and a trace of the frames on the line. A Reporter gets its devices
 * through SetJobs, then turns their steps, ticks and endings into status text on standard error
 * and JSON events on standard output. On a terminal it keeps a block of bars below the other text,
 * and drawn_ holds the height of that block so that new text can replace it. A WireTrace taps the
 * wiring of each attached device and cuts the incoming bytes into frames itself.
 */
#include "output.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifndef _WIN32
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "link/wire_frame.h"
#include "store/cp1251.h"
#include "store/file_store.h"
#include "link/frame_trace.h"

namespace brimsel::cli {
namespace {

// The result is cut at 511 characters, so callers join names, paths and other text of open length
// with + and pass only numbers and short pieces through here.
std::string Format(const char* format, auto... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::string Utf8Name(const std::string& cp1251) {
    return Cp1251ToUtf8(reinterpret_cast<const std::uint8_t*>(cp1251.data()), cp1251.size());
}

// Characters, not bytes, of a UTF-8 text: what a terminal column counts.
std::size_t Columns(const std::string& utf8) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are left out: a Cyrillic letter of two
    // bytes, such as D0 96, counts as one column.
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string Pad(const std::string& utf8, std::size_t width) {
    const std::size_t n = Columns(utf8);
    // A text that is already too wide comes back whole, so a column can be pushed out but nothing
    // is lost.
    return n >= width ? utf8 : utf8 + std::string(width - n, ' ');
}

std::string Seconds(double s) { return s < 10 ? Format("%.2f s", s) : Format("%.1f s", s); }

std::string Duration(double s) {
    // Rounds up, so 0.2 s left shows as "1 s" and not "0 s". From a minute on the fraction is
    // dropped: 125.7 gives "2:05".
    if (s < 60) return Format("%.0f s", std::ceil(s));
    return Format("%d:%02d", static_cast<int>(s) / 60, static_cast<int>(s) % 60);
}

// A `put` that stopped names every file by what became of it, a line for each fate.
std::string UploadSummary(const std::string& port, const std::vector<UploadState>& uploads) {
    // A single file gets no list, only the line the caller writes before it.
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
    // The outer loop runs over the fates, so the lines keep the order of kOrder and the files
    // within a line keep the order of the upload. A state that has no row in kOrder is left out of
    // the summary.
    for (const auto& [state, label] : kOrder) {
        std::string names;
        for (const UploadState& u : uploads) {
            if (u.state != state) continue;
            if (!names.empty()) names += ", ";
            names += u.file + (u.detail.empty() ? "" : " (" + u.detail + ")");
        }
        if (!names.empty()) text += port + ": " + label + ": " + names + "\n";
    }
    return text;
}

std::string UploadsJson(const std::vector<UploadState>& uploads) {
    // The text begins with a comma because it is appended to an object that already has members;
    // with no uploads the "files" key is absent altogether.
    if (uploads.empty()) return {};
    std::string out = ",\"files\":[";
    for (std::size_t i = 0; i < uploads.size(); ++i) {
        if (i != 0) out += ",";
        out += "{\"file\":" + JsonString(uploads[i].file) + ",\"state\":" + JsonString(uploads[i].state) + "}";
    }
    return out + "]";
}

void Write(std::FILE* f, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fflush(f);
}

}  // namespace

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20) out += Format("\\u%04x", u);
            else out += c;
        }
    }
    return out + "\"";
}

std::string PrintableName(const std::string& cp1251) {
    std::string out;
    for (const char c : cp1251) {
        const auto byte = static_cast<std::uint8_t>(c);
        const char32_t u = Cp1251ToUnicode(byte);
        // The test is on the Unicode value, not the byte: code page 1251 keeps printable letters
        // between 0x80 and 0x9F, and a test on the byte would escape those too. The escape still
        // shows the byte as the device stores it.
        if (u < 0x20 || (u >= 0x7F && u < 0xA0)) out += Format("\\x%02x", static_cast<unsigned>(byte));
        else out += Cp1251ToUtf8(&byte, 1);
    }
    return out;
}

std::string PrintableText(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // C1 controls are U+0080 to U+009F: C2 80 to C2 9F.
        const bool c1 = byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0 &&
                        static_cast<unsigned char>(utf8[i + 1]) >= 0x80;
        if (byte < 0x20 || byte == 0x7F) {
            out += Format("\\x%02x", static_cast<unsigned>(byte));
        } else if (c1) {
            // Moving i here consumes both bytes of the pair, so C2 9B comes out as the single
            // escape \x9b. Without it the second byte would be copied next, as a stray
            // continuation byte.
            out += Format("\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(utf8[++i])));
        } else {
            out += utf8[i];
        }
    }
    return out;
}

// Units are decimal: 1500 bytes a second is "1.5 kB/s".
std::string FormatRate(double bytesPerSecond) {
    if (bytesPerSecond >= 1e6) return Format("%.2f MB/s", bytesPerSecond / 1e6);
    if (bytesPerSecond >= 1e3) return Format("%.1f kB/s", bytesPerSecond / 1e3);
    return Format("%.0f B/s", bytesPerSecond);
}

// At 115200 baud this gives about 10473 bytes a second.
double LineLimit(std::int32_t baud) { return baud / 11.0; }

std::string ListingText(const DirectoryListing& listing) {
    std::string out;
    std::size_t typeWidth = 0;
    // A first pass finds the widest type text, so that the names in the rows below start in one
    // column.
    for (const DirectoryEntry& e : listing.entries) typeWidth = std::max(typeWidth, Columns(FileTypeName(e.type)));
    for (const DirectoryEntry& e : listing.entries) {
        // Entries are indexed from 0 but shown from 1, here and in the JSON.
        out += Format("%3d  %6u  ", e.index + 1, static_cast<unsigned>(e.size)) + Pad(FileTypeName(e.type), typeWidth) +
               "  " + PrintableName(e.name) + "\n";
    }
    // Free memory that the listing does not hold is printed as 0.
    out += Format("%zu files, %u bytes free\n", listing.entries.size(),
                  static_cast<unsigned>(listing.freeMemory.value_or(0)));
    return out;
}

std::string ListingJson(const std::string& port, const DirectoryListing& listing) {
    std::string out = "{\"port\":" + JsonString(port) + ",\"files\":[";
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        const DirectoryEntry& e = listing.entries[i];
        if (i != 0) out += ",";
        // The name is converted without \xNN escapes; JsonString alone makes its control
        // characters fit for JSON.
        out += Format("{\"index\":%d,\"name\":", e.index + 1) + JsonString(Utf8Name(e.name)) +
               Format(",\"type\":%u,\"type_text\":", static_cast<unsigned>(e.type)) + JsonString(FileTypeName(e.type)) +
               Format(",\"size\":%u}", static_cast<unsigned>(e.size));
    }
    out += Format("],\"free\":%u}", static_cast<unsigned>(listing.freeMemory.value_or(0)));
    return out;
}

// --- Reporter -------------------------------------------------------------------------

Reporter::Reporter(Mode mode, Clock::time_point startedAt) : mode_(mode), startedAt_(startedAt) {
#ifndef _WIN32
    winsize size{};
    // The width is read once, so later resizing is not followed. The default of 80 stays when
    // standard error is no terminal, when the call fails, or when 20 columns or fewer are
    // reported.
    if (mode_.terminal && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20) width_ = size.ws_col;
#endif
}

Reporter::~Reporter() = default;

double Reporter::Now() const { return std::chrono::duration<double>(Clock::now() - startedAt_).count(); }

// Call this before any bar or tick: phases_ and lastEventBytes_ run parallel to jobs_ and are
// indexed by a job's place in it. The jobs are not owned and must outlive their use here.
void Reporter::SetJobs(std::vector<DeviceJob*> jobs) {
    jobs_ = std::move(jobs);
    phases_.assign(jobs_.size(), "starting");
    // The largest 64-bit value stands for "no event yet", so the first tick with a known total
    // sends an event even at 0 bytes done.
    lastEventBytes_.assign(jobs_.size(), ~std::uint64_t{0});
    for (const DeviceJob* job : jobs_) portWidth_ = std::max(portWidth_, Columns(job->Port()));
}

void Reporter::Event(const std::string& json) {
    if (!mode_.events) return;
    StandardOutput().Write(json + "\n", true);
}

void Reporter::Started(const DeviceJob& job) {
    const JobProgress p = job.Progress();
    Event(Format("{\"event\":\"start\",\"time\":%.3f,\"port\":", Now()) + JsonString(job.Port()) +
          Format(",\"total\":%llu}", static_cast<unsigned long long>(p.total)));
}

void Reporter::Step(const DeviceJob& job, const std::string& text) {
    const auto at = std::find(jobs_.begin(), jobs_.end(), &job);
    // The step is kept whatever the mode, since BarLine shows it until the job has a total to
    // measure against.
    if (at != jobs_.end()) phases_[static_cast<std::size_t>(at - jobs_.begin())] = text;
    // On a terminal the next tick shows the step in the device's line.
    if (mode_.quiet || mode_.terminal) return;
    Write(stderr, job.Port() + ": " + text + "\n");
}

void Reporter::Note(const std::string& text) {
    // The bars are removed first and drawn again below the note; otherwise the next redraw would
    // climb onto the note and overwrite it.
    Erase();
    Write(stderr, text + "\n");
    Draw();
}

void Reporter::Finished(const DeviceJob& job) {
    const JobResult& r = job.Result();
    // A job that took no measurable time gets rate 0 instead of a division by zero.
    const double rate = r.seconds > 0 ? static_cast<double>(r.bytes) / r.seconds : 0;
    if (r.exit == kExitOk) {
        Event(Format("{\"event\":\"done\",\"time\":%.3f,\"port\":", Now()) + JsonString(job.Port()) +
              Format(",\"exit\":0,\"bytes\":%llu,\"seconds\":%.3f,\"rate\":%.0f", static_cast<unsigned long long>(r.bytes),
                     r.seconds, rate) +
              ",\"listing\":" + ListingJson(job.Port(), job.Listing()) + "}");
    } else {
        // The reason is the error text, or the outcome when there is no error text.
        Event(Format("{\"event\":\"failed\",\"time\":%.3f,\"port\":", Now()) + JsonString(job.Port()) +
              Format(",\"exit\":%d,\"reason\":", r.exit) + JsonString(r.error.empty() ? r.outcome : r.error) +
              Format(",\"bytes\":%llu,\"seconds\":%.3f", static_cast<unsigned long long>(r.bytes), r.seconds) +
              UploadsJson(r.uploads) + "}");
    }

    // An interrupted job prints its outcome, a failed one its error, both even with --quiet; a
    // successful one prints a summary only without it.
    std::string text;
    if (r.exit == kExitInterrupted) {
        text = job.Port() + ": " + r.outcome + "\n" + UploadSummary(job.Port(), r.uploads);
    } else if (r.exit != kExitOk) {
        // Errors are shown even with --quiet: one line naming the port, then the files of a
        // `put` by what became of them.
        text = "brimsel-cli: " + job.Port() + ": " + r.error + "\n" + UploadSummary(job.Port(), r.uploads);
    } else if (!mode_.quiet) {
        const DirectoryListing& listing = job.Listing();
        const std::string free = Format("%zu files, %u bytes free", listing.entries.size(),
                                        static_cast<unsigned>(listing.freeMemory.value_or(0)));
        // A total other than 0 means bytes were transferred, so the rate is set against the line's
        // limit: 50000 bytes in 5 s at 115200 baud is 10000 of about 10473 a second, shown as
        // 0.95.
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
    // Erase must come before the text and Draw after it. When this was the last running device,
    // Draw puts nothing back and the summary lines remain alone.
    Erase();
    if (!text.empty()) Write(stderr, text);
    Draw();
}

std::string Reporter::BarLine(const DeviceJob& job) const {
    // The job must be one given to SetJobs, or the index would lie past the end of phases_.
    const std::size_t i = static_cast<std::size_t>(std::find(jobs_.begin(), jobs_.end(), &job) - jobs_.begin());
    const std::string port = Pad(job.Port(), portWidth_);
    if (job.Finished()) return port + "  " + (job.Result().exit == kExitOk ? "done" : job.Result().outcome);
    const JobProgress p = job.Progress();
    if (p.total == 0) return port + "  " + phases_[i];
    // The cap at 1 keeps the filled part from exceeding the bar, which would make the count of
    // dots below negative and, as an unsigned size, huge.
    const double fraction = std::min(1.0, static_cast<double>(p.done) / static_cast<double>(p.total));
    std::string tail = Format(" %3.0f%%  %llu/%llu B", fraction * 100, static_cast<unsigned long long>(p.done),
                              static_cast<unsigned long long>(p.total));
    // Rate and remaining time appear together or not at all.
    if (p.bytesPerSecond && p.secondsLeft) {
        tail += "  " + FormatRate(*p.bytesPerSecond);
        tail += "  " + Duration(*p.secondsLeft) + " left";
    }
    const std::string head = port + "  " + Pad(p.phase, 11) + " ";
    // The bar gets what the rest leaves, less one spare column and two brackets. With width 80, a
    // 4-column port and 5000 of 10000 bytes, head is 18 and tail 19, so room is 40 and 20 cells
    // are filled.
    const int room = width_ - 1 - static_cast<int>(Columns(head) + 2 + Columns(tail));
    // On a narrow terminal room can be below 10 or negative; the bar still gets 10 cells, and Draw
    // cuts the line to fit.
    const int barWidth = std::clamp(room, 10, 40);
    const int filled = static_cast<int>(fraction * barWidth);
    return head + "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(barWidth - filled), '.') + "]" + tail;
}

void Reporter::Erase() {
    if (!mode_.terminal || mode_.quiet || drawn_ == 0) return;
    // Climbs to the first bar and clears from there to the end of the screen.
    Write(stderr, Format("\x1b[%zuA\r\x1b[J", drawn_));
    // With the count at 0 the next Draw starts where the cursor is instead of climbing over text
    // written since.
    drawn_ = 0;
}

void Reporter::Draw() {
    if (!mode_.terminal || mode_.quiet || jobs_.empty()) return;
    // Once every device has finished, the summary lines say it all.
    if (std::all_of(jobs_.begin(), jobs_.end(), [](const DeviceJob* job) { return job->Finished(); })) return;
    std::string text;
    // The cursor rests on the line below the last bar, so going up drawn_ lines lands on the first
    // one.
    if (drawn_ != 0) text += Format("\x1b[%zuA", drawn_);
    for (const DeviceJob* job : jobs_) {
        std::string line = BarLine(*job);
        // Never wider than the terminal, or the redraw would climb too few lines.
        while (Columns(line) > static_cast<std::size_t>(width_ - 1)) line.pop_back();
        while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0xC0) line.pop_back();
        // Each row is cleared before it is written, so a shorter line leaves no remains of a
        // longer one.
        text += "\r\x1b[K" + line + "\n";
    }
    drawn_ = jobs_.size();
    Write(stderr, text);
}

void Reporter::Tick() {
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
        const DeviceJob& job = *jobs_[i];
        if (job.Finished()) continue;
        const JobProgress p = job.Progress();
        // An event goes out only when the byte count has changed since the last one, so a stalled
        // transfer sends none.
        if (p.total == 0 || p.done == lastEventBytes_[i]) continue;
        lastEventBytes_[i] = p.done;
        const double rate = p.bytesPerSecond.value_or(0);
        // -1 tells the reader of the events that the remaining time is not known.
        const double left = p.secondsLeft.value_or(-1);
        Event(Format("{\"event\":\"progress\",\"time\":%.3f,\"port\":", Now()) + JsonString(job.Port()) +
              Format(",\"bytes\":%llu,\"total\":%llu,\"rate\":%.0f,\"seconds_left\":%.1f,\"phase\":",
                     static_cast<unsigned long long>(p.done), static_cast<unsigned long long>(p.total), rate, left) +
              JsonString(p.phase) + "}");
    }
    Draw();
}

void Reporter::Table() {
    if (jobs_.size() < 2 || mode_.quiet) return;
    Erase();
    // 7 is the width of the heading "OUTCOME", the least the column may have.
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

// --- WireTrace ------------------------------------------------------------------------

struct WireTrace::Line {
    // The trace state of one device: bytes can arrive in any pieces, so what is not yet a whole
    // frame waits here between calls.
    WireTrace* trace;
    std::string port;
    std::vector<std::uint8_t> received;  // bytes from the device not yet traced as a frame
    std::size_t skipped = 0;

    void Put(const std::string& text) const {
        const double t = std::chrono::duration<double>(Reporter::Clock::now() - trace->startedAt_).count();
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
        // Only a block that is exactly one frame is traced: the byte at offset 4 is the length,
        // and with the overhead it must equal n. The first test makes sure that byte can be read.
        if (n < kFrameOverhead + 1 || data[4] + kFrameOverhead != n) return;
        Put("<- " + HexBytes(data, n));
        Put("   " + DescribeRequest(data));
    }
    void Received(const std::uint8_t* data, std::size_t n) {
        received.insert(received.end(), data, data + n);
        std::size_t pos = 0;
        while (pos < received.size()) {
            const std::size_t available = received.size() - pos;
            // Compares only the bytes at hand, so the beginning of a sync word at the end of the
            // buffer is kept for the next call instead of being skipped.
            if (std::memcmp(&received[pos], SyncWord, std::min(available, sizeof SyncWord)) != 0) {
                ++pos;
                ++skipped;
                continue;
            }
            // The length is the fifth byte, so nothing can be decided before it has arrived.
            if (available < 5) break;
            const std::size_t length = received[pos + 4];
            if (length == 0) {
                FlushSkipped();
                Put("   sync word with length 0; skipping one byte");
                ++pos;
                continue;
            }
            // The frame is not complete yet: it stays in the buffer, and the next call starts at
            // its sync word again.
            if (available < length + kFrameOverhead) break;
            // Skipped bytes are reported before the frame, so the trace keeps the order of the
            // line.
            FlushSkipped();
            const std::uint8_t* frame = &received[pos];
            Put("-> " + HexBytes(frame, length + kFrameOverhead));
            if (!FrameIsValid(frame)) {
                Put("   bad checksum; skipping one byte");
                // Moves on by one byte and not by the frame's length, because the length may
                // itself be damaged and a good frame may begin inside this one.
                ++pos;
                continue;
            }
            Put("   " + DescribeAnswer(frame));
            pos += length + kFrameOverhead;
        }
        // Removes what was traced or skipped; from pos on is the unfinished frame, if there is
        // one.
        received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(pos));
        FlushSkipped();
    }
};

WireTrace::WireTrace(std::FILE* file, std::string path, Reporter::Clock::time_point startedAt, bool namePorts)
    : file_(file, std::move(path)), startedAt_(startedAt), namePorts_(namePorts) {}

WireTrace::~WireTrace() = default;

void WireTrace::Attach(DeviceJob& job) {
    lines_.push_back(std::make_unique<Line>(Line{this, job.Port(), {}, 0}));
    // The tap keeps this bare pointer. Each Line is allocated on its own, so the address holds
    // when lines_ grows, but the trace must live as long as the tap can be called.
    Line* line = lines_.back().get();
    job.Wiring().SetLineTap([line](DeviceWiring::Direction direction, const std::uint8_t* data, std::size_t n) {
        if (direction == DeviceWiring::Direction::Sent) line->Sent(data, n);
        else line->Received(data, n);
    });
}

}  // namespace brimsel::cli
