// Each code chooses its decoder, whether its answer must name the head, and the feature
// told. A feature is handed the command its answer completes, so which command it sees
// does not hang on the order of telling and removing. That order decides what the
// removal finds instead: an answer whose feature queues more (the listing after a change)
// or ends the operation once the head is gone (EndAfterHead) is told first, so the queue
// does not run empty under it; a chunk report is told after, so that its text follows the
// ending the removal may show, and an operation it ends is not ended again.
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

CompletedCommand HeadOf(const DeviceLink& link) noexcept { return {link.HeadSerial(), link.Queue().head()}; }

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
            std::optional<CompletedCommand> completed;
            if (HeadMatches(link, code, report->Tag())) {
                completed = HeadOf(link);
                link.CompleteHead();
            }
            const CompletedCommand* answered = completed ? &*completed : nullptr;
            if (code == CommandCode::Program) handlers.ReportProgram(*report, answered);
            else if (code == CommandCode::Verify) handlers.ReportVerify(*report, answered);
            else if (code == CommandCode::EepromProgram) handlers.ReportEepromProgram(*report, answered);
            else handlers.ReportEepromVerify(*report, answered);
            return;
        }
        case CommandCode::Directory:
            if (const auto count = DecodeDirectoryCount(body); count && HeadMatches(link, code)) {
                handlers.ShowDirectoryHeader(*count, HeadOf(link));
                link.CompleteHead();
            }
            return;
        case CommandCode::DirectoryEntry:
            // The answer's own index chooses the row; the listing refuses an index it already
            // has, so a repeated answer cannot stand in for the entry asked for.
            if (const auto entry = DecodeDirectoryEntry(body);
                entry && HeadMatches(link, code) && handlers.ShowDirectoryEntry(*entry, HeadOf(link)))
                link.CompleteHead();
            return;
        case CommandCode::FreeSpace:
            if (const auto free = DecodeFreeSpace(body); free && HeadMatches(link, code)) {
                handlers.ShowFreeSpace(*free, HeadOf(link));
                link.CompleteHead();
            }
            return;
        case CommandCode::ClearAll:
            if (HeadMatches(link, code)) {
                handlers.EraseAnswered(HeadOf(link));
                link.CompleteHead();
            }
            return;
        case CommandCode::CreateFile:
            if (HeadMatches(link, code)) {
                handlers.CreateAnswered(HeadOf(link));
                link.CompleteHead();
            }
            return;
        case CommandCode::DeleteFile:
            if (HeadMatches(link, code)) {
                handlers.DeleteAnswered(HeadOf(link));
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
