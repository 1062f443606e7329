#pragma once
// The core as one piece: the link, the file store and the firmware writer, one member per
// subsystem, wired together so the link's dispatcher calls into the features. Plain C++;
// every program builds it through SessionWiring (platform/), over the line it is given.
#include <functional>
#include <optional>
#include <string>

#include "firmware/firmware_writer.h"
#include "link/device_link.h"
#include "link/rate_meter.h"
#include "link/transfer.h"
#include "store/file_store.h"

namespace brimsel {

class DeviceSession : private ILinkHandlers {
public:
    DeviceSession(ISerialPort& port, IWatchdogTimer& watchdog, ILinkDisplay& display,
                  IListingView& listingView, std::function<std::string()> portName);
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    DeviceLink link;
    FileStore store;
    FirmwareWriter firmware;

    // What the operation under way has done, with the rate and the time left of a write,
    // taken from the times the answers came in. Asked by whoever shows progress, at its
    // own pace; a new write starts the rate afresh.
    struct Progress {
        Transfer transfer;
        std::optional<double> bytesPerSecond;
        std::optional<double> secondsLeft;
    };
    Progress TransferProgress();

private:
    void ShowDirectoryHeader(const DirectoryCount& count, const CompletedCommand& completed) override;
    bool ShowDirectoryEntry(const DirectoryEntryAnswer& entry, const CompletedCommand& completed) override;
    void ShowFreeSpace(const FreeSpaceAnswer& free, const CompletedCommand& completed) override;
    void CreateAnswered(const CompletedCommand& completed) override;
    void EraseAnswered(const CompletedCommand& completed) override;
    void ReportProgram(const ChunkReport& report, const CompletedCommand* completed) override;
    void ReportVerify(const ChunkReport& report, const CompletedCommand* completed) override;
    void ReportEepromProgram(const ChunkReport& report, const CompletedCommand* completed) override;
    void ReportEepromVerify(const ChunkReport& report, const CompletedCommand* completed) override;
    void DescribeCut(CutWrite& cut) const override;
    void DescribeTransfer(Transfer& transfer) const override;
    void DescribeNotStarted(std::vector<std::string>& names) const override;
    void QueueDropping() override;
    void CompleteOutcome(Outcome& outcome) override;
    void DeleteAnswered(const CompletedCommand& completed) override;

    RateMeter meter_;
    Transfer::Stage meterStage_ = Transfer::Stage::None;
    std::string meterName_;
};

}  // namespace brimsel
