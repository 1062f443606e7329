// Each code chooses its decoder, whether its answer must name the head, and the feature
// told; the order of telling and removing is the one each feature relies on.
#include "link/dispatcher.h"

#include <optional>

#include "link/device_link.h"

namespace brimsel {

namespace {

// The head is a command of `code` and, where the answer names its command (`tag`), the
// very one named.
bool HeadMatches(const CommandQueue& queue, std::uint8_t code, std::optional<std::uint8_t> tag = std::nullopt) noexcept {
    if (queue.empty()) return false;
    const QueuedCommand& head = queue.head();
    if (head.code != code) return false;
    // Chunk answers carry the low byte of their address, so a repeated answer for the chunk
    // before cannot complete this one.
    return !tag || head.payload[0] == *tag;
}

}  // namespace

void DispatchFrame(DeviceLink& link, ILinkHandlers& handlers, Bytes body) {
    const CommandQueue& queue = link.Queue();
    // A frame with L = 0 carries its checksum where the code would stand; it means nothing.
    if (body.size() < 2 || body[0] == 0) return;
    const std::uint8_t code = body[1];

    switch (code) {
        case cmdReady:
            link.AnswerReady();
            return;
        case cmdProgram:
        case cmdVerify:
        case cmdEepromProgram:
        case cmdEepromVerify: {
            const bool verify = code == cmdVerify || code == cmdEepromVerify;
            const auto report = DecodeChunkReport(body, verify);
            if (!report) return;
            // The handler sees the queue without the answered chunk, so an empty queue
            // tells it the last one is done.
            if (HeadMatches(queue, code, report->Tag())) link.CompleteHead();
            if (code == cmdProgram) handlers.ReportProgram(*report);
            else if (code == cmdVerify) handlers.ReportVerify(*report);
            else if (code == cmdEepromProgram) handlers.ReportEepromProgram(*report);
            else handlers.ReportEepromVerify(*report);
            return;
        }
        case cmdDirectory:
            if (const auto count = DecodeDirectoryCount(body); count && HeadMatches(queue, code)) {
                handlers.ShowDirectoryHeader(*count);
                link.CompleteHead();
            }
            return;
        case cmdDirectoryEntry:
            // The answer's own index chooses the row; the listing refuses an index it already
            // has, so a repeated answer cannot stand in for the entry asked for.
            if (const auto entry = DecodeDirectoryEntry(body);
                entry && HeadMatches(queue, code) && handlers.ShowDirectoryEntry(*entry))
                link.CompleteHead();
            return;
        case cmdFreeSpace:
            if (const auto free = DecodeFreeSpace(body); free && HeadMatches(queue, code)) {
                handlers.ShowFreeSpace(*free);
                link.CompleteHead();
            }
            return;
        case cmdClearAll:
        case cmdCreateFile:
            if (HeadMatches(queue, code)) {
                handlers.RequestDirectory();
                link.CompleteHead();
            }
            return;
        case cmdDeleteFile:
        case cmdWriteFileData:
            // Acknowledgements: only the head goes.
            if (HeadMatches(queue, code)) link.CompleteHead();
            return;
        default:
            return;  // a code without meaning
    }
}

}  // namespace brimsel
