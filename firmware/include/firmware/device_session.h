#pragma once
// The core as one piece: the link, the file store and the firmware writer, one member per
// subsystem, wired together so the link's dispatcher calls into the features. Plain C++;
// every program builds it through SessionWiring (platform/), over the line it is given.
#include <functional>
#include <string>

#include "firmware/firmware_writer.h"
#include "link/device_link.h"
#include "store/file_store.h"

namespace brimsel {

class DeviceSession : private ILinkHandlers {
public:
    DeviceSession(ISerialPort& port, IWatchdogTimer& watchdog, ILinkDisplay& display,
                  IListingView& listingView, std::function<std::string()> portName)
        : link(port, watchdog, display, std::move(portName)),
          store(link, listingView, display),
          firmware(link, display, [this] { store.RequestDirectory(); }) {
        link.SetHandlers(this);
    }
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    DeviceLink link;
    FileStore store;
    FirmwareWriter firmware;

private:
    void ShowDirectoryHeader(const DirectoryCount& count) override { store.ShowDirectoryHeader(count); }
    bool ShowDirectoryEntry(const DirectoryEntryAnswer& entry) override { return store.ShowDirectoryEntry(entry); }
    void ShowFreeSpace(const FreeSpaceAnswer& free) override { store.ShowFreeSpace(free); }
    void RequestDirectory() override {
        // Only the answers to a create and to an erase-all ask for it; a create's listing
        // checks the file it made.
        if (!link.Queue().empty() && link.Queue().head().code == cmdCreateFile) store.FileCreated();
        else store.RequestDirectory();
    }
    void ReportProgram(const ChunkReport& report) override { firmware.ReportProgram(report); }
    void ReportVerify(const ChunkReport& report) override { firmware.ReportVerify(report); }
    void ReportEepromProgram(const ChunkReport& report) override { firmware.ReportEepromProgram(report); }
    void ReportEepromVerify(const ChunkReport& report) override { firmware.ReportEepromVerify(report); }
    void DescribeCut(CutWrite& cut) const override {
        store.DescribeCut(cut);
        if (!cut.Cut()) firmware.DescribeCut(cut);
    }
};

}  // namespace brimsel
