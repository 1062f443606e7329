// Turns the console's answers to program and verify chunks (and its unasked EEPROM
// reports) into statuses.

#include "firmware/firmware_writer.h"

namespace brimsel {

namespace {

Status At(Status::Kind kind, const ChunkReport& report) { return Status{kind, report.address}; }

// Nothing waits behind the chunk this report completed, or, when it completed none, the
// queue holds nothing: the operation ends here.
bool NothingBehind(const DeviceLink& link, const CompletedCommand* completed) noexcept {
    return completed ? !link.QueuedBehind(completed->serial) : link.Queue().empty();
}

}  // namespace

void FirmwareWriter::ReportProgram(const ChunkReport& report) {
    display_.ShowStatus(At(Status::Kind::Programming, report));
}

void FirmwareWriter::ReportVerify(const ChunkReport& report, const CompletedCommand* completed) {
    if (report.verifyError != 0) {
        VerifyFailed(report, false);
        return;
    }
    // Only the answer that completed the last verify chunk of the write in hand earns the
    // success text; a stray verify answer during anything else earns nothing.
    const bool lastOfWrite = write_ && completed != nullptr && completed->serial == write_->lastVerify;
    if (lastOfWrite) write_.reset();
    if (NothingBehind(link_, completed)) {
        if (lastOfWrite) display_.ShowOutcome(Outcome::Of(Outcome::Kind::Programmed));
        return;
    }
    // The listing queued behind the image follows; its end is the operation's (Done): the
    // programming outcome belongs only to a verify answer that leaves the queue empty.
    display_.ShowStatus(At(Status::Kind::Verifying, report));
}

void FirmwareWriter::VerifyFailed(const ChunkReport& report, bool eeprom) {
    // The error names the chunk; the write is over and cuts nothing more to tell.
    write_.reset();
    Outcome outcome = Outcome::Of(Outcome::Kind::VerifyError);
    outcome.address = report.address;
    outcome.eeprom = eeprom;
    link_.EndOperation(std::move(outcome));
}

std::optional<FirmwareWriter::ChunkUnderWay> FirmwareWriter::CurrentChunk() const {
    if (!write_ || link_.Queue().empty()) return std::nullopt;
    const std::uint64_t head = link_.HeadSerial();
    if (head < write_->firstProgram || head > write_->lastVerify) return std::nullopt;
    const bool verifying = head >= write_->firstVerify;
    return ChunkUnderWay{verifying, head - (verifying ? write_->firstVerify : write_->firstProgram)};
}

void FirmwareWriter::DescribeCut(CutWrite& cut) const {
    const std::optional<ChunkUnderWay> current = CurrentChunk();
    if (!current) return;
    cut.what = CutWrite::What::Image;
    cut.bytesTotal = write_->size;
    cut.stage = current->verifying ? CutWrite::Stage::Verifying : CutWrite::Stage::Programming;
    cut.address = static_cast<std::uint16_t>(current->chunk * kChunkSize);
    // Verifying, the whole image is programmed.
    cut.bytesDone = current->verifying ? write_->size : std::min<std::size_t>(write_->size, current->chunk * kChunkSize);
}

void FirmwareWriter::DescribeTransfer(Transfer& transfer) const {
    const std::optional<ChunkUnderWay> current = CurrentChunk();
    if (!current) return;
    transfer.stage = current->verifying ? Transfer::Stage::Verifying : Transfer::Stage::Programming;
    transfer.address = static_cast<std::uint16_t>(current->chunk * kChunkSize);
    transfer.done = std::min<std::size_t>(write_->size, current->chunk * kChunkSize);
    transfer.total = write_->size;
}

void FirmwareWriter::ReportEepromProgram(const ChunkReport& report) {
    display_.ShowStatus(At(Status::Kind::ProgrammingEeprom, report));
}

void FirmwareWriter::ReportEepromVerify(const ChunkReport& report, const CompletedCommand* completed) {
    if (report.verifyError != 0) {
        VerifyFailed(report, true);
        return;
    }
    if (NothingBehind(link_, completed)) {
        display_.ShowStatus(At(Status::Kind::EepromProgrammed, report));
        return;
    }
    display_.ShowStatus(At(Status::Kind::VerifyingEeprom, report));
}

}  // namespace brimsel
