/*
 * Plays the device's side of the frame protocol purely in memory: bytes from the program go in,
 * and the bytes the device would send are appended to an output vector. Receive cuts the stream
 * into frames, HandleFrame numbers each command and applies the chosen faults to its answer,
 * Execute does the work on the file store and the image, and Emit builds what is sent. A ready
 * frame normally follows each answer. Once silent_ or hangupDue_ is set, input is only counted and
 * ready frames stop. The random faults share one seeded generator, so the order of draws matters.
 */
#include "sim/sim_device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "link/wire_frame.h"
#include "link/frame_trace.h"

namespace brimsel::sim {

namespace {

// Low byte first: the bytes 34 12 (hex) read as 0x1234. Lo and Hi split a value the same way and
// drop what lies above 16 bits.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint8_t Lo(unsigned v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint8_t Hi(unsigned v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); }

// A new command has to be added both here and in Execute, or HandleFrame skips it as unknown.
bool IsCommand(CommandCode code) {
    switch (code) {
    case CommandCode::Program:
    case CommandCode::Verify:
    case CommandCode::Directory:
    case CommandCode::DirectoryEntry:
    case CommandCode::FreeSpace:
    case CommandCode::ClearAll:
    case CommandCode::DeleteFile:
    case CommandCode::CreateFile:
    case CommandCode::WriteFileData: return true;
    default: return false;
    }
}

// Text beyond 159 characters is cut off, not overrun. The arguments go straight to snprintf, so
// they must match the format and be plain C types.
std::string Format(const char* format, auto... args) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

}  // namespace

// The initialisers read options_, not the parameter, which has been moved from by then; options_
// and trace_ must therefore be declared ahead of the members built from them.
SimDevice::SimDevice(SimOptions options)
    : options_(std::move(options)),
      trace_(ChooseTraceSink(options_)),
      store_(options_.storeDir, trace_),
      random_(options_.seed) {
    // The fill has to come before the load, or it would wipe what the store brought back.
    image_.fill(0xFF);
    store_.LoadImage(image_.data(), image_.size());
    if (options_.samples) store_.ReplaceAll(SampleFiles());
    // Tops the directory up and keeps the files already there, samples included. With 3 files
    // present the first added one is F3.YPL, holding the single byte 3. The capacity is not
    // consulted.
    if (options_.fullDirectory) {
        std::vector<SimFile> files = Files();
        for (std::size_t i = files.size(); i < kMaxFiles; ++i) {
            const std::string name = "F" + std::to_string(i) + ".YPL";
            files.push_back({0x0001, std::vector<std::uint8_t>(name.begin(), name.end()), {static_cast<std::uint8_t>(i)}});
        }
        store_.ReplaceAll(std::move(files));
    }
    // HandleFrame tests these limits only after a command, so a limit of 0 has to take effect
    // here.
    silent_ = options_.silenceAfter && *options_.silenceAfter == 0;
    hangupDue_ = options_.hangupAfter && *options_.hangupAfter == 0;
}

// Data may arrive in pieces of any size; an unfinished frame waits in rx_ for the next call.
// Answers are appended to out, which is not cleared. An event is added for each command that was
// carried out or answered as a repeat.
void SimDevice::Receive(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out,
                        std::vector<CommandEvent>* events) {
    if (silent_ || hangupDue_) {
        counters_.ignoredBytes += n;
        if (n != 0) Trace(Format("   %zu bytes ignored: the device is not listening", n));
        return;
    }
    const std::size_t held = rx_.size();
    rx_.insert(rx_.end(), data, data + n);
    std::size_t pos = 0;
    while (pos < rx_.size()) {
        // Tested again for each step because the frame just handled may have silenced the device;
        // what follows it in the same piece is then ignored.
        if (silent_ || hangupDue_) {
            counters_.ignoredBytes += rx_.size() - pos;
            pos = rx_.size();
            break;
        }
        const std::size_t available = rx_.size() - pos;
        // Near the end of the data only the bytes present are compared, so a sync word cut after
        // two bytes is kept and not skipped as noise.
        const std::size_t syncBytes = std::min<std::size_t>(available, sizeof SyncWord);
        if (std::memcmp(&rx_[pos], SyncWord, syncBytes) != 0) {
            ++pos;
            ++skipRun_;
            continue;
        }
        if (available < 5) break;  // the sync word or the length byte is still on its way
        const std::size_t length = rx_[pos + 4];
        // A length of 0 leaves no room for the command code that HandleFrame reads.
        if (length == 0) {
            FlushSkipped();
            Trace("   sync word with length 0; skipping one byte");
            ++counters_.badChecksums;
            ++pos;
            continue;
        }
        // The length byte counts the code and the payload; the overhead is the rest of the frame.
        if (available < length + kFrameOverhead) break;
        FlushSkipped();
        const std::uint8_t* frame = &rx_[pos];
        if (!FrameIsValid(frame)) {
            ++counters_.badChecksums;
            Trace("<- " + HexBytes(frame, length + kFrameOverhead));
            Trace("   bad checksum; skipping one byte");
            // Only one byte is given up, not the whole supposed frame, since a real sync word may
            // begin inside it.
            ++pos;
            continue;
        }
        // Unknown and malformed frames leave this counter alone, which is how they are kept out of
        // the events.
        const std::uint64_t before = counters_.commands;
        HandleFrame(frame, out);
        pos += length + kFrameOverhead;
        if (events != nullptr && counters_.commands != before) {
            const std::uint8_t* payload = &rx_[pos - length];  // length - 1 bytes after the code
            // The first two payload bytes as one number, a lone byte as itself, or 0 without a
            // payload: deleting file 4 gives 4.
            const std::uint16_t arg = length >= 3 ? U16(payload) : length == 2 ? payload[0] : 0;
            events->push_back({pos - held, out.size(), rx_[pos - length - 1], arg, answeredLast_});
        }
    }
    // Drops what was used up; the start of an unfinished frame stays at the front.
    rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(pos));
    FlushSkipped();
}

