#pragma once
// The device-side state the main window owns, one member per subsystem, wired together:
// the link's dispatcher calls into the file store and the firmware writer. Plain C++, so
// the end-to-end tests drive exactly what the window drives.
#include <functional>
#include <string>

#include "firmware/firmware_writer.h"
#include "link/device_link.h"
#include "store/file_store.h"

namespace brimsel {

class DeviceSession : private ILinkHandlers {
public:
    DeviceSession(ISerialPort& port, IWatchdogTimer& watchdog, ILinkDisplay& display,
                  IFileGrid& grid, std::function<std::string()> portName)
        : link(port, watchdog, display, std::move(portName)),
          store(link, grid, display),
          firmware(link, display, [this] { store.RequestDirectory(); }) {
        link.SetHandlers(this);
    }
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    DeviceLink link;
    FileStore store;
    FirmwareWriter firmware;

private:
    void ShowDirectoryHeader(Bytes payload) override { store.ShowDirectoryHeader(payload); }
    void ShowDirectoryEntry(Bytes payload) override { store.ShowDirectoryEntry(payload); }
    void ShowFreeSpace(Bytes payload) override { store.ShowFreeSpace(payload); }
    void RequestDirectory() override { store.RequestDirectory(); }
    void ReportProgram(Bytes body) override { firmware.ReportProgram(body); }
    void ReportVerify(Bytes body) override { firmware.ReportVerify(body); }
    void ReportEepromProgram(Bytes body) override { firmware.ReportEepromProgram(body); }
    void ReportEepromVerify(Bytes body) override { firmware.ReportEepromVerify(body); }
};

}  // namespace brimsel
