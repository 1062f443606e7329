// Each code chooses its decoder, whether its answer must name the head, and the feature
// told; the order of telling and removing is the one each feature relies on.
#include "link/dispatcher.h"

#include <optional>

#include "link/device_link.h"

namespace brimsel {

namespace {

// The head is a command of `code` and, where the answer names its command (`tag`), the
// very one named.
bool HeadMatches(const CommandQueue& queue, CommandCode code, std::optional<std::uint8_t> tag = std::nullopt) noexcept {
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
    const auto code = static_cast<CommandCode>(body[1]);

    switch (code) {
        case CommandCode::Ready:
            link.AnswerReady();
            return;
        case CommandCode::Program:
        case CommandCode::Verify:
        case CommandCode::EepromProgram:
        case CommandCode::EepromVerify: {
            const bool verify = code == CommandCode::Verify || code == CommandCode::EepromVerify;
            const auto report = DecodeChunkReport(body, verify);
            if (!report) return;
            // The handler sees the queue without the answered chunk, so an empty queue
            // tells it the last one is done.
            if (HeadMatches(queue, code, report->Tag())) link.CompleteHead();
            if (code == CommandCode::Program) handlers.ReportProgram(*report);
            else if (code == CommandCode::Verify) handlers.ReportVerify(*report);
            else if (code == CommandCode::EepromProgram) handlers.ReportEepromProgram(*report);
            else handlers.ReportEepromVerify(*report);
            return;
        }
        case CommandCode::Directory:
            if (const auto count = DecodeDirectoryCount(body); count && HeadMatches(queue, code)) {
                handlers.ShowDirectoryHeader(*count);
                link.CompleteHead();
            }
            return;
        case CommandCode::DirectoryEntry:
            // The answer's own index chooses the row; the listing refuses an index it already
            // has, so a repeated answer cannot stand in for the entry asked for.
            if (const auto entry = DecodeDirectoryEntry(body);
                entry && HeadMatches(queue, code) && handlers.ShowDirectoryEntry(*entry))
                link.CompleteHead();
            return;
        case CommandCode::FreeSpace:
            if (const auto free = DecodeFreeSpace(body); free && HeadMatches(queue, code)) {
                handlers.ShowFreeSpace(*free);
                link.CompleteHead();
            }
            return;
        case CommandCode::ClearAll:
        case CommandCode::CreateFile:
            if (HeadMatches(queue, code)) {
                handlers.RequestDirectory();
                link.CompleteHead();
            }
            return;
        case CommandCode::DeleteFile:
        case CommandCode::WriteFileData:
            // Acknowledgements: only the head goes.
            if (HeadMatches(queue, code)) link.CompleteHead();
            return;
        default:
            return;  // a code without meaning
    }
}

}  // namespace brimsel