void SimDevice::HandleFrame(const std::uint8_t* frame, std::vector<std::uint8_t>& out) {
    const std::size_t frameLength = frame[4] + kFrameOverhead;
    const auto code = static_cast<CommandCode>(frame[5]);
    Trace("<- " + HexBytes(frame, frameLength));
    Trace("   " + DescribeRequest(frame));
    if (!IsCommand(code)) {
        ++counters_.unknownCodes;
        Trace("   not a command; skipped");
        return;
    }
    std::vector<std::uint8_t> answer;
    // Carrying out a delete twice would take a second file, as the next one has moved into the
    // same place. Only a byte-for-byte copy of the command just before counts as a repeat, so any
    // other command in between makes the same delete run again. Both commands answer without a
    // payload, so the empty answer fits the repeat too.
    const bool repeat = !options_.executeRepeats && (code == CommandCode::DeleteFile || code == CommandCode::CreateFile) &&
                        lastCommand_.size() == frameLength &&
                        std::equal(lastCommand_.begin(), lastCommand_.end(), frame);
    if (repeat) {
        ++counters_.repeatsIgnored;
        Trace("   repeat of the last command: answered again, not executed");
    } else if (!Execute(frame, answer)) {
        ++counters_.malformed;
        return;
    }
    // Reached by repeats as well, so they take a command number of their own; malformed frames
    // neither take one nor replace the remembered command.
    lastCommand_.assign(frame, frame + frameLength);
    ++counters_.commands;
    const std::uint64_t n = counters_.commands;
    // Called once the command has taken effect but before its answer is put into out.
    if (options_.commandDone) options_.commandDone(n, static_cast<std::uint8_t>(code), *this);
    const auto at = [n](const std::optional<std::uint64_t>& moment) { return moment && *moment == n; };
    answeredLast_ = false;
    if (at(options_.silentAfterPull)) {
        // Returning here also keeps back the ready frame.
        silent_ = true;
        Trace("   the device falls silent before answering (silent-after-pull fault)");
        return;
    }

    // The serial counts lost answers too: with a value of 3, answers 3, 6 and 9 are lost. It only
    // advances while the option is on.
    const bool droppedEvery = options_.dropEvery != 0 && ++answerSerial_ % options_.dropEvery == 0;
    const bool dropped = droppedEvery || at(options_.loseAnswer);
    if (dropped) {
        ++counters_.droppedAnswers;
        Trace(droppedEvery ? "   answer lost on the line (drop fault)" : "   answer lost on the line (lose-answer fault)");
    } else {
        CommandCode answerCode = code;
        if (options_.shortAnswers && !answer.empty()) {
            answer.pop_back();
            Trace("   answer one byte short (short-answers anomaly)");
        }
        // FreeSpace is answered as Directory and every other command as FreeSpace, so the code
        // never matches the request.
        if (options_.unrelatedAnswers) {
            // A well-formed answer, to the command the program did not send.
            answerCode = code == CommandCode::FreeSpace ? CommandCode::Directory : CommandCode::FreeSpace;
            const std::uint16_t free = FreeSpace();
            answer = answerCode == CommandCode::FreeSpace ? std::vector<std::uint8_t>{Lo(free), Hi(free)}
                                                : std::vector<std::uint8_t>{static_cast<std::uint8_t>(Files().size())};
            Trace("   answered as another command (unrelated-answers anomaly)");
        }
        if (at(options_.noiseBeforeAnswer)) {
            // Never a sync word, so the burst cannot swallow the answer that follows.
            const std::size_t start = out.size();
            for (std::size_t i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(0x80 | (random_() & 0x7F)));
            counters_.noiseBytes += 8;
            Trace("-> noise (noise-before-answer fault): " + HexBytes(out.data() + start, 8));
        }
        if (at(options_.damagedBeforeAnswer)) {
            std::uint8_t damaged[kMaxFrame];
            const std::size_t length = BuildFrame(answerCode, answer.data(), answer.size(), damaged);
            // The last byte is the checksum, and XOR with a nonzero value is certain to change it.
            // This copy bypasses Emit, so the random line faults do not touch it and framesSent
            // does not count it.
            damaged[length - 1] ^= 0x5A;
            out.insert(out.end(), damaged, damaged + length);
            ++counters_.corruptedFrames;
            Trace("-> " + HexBytes(damaged, length));
            Trace("   a copy of the answer with its checksum damaged (damaged-before-answer fault)");
        }
        Emit(answerCode, answer.data(), answer.size(), out);
        ++counters_.answers;
        answeredLast_ = true;
        // counters_.answers leaves out lost answers, unlike the drop serial, and the second copy
        // does not raise it. With a value of 2 and the first answer lost, the answer to command 3
        // is the one doubled.
        if ((options_.repeatEvery != 0 && counters_.answers % options_.repeatEvery == 0) || at(options_.answerTwice)) {
            Trace("   answer sent twice (repeat fault)");
            Emit(code, answer.data(), answer.size(), out);
        }
        // Queued rather than sent, so that the report follows the answer and goes out ahead of the
        // next ready frame. A lost answer queues none.
        if (options_.eepromReports && code == CommandCode::Program) QueueEepromProgramReport(U16(frame + 6));
        if (options_.eepromReports && code == CommandCode::Verify)
            QueueEepromVerifyReport(U16(frame + 6), answer[2]);
    }
    // Checked after the answer is out: with a limit of 3 the third command is still answered, but
    // no ready frame follows.
    if (options_.silenceAfter && counters_.commands >= *options_.silenceAfter) {
        silent_ = true;
        Trace("   the device falls silent");
    }
    if (options_.hangupAfter && counters_.commands >= *options_.hangupAfter) {
        hangupDue_ = true;
        Trace("   the device hangs up");
    }
    // After a lost answer the device only comes back with its next ready when the repeat
    // time runs out; the line driver sends it then.
    if (!dropped) ReadyFrame(out);
}

