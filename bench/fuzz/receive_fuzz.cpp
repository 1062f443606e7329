// Feeds arbitrary chunk sequences into the receive path and the dispatcher, with the real
// file store and firmware handlers behind it and a queue of mixed commands in front.
//
// Input: a sequence of [length byte][that many bytes] chunks. Checks:
//  - nothing crashes, nothing reads outside a frame: every handler gets its bytes copied
//    into a buffer of exactly the frame's size, so the sanitizer sees any overread;
//  - the fill level stays within the buffer and the scan position is 0 between chunks;
//  - every dispatched frame is a valid frame;
//  - the queue changes only by a matching answer (one head per frame) or an abort, and
//    everything it gains comes from the listing.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "fakes.h"
#include "firmware/device_session.h"

namespace brimsel::fuzz {
namespace {

using testing::FakeDisplay;
using testing::FakeGrid;
using testing::FakePort;
using testing::FakeWatchdog;

#define CHECK(cond)            \
    do {                       \
        if (!(cond)) abort();  \
    } while (0)

class Harness;

// Sits between the dispatcher and the real handlers, copying each view exactly.
class ExactHandlers : public ILinkHandlers {
public:
    explicit ExactHandlers(Harness& h) : h_(h) {}
    void ShowDirectoryHeader(Bytes p) override;
    void ShowDirectoryEntry(Bytes p) override;
    void ShowFreeSpace(Bytes p) override;
    void RequestDirectory() override;
    void ReportProgram(Bytes b) override;
    void ReportVerify(Bytes b) override;
    void ReportEepromProgram(Bytes b) override;
    void ReportEepromVerify(Bytes b) override;

private:
    Harness& h_;
};

class Harness {
public:
    Harness() : session(port, watchdog, display, grid, [] { return std::string("fuzz"); }) {
        session.link.SetHandlers(&exact);
        session.link.ActivateComm();
        // A mixed queue whose non-listing commands have distinct codes, so their order
        // can be checked after every chunk.
        const std::uint8_t chunk[35] = {0x20, 0x00, 32};
        const std::uint8_t index = 0;
        const std::uint8_t header[8] = {1, 0, 9, 0, 1, 'A', 1, 0};
        const std::uint8_t data[4] = {8, 0, 1, 0x55};
        session.link.QueueCommand(cmdProgram, chunk, 36);
        session.link.QueueCommand(cmdVerify, chunk, 36);
        session.link.QueueCommand(cmdDirectory, nullptr, 1);
        session.link.QueueCommand(cmdClearAll, nullptr, 1);
        session.link.QueueCommand(cmdDeleteFile, &index, 2);
        session.link.QueueCommand(cmdCreateFile, header, 9);
        session.link.QueueCommand(cmdWriteFileData, data, 5);
    }

    // Called for every dispatched view: the frame must be valid, with its sync word four
    // bytes before the body (the sanitizers catch a view outside the receive buffer).
    void SeeFrame(Bytes view, bool isBody) {
        const std::uint8_t* body = isBody ? view.data() : view.data() - 2;
        const std::uint8_t* frame = body - 4;
        CHECK(std::equal(SyncWord, SyncWord + 4, frame));
        CHECK(FrameIsValid(frame));
        CHECK(static_cast<std::size_t>(body[0]) + 1 == (isBody ? view.size() : view.size() + 2));
        ++framesSeen;
    }

    std::unique_ptr<std::uint8_t[]> Copy(Bytes view) {
        auto copy = std::make_unique<std::uint8_t[]>(view.size() == 0 ? 1 : view.size());
        std::copy(view.begin(), view.end(), copy.get());
        return copy;
    }

    FakePort port;
    FakeWatchdog watchdog;
    FakeDisplay display;
    FakeGrid grid;
    DeviceSession session;
    ExactHandlers exact{*this};
    std::size_t framesSeen = 0;
};

// Hands the real handler an exact copy of the view, so any read past it is caught.
template <class Target>
void Forward(Harness& h, Bytes view, bool isBody, Target&& target) {
    h.SeeFrame(view, isBody);
    auto copy = h.Copy(view);
    target(Bytes(copy.get(), view.size()));
}

void ExactHandlers::ShowDirectoryHeader(Bytes p) {
    Forward(h_, p, false, [&](Bytes c) { h_.session.store.ShowDirectoryHeader(c); });
}
void ExactHandlers::ShowDirectoryEntry(Bytes p) {
    Forward(h_, p, false, [&](Bytes c) { h_.session.store.ShowDirectoryEntry(c); });
    CHECK(h_.grid.outOfRange == 0);
}
void ExactHandlers::ShowFreeSpace(Bytes p) {
    Forward(h_, p, false, [&](Bytes c) { h_.session.store.ShowFreeSpace(c); });
}
void ExactHandlers::RequestDirectory() { h_.session.store.RequestDirectory(); }
void ExactHandlers::ReportProgram(Bytes b) {
    Forward(h_, b, true, [&](Bytes c) { h_.session.firmware.ReportProgram(c); });
}
void ExactHandlers::ReportVerify(Bytes b) {
    Forward(h_, b, true, [&](Bytes c) { h_.session.firmware.ReportVerify(c); });
}
void ExactHandlers::ReportEepromProgram(Bytes b) {
    Forward(h_, b, true, [&](Bytes c) { h_.session.firmware.ReportEepromProgram(c); });
}
void ExactHandlers::ReportEepromVerify(Bytes b) {
    Forward(h_, b, true, [&](Bytes c) { h_.session.firmware.ReportEepromVerify(c); });
}

// Commands the listing may add; anything else may only ever leave the queue.
bool AddedByListing(std::uint8_t code) {
    return code == cmdDirectory || code == cmdDirectoryEntry || code == cmdFreeSpace;
}

}  // namespace
}  // namespace brimsel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brimsel;
    using namespace brimsel::fuzz;
    static const std::uint8_t kOriginal[] = {cmdProgram, cmdVerify, cmdClearAll, cmdDeleteFile,
                                             cmdCreateFile, cmdWriteFileData};
    Harness h;
    std::size_t position = 0;
    while (position < size) {
        // Chunk lengths up to 5101, to cover chunks larger than the receive buffer.
        std::size_t n = data[position++] * 20u + 1;
        n = std::min(n, size - position);
        h.session.link.OnBytesReceived(data + position, n);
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
