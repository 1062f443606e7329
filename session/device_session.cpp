// Each decoded answer goes to the feature that owns its code.
#include "session/device_session.h"

namespace brimsel {

// The link comes first because both features are built on it. The firmware writer gets a callback
// instead of the store, so it can ask for a new directory listing without knowing FileStore.
DeviceSession::DeviceSession(ISerialPort& port, IWatchdogTimer& watchdog, ILinkDisplay& display,
                             IListingView& listingView, std::function<std::string()> portName)
    : link(port, watchdog, display, std::move(portName)),
      store(link, listingView, display),
      firmware(link, display, [this] { store.RequestDirectory(); }) {
    link.SetHandlers(this);
}

void DeviceSession::ShowDirectoryHeader(const DirectoryCount& count, const CompletedCommand& completed) {
    store.ShowDirectoryHeader(count, completed);
}

// The store's verdict goes back to the link unchanged.
bool DeviceSession::ShowDirectoryEntry(const DirectoryEntryAnswer& entry, const CompletedCommand& completed) {
    return store.ShowDirectoryEntry(entry, completed);
}

void DeviceSession::ShowFreeSpace(const FreeSpaceAnswer& free, const CompletedCommand& /*completed*/) {
    store.ShowFreeSpace(free);
}

void DeviceSession::CreateAnswered(const CompletedCommand& completed) { store.FileCreated(completed); }

void DeviceSession::EraseAnswered(const CompletedCommand& completed) { store.AllErased(completed); }

void DeviceSession::DeleteAnswered(const CompletedCommand& completed) { store.FileDeleted(completed); }

void DeviceSession::QueueDropping() { store.QueueDropping(); }

void DeviceSession::CompleteOutcome(Outcome& outcome) { store.CompleteOutcome(outcome); }

void DeviceSession::DescribeNotStarted(std::vector<std::string>& names) const { store.DescribeNotStarted(names); }

void DeviceSession::ReportProgram(const ChunkReport& report, const CompletedCommand* /*completed*/) {
    firmware.ReportProgram(report);
}

void DeviceSession::ReportVerify(const ChunkReport& report, const CompletedCommand* completed) {
    firmware.ReportVerify(report, completed);
}

void DeviceSession::ReportEepromProgram(const ChunkReport& report, const CompletedCommand* /*completed*/) {
    firmware.ReportEepromProgram(report);
}

void DeviceSession::ReportEepromVerify(const ChunkReport& report, const CompletedCommand* completed) {
    firmware.ReportEepromVerify(report, completed);
}

// The firmware writer is asked first; the store fills the transfer in only if the stage is still
// None, so the two never describe the same one.
void DeviceSession::DescribeTransfer(Transfer& transfer) const {
    firmware.DescribeTransfer(transfer);
    if (transfer.stage == Transfer::Stage::None) store.DescribeTransfer(transfer);
}

// Each call feeds the meter and moves the remembered stage, so the rate depends on being asked
// while the write runs.
DeviceSession::Progress DeviceSession::TransferProgress() {
    Progress progress;
    progress.transfer = link.CurrentTransfer();
    const Transfer& t = progress.transfer;
    if (!t.Writing()) {
        // Forgetting the stage makes the next write start afresh, even one with the same file
        // name.
        meterStage_ = Transfer::Stage::None;
        return progress;
    }
    // Another file, or an image after an upload: its rate is its own. An image's passes
    // are one write.
    const bool sameWrite = t.Image() ? meterStage_ == Transfer::Stage::Programming ||
                                           meterStage_ == Transfer::Stage::Verifying
                                     : (meterStage_ == Transfer::Stage::Creating || meterStage_ == Transfer::Stage::Data) &&
                                           meterName_ == t.name;
    // Going from Creating to Data under one name keeps the meter, as does Programming to
    // Verifying; a new name in Data, or Programming after Data, resets it.
    if (!sameWrite) {
        meter_.Reset();
        meterName_.assign(t.name);
    }
    // Stored only after the comparison above, which needs the stage of the previous call.
    meterStage_ = t.stage;
    // The time is that of the last answer, not of this call, so asking more often does not distort
    // the rate.
    meter_.Add(link.LastAnswerAt(), t.WriteDone());
    progress.bytesPerSecond = meter_.PerSecond();
    progress.secondsLeft = meter_.SecondsLeft(t.WriteTotal());
    return progress;
}

// The same order of asking as for a transfer, but reversed: the store first, and the firmware
// writer only if the store reports no cut write.
void DeviceSession::DescribeCut(CutWrite& cut) const {
    store.DescribeCut(cut);
    if (!cut.Cut()) firmware.DescribeCut(cut);
}

}  // namespace brimsel