// Returns false for a payload that cannot be used, which HandleFrame counts as malformed and
// leaves unanswered. A request that is well formed but cannot be met, such as deleting a missing
// file, returns true and is answered.
bool SimDevice::Execute(const std::uint8_t* frame, std::vector<std::uint8_t>& answer) {
    const auto code = static_cast<CommandCode>(frame[5]);
    const std::uint8_t* payload = frame + 6;
    // The length byte includes the code. Receive has turned away 0, which would wrap round here.
    const std::size_t length = frame[4] - 1u;
    const std::size_t count = Files().size();
    switch (code) {
    case CommandCode::Directory:
        entryAsked_.assign(kMaxFiles + 1, false);  // each listing's entries anew
        answer = {static_cast<std::uint8_t>(count)};
        return true;
    case CommandCode::DirectoryEntry: {
        if (length < 1) {
            Trace("   payload too short; skipped");
            return false;
        }
        const std::uint8_t index = payload[0];
        if (index >= count) {
            Trace(Format("   no file %u; answering an empty entry", index));
            // The same seven leading bytes as a real entry, with type, size and name length all 0.
            answer = {index, 0, 0, 0, 0, 0, 0};
            return true;
        }
        std::size_t shown = index;
        // With 5 files, a request for entry 1 shows entry 3.
        if (options_.reverseEntries) shown = count - 1 - index;
        if (options_.repeatEntries) {
            // Makes room for the marks when entries are asked for before any Directory command;
            // marks already made are kept.
            entryAsked_.resize(kMaxFiles + 1, false);
            if (index > 0 && !entryAsked_[index]) {
                // Replaces the reversed choice too. Entry 0 has none before it and is answered
                // properly at once; the others are on the second request.
                shown = index - 1;
                Trace("   the entry before answered again (repeat-entries anomaly)");
            }
            entryAsked_[index] = true;
        }
        const SimFile& file = Files()[shown];
        // Built from the entry shown, not the one asked for, so a swapped entry names itself. With
        // wrongIndexEntries and 3 files, entry 1 calls itself 4.
        const std::uint8_t named = options_.wrongIndexEntries ? static_cast<std::uint8_t>(shown + count)
                                                              : static_cast<std::uint8_t>(shown);
        answer = {named,         0,
                  Lo(file.type), Hi(file.type),
                  Lo(static_cast<unsigned>(file.data.size())), Hi(static_cast<unsigned>(file.data.size())),
                  static_cast<std::uint8_t>(file.name.size())};
        answer.insert(answer.end(), file.name.begin(), file.name.end());
        return true;
    }
    case CommandCode::FreeSpace: {
        const std::uint16_t free = FreeSpace();
        answer = {Lo(free), Hi(free)};
        return true;
    }
    case CommandCode::ClearAll: EraseFiles(); return true;
    case CommandCode::DeleteFile: {
        if (length < 1) {
            Trace("   payload too short; skipped");
            return false;
        }
        const std::size_t index = payload[0];
        if (index >= count) {
            Trace(Format("   no file %zu; nothing deleted", index));
            return true;
        }
        const long last = static_cast<long>(count) - 1;
        if (options_.fillDeletedPlace) {
            // Of 5 files, deleting file 1 puts file 4 in its place. If file 4 was open for data,
            // openFile_ must become 1 or later chunks would go astray. Deletion of the open file
            // is tested first, which also covers deleting the last one.
            store_.RemoveFillingWithLast(index);
            if (openFile_ == static_cast<long>(index)) openFile_ = -1;
            else if (openFile_ == last) openFile_ = static_cast<long>(index);
            if (static_cast<long>(index) != last) Trace(Format("   file %ld moved into place %zu (fill-deleted-place)", last, index));
            return true;
        }
        store_.Remove(index);
        // The files behind the deleted one move down a place, so an open file 3 becomes 2 when
        // file 1 goes. The -1 for no open file is never greater than an index and stays.
        if (openFile_ == static_cast<long>(index)) openFile_ = -1;
        else if (openFile_ > static_cast<long>(index)) --openFile_;
        return true;
    }
    case CommandCode::CreateFile: return CreateFile(payload, length);
    case CommandCode::WriteFileData: return WriteFileData(payload, length);
    case CommandCode::Program:
    case CommandCode::Verify: return ProgramOrVerify(code, payload, length, answer);
    default: return false;
    }
}

