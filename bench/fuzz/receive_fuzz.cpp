// Feeds arbitrary chunk sequences into the receive path and the dispatcher, with the real
// file store and firmware handlers behind it and a queue of mixed commands in front.
//
// Input: a sequence of [length byte][that many bytes] chunks. Checks:
//  - nothing crashes, nothing reads outside a frame: beside the link, a frame assembler of
//    its own hands every frame body, copied into a buffer of exactly its size, to every
//    answer decoder, and each entry name reaches the store in a buffer of exactly its
//    length, so the sanitizer sees any overread;
//  - the bytes held between chunks never exceed one incomplete frame;
//  - every frame body the assembler yields is a valid frame;
//  - the queue changes only by a matching answer (one head per frame) or an abort, and
//    everything it gains comes from the listing.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "fake_listing_view.h"
#include "fakes.h"
#include "session/device_session.h"

namespace brimsel::fuzz {
namespace {

using testing::FakeDisplay;
using testing::FakeListingView;
using testing::FakePort;
using testing::FakeWatchdog;

#define CHECK(cond)            \
    do {                       \
        if (!(cond)) abort();  \
    } while (0)

class Harness;

// Sits between the dispatcher and the real handlers, copying each entry's name exactly.
class ExactHandlers : public ILinkHandlers {
public:
    explicit ExactHandlers(Harness& h) : h_(h) {}
    void ShowDirectoryHeader(const DirectoryCount& count, const CompletedCommand& completed) override;
    bool ShowDirectoryEntry(const DirectoryEntryAnswer& entry, const CompletedCommand& completed) override;
    void ShowFreeSpace(const FreeSpaceAnswer& free, const CompletedCommand& completed) override;
    void CreateAnswered(const CompletedCommand& completed) override;
    void EraseAnswered(const CompletedCommand& completed) override;
    void ReportProgram(const ChunkReport& report, const CompletedCommand* completed) override;
    void ReportVerify(const ChunkReport& report, const CompletedCommand* completed) override;
    void ReportEepromProgram(const ChunkReport& report, const CompletedCommand* completed) override;
    void ReportEepromVerify(const ChunkReport& report, const CompletedCommand* completed) override;

private:
    Harness& h_;
};

class Harness {
public:
    Harness() : session(port, watchdog, display, table, [] { return std::string("fuzz"); }) {
        session.link.SetHandlers(&exact);
        session.link.ActivateComm();
        // A mixed queue whose non-listing commands have distinct codes, so their order
        // can be checked after every chunk.
        const std::uint8_t chunk[35] = {0x20, 0x00, 32};
        const std::uint8_t index = 0;
        const std::uint8_t header[8] = {1, 0, 9, 0, 1, 'A', 1, 0};
        const std::uint8_t data[4] = {8, 0, 1, 0x55};
        session.link.QueueCommand(CommandCode::Program, chunk, 36);
        session.link.QueueCommand(CommandCode::Verify, chunk, 36);
        session.link.QueueCommand(CommandCode::Directory, nullptr, 1);
        session.link.QueueCommand(CommandCode::ClearAll, nullptr, 1);
        session.link.QueueCommand(CommandCode::DeleteFile, &index, 2);
        session.link.QueueCommand(CommandCode::CreateFile, header, 9);
        session.link.QueueCommand(CommandCode::WriteFileData, data, 5);
    }

    // The same chunk through an assembler of the harness's own: every body must be a
    // valid frame, and every decoder must keep within an exact copy of it.
    void CheckFrames(const std::uint8_t* data, std::size_t n) {
        while (n > 0) {
            const std::size_t taken = assembler.Append(data, n);
            data += taken;
            n -= taken;
            for (auto body = assembler.Next(); !body.empty(); body = assembler.Next()) {
                const std::uint8_t* frame = body.data() - 4;
                CHECK(std::equal(SyncWord, SyncWord + 4, frame));
                CHECK(FrameIsValid(frame));
                CHECK(static_cast<std::size_t>(body[0]) + 1 == body.size());
                auto copy = Copy(body);
                const Bytes exact(copy.get(), body.size());
                (void)DecodeDirectoryCount(exact);
                if (const auto entry = DecodeDirectoryEntry(exact)) CHECK(entry->name.data() + entry->name.size() <= exact.data() + exact.size());
                (void)DecodeFreeSpace(exact);
                (void)DecodeChunkReport(exact, false);
                (void)DecodeChunkReport(exact, true);
                ++framesSeen;
            }
        }
    }

