// Each code chooses its decoder, whether its answer must name the head, and the feature
// told; the order of telling and removing is the one each feature relies on.
#include "link/dispatcher.h"

#include <optional>

#include "link/device_link.h"

namespace brimsel {

namespace {

// The head is on the line (sent, not yet answered), a command of `code` and, where the
// answer names its command (`tag`), the very one named. An answer while the head has not
// gone out is a repeat of the answer before, or of a command sent before the port was
// last opened: taken for the head, it would complete a command the device never saw.
bool HeadMatches(const DeviceLink& link, CommandCode code, std::optional<std::uint8_t> tag = std::nullopt) noexcept {
    const CommandQueue& queue = link.Queue();
    if (queue.empty() || !link.HeadOnLine()) return false;
    const QueuedCommand& head = queue.head();
    if (head.code != code) return false;
    // Chunk answers carry the low byte of their address, so a repeated answer for the chunk
    // before cannot complete this one.
    return !tag || head.payload[0] == *tag;
}

}  // namespace

void DispatchFrame(DeviceLink& link, ILinkHandlers& handlers, Bytes body) {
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
            if (HeadMatches(link, code, report->Tag())) link.CompleteHead();
            if (code == CommandCode::Program) handlers.ReportProgram(*report);
            else if (code == CommandCode::Verify) handlers.ReportVerify(*report);
            else if (code == CommandCode::EepromProgram) handlers.ReportEepromProgram(*report);
            else handlers.ReportEepromVerify(*report);
            return;
        }
        case CommandCode::Directory:
            if (const auto count = DecodeDirectoryCount(body); count && HeadMatches(link, code)) {
                handlers.ShowDirectoryHeader(*count);
                link.CompleteHead();
            }
            return;
        case CommandCode::DirectoryEntry:
            // The answer's own index chooses the row; the listing refuses an index it already
            // has, so a repeated answer cannot stand in for the entry asked for.
            if (const auto entry = DecodeDirectoryEntry(body);
                entry && HeadMatches(link, code) && handlers.ShowDirectoryEntry(*entry))
                link.CompleteHead();
            return;
        case CommandCode::FreeSpace:
            if (const auto free = DecodeFreeSpace(body); free && HeadMatches(link, code)) {
                handlers.ShowFreeSpace(*free);
                link.CompleteHead();
            }
            return;
        case CommandCode::ClearAll:
            if (HeadMatches(link, code)) {
                handlers.EraseAnswered();
                link.CompleteHead();
            }
            return;
        case CommandCode::CreateFile:
            if (HeadMatches(link, code)) {
                handlers.CreateAnswered();
                link.CompleteHead();
            }
            return;
        case CommandCode::DeleteFile:
            if (HeadMatches(link, code)) {
                handlers.DeleteAnswered(link.Queue().head().payload[0]);
                link.CompleteHead();
            }
            return;
        case CommandCode::WriteFileData:
            // Acknowledgements: only the head goes.
            if (HeadMatches(link, code)) link.CompleteHead();
            return;
        default:
            return;  // a code without meaning
    }
}

}  // namespace brimsel