// The payload is type (2 bytes), total (2), name length m (1), the name, then data length d (2),
// which makes 7 + m. The data itself comes later through WriteFileData; until then the file holds
// kFreshDataByte.
bool SimDevice::CreateFile(const std::uint8_t* payload, std::size_t length) {
    // The first test must come first, as the second reads payload[4].
    if (length < 5 || length < 7u + payload[4]) {
        Trace("   header too short for its name; skipped");
        return false;
    }
    const std::size_t m = payload[4];
    const std::size_t total = U16(payload + 2);
    const std::size_t d = U16(payload + 5 + m);
    // A name of 5 bytes and 100 bytes of data need a total of 112.
    if (total != 7 + m + d) {
        Trace(Format("   header total %zu is not h + d = %zu; skipped", total, 7 + m + d));
        return false;
    }
    SimFile file{U16(payload), std::vector<std::uint8_t>(payload + 5, payload + 5 + m),
                 std::vector<std::uint8_t>(d, kFreshDataByte)};
    const std::size_t used = store_.Used();
    // The subtraction is unsigned and would wrap to a huge number if the files already took more
    // than the capacity.
    const std::size_t free = options_.capacity > used ? options_.capacity - used : 0;
    // Done before the checks, so after a refused create the chunks meant for it are dropped and do
    // not land in the file created earlier.
    openFile_ = -1;
    if (options_.createStoresNothing) {
        Trace("   create acknowledged, file not made (create-stores-nothing anomaly)");
    } else if (Files().size() >= kMaxFiles) {
        Trace("   directory full; file not created");
    } else if (file.Cost() > free) {
        Trace(Format("   needs %zu bytes, %zu free; file not created", file.Cost(), free));
    } else {
        store_.Append(std::move(file));
        openFile_ = static_cast<long>(Files().size() - 1);
        Trace(Format("   file %ld created", openFile_));
    }
    // A refused create is answered just like a successful one; the program can only tell by
    // looking at the directory.
    return true;
}

