// Acts on every valid frame from the device by its code. A ready frame sends the head of
// the queue; an answer that matches the head removes it, before or after the feature
// that owns the code has seen it.
#include "link/device_link.h"

namespace brimsel {

namespace {

// Payload bytes each answer's handler reads. Shorter answers are treated like answers
// that do not match the head, so no handler ever reads past the frame.
std::size_t FieldsNeeded(std::uint8_t code, const std::uint8_t* body) noexcept {
    const std::size_t payloadLength = body[0] >= 1 ? body[0] - 1u : 0u;
    switch (code) {
        case cmdProgram:
        case cmdEepromProgram:
            return 2;  // address
        case cmdVerify:
        case cmdEepromVerify:
            return 3;  // address, error byte
        case cmdDirectory:
            return 1;  // file count
        case cmdDirectoryEntry:
            // index, spare, type, size, name length, then the name itself
            return payloadLength >= 7 ? 7u + body[2 + 6] : 7u;
        case cmdFreeSpace:
            return 2;
        default:
            return 0;  // acknowledgements: nothing is read
    }
}

}  // namespace

bool AnswerHoldsFields(const std::uint8_t* body) noexcept {
    if (body[0] == 0) return false;  // no code byte of its own
    const std::size_t payloadLength = body[0] - 1u;
    return payloadLength >= FieldsNeeded(body[1], body);
}

bool DeviceLink::HeadMatches(const std::uint8_t* body) const noexcept {
    if (queue_.empty()) return false;
    const QueuedCommand& head = queue_.head();
    const std::uint8_t code = body[1];
    if (head.code != code) return false;
    // Chunk answers carry the low byte of their address and entry answers their index, so
    // a repeated answer for the command before cannot complete this one.
    if ((code >= cmdProgram && code <= cmdEepromVerify) || code == cmdDirectoryEntry)
        return head.payload[0] == body[2];
    return true;
}

void DeviceLink::DispatchFrame(const std::uint8_t* body) {
    // A frame with L = 0 carries its checksum where the code would stand; it means nothing.
    if (body[0] == 0) return;
    const std::uint8_t code = body[1];
    const Bytes whole(body, static_cast<std::size_t>(body[0]) + 1);
    const Bytes payload = whole.subspan(2);

    if (code == cmdReady) {
        // A ready that crossed the head on the line asks for nothing new.
        if (!HeadInFlight()) SendHead();
        return;
    }
    if (code > cmdWriteFileData || (code > cmdEepromVerify && code < cmdDirectory)) return;
    if (!AnswerHoldsFields(body)) return;

    switch (code) {
        case cmdProgram:
        case cmdVerify:
        case cmdEepromProgram:
        case cmdEepromVerify:
            if (HeadMatches(body)) CompleteHead();
            if (code == cmdProgram) handlers_->ReportProgram(whole);
            else if (code == cmdVerify) handlers_->ReportVerify(whole);
            else if (code == cmdEepromProgram) handlers_->ReportEepromProgram(whole);
            else handlers_->ReportEepromVerify(whole);
            return;
        default:
            break;
    }

    if (!HeadMatches(body)) return;
    switch (code) {
        case cmdDirectory: handlers_->ShowDirectoryHeader(payload); break;
        case cmdDirectoryEntry: handlers_->ShowDirectoryEntry(payload); break;
        case cmdFreeSpace: handlers_->ShowFreeSpace(payload); break;
        case cmdClearAll:
        case cmdCreateFile: handlers_->RequestDirectory(); break;
        default: break;  // delete one file, write data: only the head goes
    }
    CompleteHead();
}

}  // namespace brimsel