    std::unique_ptr<std::uint8_t[]> Copy(Bytes view) {
        auto copy = std::make_unique<std::uint8_t[]>(view.size() == 0 ? 1 : view.size());
        std::copy(view.begin(), view.end(), copy.get());
        return copy;
    }

    FakePort port;
    FakeWatchdog watchdog;
    FakeDisplay display;
    FakeListingView table;
    DeviceSession session;
    ExactHandlers exact{*this};
    FrameAssembler assembler;
    std::size_t framesSeen = 0;
};

void ExactHandlers::ShowDirectoryHeader(const DirectoryCount& count, const CompletedCommand& completed) {
    h_.session.store.ShowDirectoryHeader(count, completed);
}
bool ExactHandlers::ShowDirectoryEntry(const DirectoryEntryAnswer& entry, const CompletedCommand& completed) {
    auto name = h_.Copy(entry.name);
    DirectoryEntryAnswer exact = entry;
    exact.name = Bytes(name.get(), entry.name.size());
    const bool taken = h_.session.store.ShowDirectoryEntry(exact, completed);
    // Only an announced index lands in the listing, and at its own place.
    const auto& entries = h_.session.store.Listing().entries;
    CHECK(entry.index >= entries.size() || entries[entry.index].index == entry.index);
    return taken;
}
void ExactHandlers::ShowFreeSpace(const FreeSpaceAnswer& free, const CompletedCommand&) {
    h_.session.store.ShowFreeSpace(free);
}
void ExactHandlers::CreateAnswered(const CompletedCommand&) { h_.session.store.RequestDirectory(); }
void ExactHandlers::EraseAnswered(const CompletedCommand&) { h_.session.store.RequestDirectory(); }
void ExactHandlers::ReportProgram(const ChunkReport& report, const CompletedCommand*) {
    h_.session.firmware.ReportProgram(report);
}
void ExactHandlers::ReportVerify(const ChunkReport& report, const CompletedCommand* completed) {
    h_.session.firmware.ReportVerify(report, completed);
}
void ExactHandlers::ReportEepromProgram(const ChunkReport& report, const CompletedCommand*) {
    h_.session.firmware.ReportEepromProgram(report);
}
void ExactHandlers::ReportEepromVerify(const ChunkReport& report, const CompletedCommand* completed) {
    h_.session.firmware.ReportEepromVerify(report, completed);
}

// Commands the listing may add; anything else may only ever leave the queue.
bool AddedByListing(CommandCode code) {
    return code == CommandCode::Directory || code == CommandCode::DirectoryEntry || code == CommandCode::FreeSpace;
}

}  // namespace
}  // namespace brimsel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brimsel;
    using namespace brimsel::fuzz;
    static const CommandCode kOriginal[] = {CommandCode::Program, CommandCode::Verify, CommandCode::ClearAll, CommandCode::DeleteFile,
                                             CommandCode::CreateFile, CommandCode::WriteFileData};
    Harness h;
    std::size_t position = 0;
    while (position < size) {
        // Chunk lengths up to 5101, to cover chunks larger than the receive buffer.
        std::size_t n = data[position++] * 20u + 1;
        n = std::min(n, size - position);
        h.session.link.OnBytesReceived(data + position, n);
        h.CheckFrames(data + position, n);
        position += n;

        CHECK(h.session.link.BytesHeld() <= 260);
        // Commands leave only from the head and only the listing adds any: the original
        // commands still queued are an in-order tail of the original list.
        const auto& queue = h.session.link.Queue();
        std::size_t next = 0;
        bool started = false;
        for (std::size_t i = 0; i < queue.size(); ++i) {
            CHECK(queue[i].length >= 1 && queue[i].length <= kMaxSendLength);
            if (AddedByListing(queue[i].code)) continue;
            if (!started) {
                while (next < sizeof kOriginal && kOriginal[next] != queue[i].code) ++next;
                started = true;
            }
            CHECK(next < sizeof kOriginal && kOriginal[next] == queue[i].code);
            ++next;
        }
        if (started) CHECK(next == sizeof kOriginal);
    }
    return 0;
}