// Offsets count from the start of the file's header, not of its data. The file stays open after
// its last byte, until it is deleted, everything is cleared or another create arrives.
bool SimDevice::WriteFileData(const std::uint8_t* payload, std::size_t length) {
    if (length < 3 || payload[2] == 0 || payload[2] > kChunkSize || length < 3u + payload[2]) {
        Trace("   chunk count not 1..32 or beyond the payload; skipped");
        return false;
    }
    const std::size_t offset = U16(payload);
    const std::size_t k = payload[2];
    if (openFile_ < 0) {
        Trace("   no file is open for data; chunk ignored");
        return true;
    }
    const SimFile& file = Files()[static_cast<std::size_t>(openFile_)];
    const std::size_t h = file.HeaderLength();
    // Keeps only the part of the chunk that falls within the data. With a 12-byte header, 32 bytes
    // at offset 0 give begin 12 and end 32: 20 bytes go to the start of the data and the 12 over
    // the header are dropped.
    const std::size_t begin = std::max(offset, h);
    const std::size_t end = std::min(offset + k, h + file.data.size());
    std::size_t written = 0;
    if (begin < end) {
        written = end - begin;
        store_.Write(static_cast<std::size_t>(openFile_), begin - h, payload + 3 + (begin - offset), written);
    }
    if (written != k) Trace(Format("   %zu bytes outside the file's data dropped", k - written));
    return true;
}

bool SimDevice::ProgramOrVerify(CommandCode code, const std::uint8_t* payload, std::size_t length,
                                std::vector<std::uint8_t>& answer) {
    if (length < 3 || payload[2] == 0 || payload[2] > kChunkSize || length < 3u + payload[2]) {
        Trace("   chunk count not 1..32 or beyond the payload; skipped");
        return false;
    }
    const std::size_t address = U16(payload);
    const std::size_t count = payload[2];
    const std::uint8_t* bytes = payload + 3;
    const std::size_t inImage = std::min(count, kImageSize - address);
    if (code == CommandCode::Program) {
        std::memcpy(image_.data() + address, bytes, inImage);
        // Comes after the copy into image_, because the store is handed the whole image along with
        // the changed range.
        store_.WriteImage(address, bytes, inImage, image_.data(), image_.size());
        if (inImage != count) Trace("   bytes past the end of the image dropped");
        answer = {Lo(static_cast<unsigned>(address)), Hi(static_cast<unsigned>(address)), 0};
        return true;
    }
    unsigned errors = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Positions past the image read as 0xFF, the value an unwritten byte has. At most 32 bytes
        // are compared, so the error count fits its answer byte.
        const std::uint8_t held = i < inImage ? image_[address + i] : 0xFF;
        if (held != bytes[i]) ++errors;
    }
    const auto& faults = options_.verifyErrorAddresses;
    // Matches the chunk's start address only; an address in the middle of a chunk injects nothing.
    if (std::find(faults.begin(), faults.end(), address) != faults.end()) {
        // A real count of errors is kept; only 0 is raised to 1.
        errors = std::max(errors, 1u);
        Trace("   verify error injected at this address");
    }
    answer = {Lo(static_cast<unsigned>(address)), Hi(static_cast<unsigned>(address)),
              static_cast<std::uint8_t>(errors)};
    return true;
}

void SimDevice::ReadyFrame(std::vector<std::uint8_t>& out) {
    if (silent_ || hangupDue_) return;
    // Reports waiting from earlier commands go first, including any held over because an answer
    // was lost and its ready frame left out.
    SendPendingReports(out);
    Emit(CommandCode::Ready, nullptr, 0, out);
    ++counters_.readyFrames;
    if (options_.doubleReady) {
        Emit(CommandCode::Ready, nullptr, 0, out);
        ++counters_.readyFrames;
    }
}

