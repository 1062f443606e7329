#pragma once
// The feature handlers the dispatcher calls with the device's decoded answers. Every hook
// does nothing by default, so the link works on its own; the file store and the firmware
// writer override them.
#include "link/answers.h"

namespace brimsel {

class ILinkHandlers {
public:
    virtual ~ILinkHandlers() = default;
    virtual void ShowDirectoryHeader(const DirectoryCount& /*count*/) {}
    virtual void ShowDirectoryEntry(const DirectoryEntryAnswer& /*entry*/) {}
    virtual void ShowFreeSpace(const FreeSpaceAnswer& /*free*/) {}
    // The device took a file or erased them all: the listing is read afresh.
    virtual void RequestDirectory() {}
    virtual void ReportProgram(const ChunkReport& /*report*/) {}
    virtual void ReportVerify(const ChunkReport& /*report*/) {}
    virtual void ReportEepromProgram(const ChunkReport& /*report*/) {}
    virtual void ReportEepromVerify(const ChunkReport& /*report*/) {}
};

}  // namespace brimsel
