// Acts on every valid frame from the device by its code. A ready frame sends the head of
// the queue; an answer that matches the head removes it, before or after the feature
// that owns the code has seen it. Answers too short for their fields count as no answer.
#include "link/device_link.h"

namespace brimsel {

bool DeviceLink::HeadMatches(std::uint8_t code, std::optional<std::uint8_t> tag) const noexcept {
    if (queue_.empty()) return false;
    const QueuedCommand& head = queue_.head();
    if (head.code != code) return false;
    // Chunk answers carry the low byte of their address, so a repeated answer for the chunk
    // before cannot complete this one.
    return !tag || head.payload[0] == *tag;
}

void DeviceLink::DispatchFrame(Bytes body) {
    // A frame with L = 0 carries its checksum where the code would stand; it means nothing.
    if (body.size() < 2 || body[0] == 0) return;
    const std::uint8_t code = body[1];

    switch (code) {
        case cmdReady:
            // With nothing queued the device waiting is all there is to wait for.
            if (queue_.empty()) progressed_ = true;
            // A ready that crossed the head on the line asks for nothing new.
            if (!HeadInFlight()) SendHead();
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
            if (HeadMatches(code, report->Tag())) CompleteHead();
            if (code == cmdProgram) handlers_->ReportProgram(*report);
            else if (code == cmdVerify) handlers_->ReportVerify(*report);
            else if (code == cmdEepromProgram) handlers_->ReportEepromProgram(*report);
            else handlers_->ReportEepromVerify(*report);
            return;
        }
        case cmdDirectory:
            if (const auto count = DecodeDirectoryCount(body); count && HeadMatches(code)) {
                handlers_->ShowDirectoryHeader(*count);
                CompleteHead();
            }
            return;
        case cmdDirectoryEntry:
            // The answer's own index chooses the row; the listing refuses an index it already
            // has, so a repeated answer cannot stand in for the entry asked for.
            if (const auto entry = DecodeDirectoryEntry(body);
                entry && HeadMatches(code) && handlers_->ShowDirectoryEntry(*entry))
                CompleteHead();
            return;
        case cmdFreeSpace:
            if (const auto free = DecodeFreeSpace(body); free && HeadMatches(code)) {
                handlers_->ShowFreeSpace(*free);
                CompleteHead();
            }
            return;
        case cmdClearAll:
        case cmdCreateFile:
            if (HeadMatches(code)) {
                handlers_->RequestDirectory();
                CompleteHead();
            }
            return;
        case cmdDeleteFile:
        case cmdWriteFileData:
            // Acknowledgements: only the head goes.
            if (HeadMatches(code)) CompleteHead();
            return;
        default:
            return;  // a code without meaning
    }
}

}  // namespace brimsel