void SimDevice::QueueEepromProgramReport(std::uint16_t address) {
    // Byte 0 is the code and the rest the payload; SendPendingReports takes them apart again.
    pendingReports_.push_back({static_cast<std::uint8_t>(CommandCode::EepromProgram), Lo(address), Hi(address)});
}

void SimDevice::QueueEepromVerifyReport(std::uint16_t address, std::uint8_t error) {
    pendingReports_.push_back({static_cast<std::uint8_t>(CommandCode::EepromVerify), Lo(address), Hi(address), error});
}

void SimDevice::SendPendingReports(std::vector<std::uint8_t>& out) {
    if (silent_ || hangupDue_) return;
    for (const auto& report : pendingReports_) {
        Emit(static_cast<CommandCode>(report[0]), report.data() + 1, report.size() - 1, out);
        ++counters_.reports;
    }
    pendingReports_.clear();
}

// Unlike a CreateFile command, it tells the caller of a refusal, takes the data at once and leaves
// the file open for chunks as it was.
bool SimDevice::AddFile(SimFile file) {
    const std::size_t used = store_.Used();
    const std::size_t free = options_.capacity > used ? options_.capacity - used : 0;
    if (Files().size() >= kMaxFiles || file.name.size() > kMaxNameLength ||
        file.data.size() > kMaxDataLength || file.Cost() > free)
        return false;
    store_.Append(std::move(file));
    return true;
}

void SimDevice::EraseFiles() {
    store_.Clear();
    // Otherwise later chunks would be written through an index that no longer names a file.
    openFile_ = -1;
}

std::uint16_t SimDevice::FreeSpace() const noexcept {
    const std::size_t used = store_.Used();
    const std::size_t free = options_.capacity > used ? options_.capacity - used : 0;
    // The answer has 16 bits: 70000 free bytes are given as 65535, where a bare cast would give
    // 4464.
    return static_cast<std::uint16_t>(std::min<std::size_t>(free, 65535));
}

void SimDevice::Emit(CommandCode code, const std::uint8_t* payload, std::size_t n,
                     std::vector<std::uint8_t>& out) {
    // The rate is tested before Chance() is called, so a fault that is off draws no number and
    // does not shift the sequence the other faults see for a given seed.
    if (options_.noiseRate > 0 && Chance() < options_.noiseRate) {
        const std::size_t burst = 1 + random_() % 8;
        const std::size_t start = out.size();
        for (std::size_t i = 0; i < burst; ++i) out.push_back(static_cast<std::uint8_t>(random_()));
        counters_.noiseBytes += burst;
        Trace("-> noise: " + HexBytes(out.data() + start, burst));
    }
    std::uint8_t frame[kMaxFrame];
    const std::size_t length = BuildFrame(code, payload, n, frame);
    const bool corrupt = options_.corruptRate > 0 && Chance() < options_.corruptRate;
    if (corrupt) {
        // The XOR value lies in 1..255, never 0, so the checksum is certain to change.
        frame[length - 1] ^= static_cast<std::uint8_t>(1 + random_() % 255);
        ++counters_.corruptedFrames;
    }
    if (options_.wrongRate) {
        // Received at another rate, every byte turns into a different one; the program
        // sees a steady stream in which no frame ever forms.
        for (std::size_t i = 0; i < length; ++i) frame[i] ^= 0xA5;
    }
    out.insert(out.end(), frame, frame + length);
    ++counters_.framesSent;
    Trace("-> " + HexBytes(frame, length));
    Trace("   " + DescribeAnswer(frame) + (corrupt ? " (checksum damaged by the line)" : ""));
}

void SimDevice::FlushSkipped() {
    // Receive also calls this at its end, so noise spread over several calls is traced once a call
    // while the counter adds it all up.
    if (skipRun_ == 0) return;
    counters_.skippedBytes += skipRun_;
    Trace(Format("   %zu bytes skipped looking for a sync word", skipRun_));
    skipRun_ = 0;
}

void SimDevice::Trace(const std::string& line) const {
    if (trace_) trace_(line);
}

// The top 53 bits of a 64-bit draw, scaled to 0 up to but not including 1. A rate of 1 therefore
// always strikes.
double SimDevice::Chance() { return static_cast<double>(random_() >> 11) * 0x1.0p-53; }

}  // namespace brimsel::sim
