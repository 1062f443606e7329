// Each decoded answer goes to the feature that owns its code.
#include "session/device_session.h"

namespace brimsel {

DeviceSession::DeviceSession(ISerialPort& port, IWatchdogTimer& watchdog, ILinkDisplay& display,
                             IListingView& listingView, std::function<std::string()> portName)
    : link(port, watchdog, display, std::move(portName)),
      store(link, listingView, display),
      firmware(link, display, [this] { store.RequestDirectory(); }) {
    link.SetHandlers(this);
}

void DeviceSession::ShowDirectoryHeader(const DirectoryCount& count) { store.ShowDirectoryHeader(count); }

bool DeviceSession::ShowDirectoryEntry(const DirectoryEntryAnswer& entry) { return store.ShowDirectoryEntry(entry); }

void DeviceSession::ShowFreeSpace(const FreeSpaceAnswer& free) { store.ShowFreeSpace(free); }

void DeviceSession::CreateAnswered() { store.FileCreated(); }

void DeviceSession::EraseAnswered() { store.AllErased(); }

void DeviceSession::DeleteAnswered(std::uint8_t index) { store.FileDeleted(index); }

void DeviceSession::QueueDropping() { store.QueueDropping(); }

void DeviceSession::DescribeNotStarted(std::vector<std::string>& names) const { store.DescribeNotStarted(names); }

void DeviceSession::ReportProgram(const ChunkReport& report) { firmware.ReportProgram(report); }

void DeviceSession::ReportVerify(const ChunkReport& report) { firmware.ReportVerify(report); }

void DeviceSession::ReportEepromProgram(const ChunkReport& report) { firmware.ReportEepromProgram(report); }

void DeviceSession::ReportEepromVerify(const ChunkReport& report) { firmware.ReportEepromVerify(report); }

void DeviceSession::DescribeCut(CutWrite& cut) const {
    store.DescribeCut(cut);
    if (!cut.Cut()) firmware.DescribeCut(cut);
}

}  // namespace brimsel
