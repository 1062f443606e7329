#pragma once
// The feature handlers the dispatcher calls with the device's decoded answers. Every hook
// does nothing by default, so the link works on its own; the file store and the firmware
// writer override them.
#include <cstdint>
#include <string>
#include <vector>

#include "link/answers.h"
#include "link/outcome.h"
#include "link/transfer.h"

namespace brimsel {

class ILinkHandlers {
public:
    virtual ~ILinkHandlers() = default;
    virtual void ShowDirectoryHeader(const DirectoryCount& /*count*/) {}
    // False when the answer completes nothing (an index this listing already has).
    virtual bool ShowDirectoryEntry(const DirectoryEntryAnswer& /*entry*/) { return true; }
    virtual void ShowFreeSpace(const FreeSpaceAnswer& /*free*/) {}
    // The device answered a create request (the head, still in the queue): it holds the
    // file, and a listing read afresh shows whether it stored it.
    virtual void CreateAnswered() {}
    // The device answered an erase-all request (the head, still in the queue): the listing
    // read afresh must be empty.
    virtual void EraseAnswered() {}
    virtual void ReportProgram(const ChunkReport& /*report*/) {}
    virtual void ReportVerify(const ChunkReport& /*report*/) {}
    virtual void ReportEepromProgram(const ChunkReport& /*report*/) {}
    virtual void ReportEepromVerify(const ChunkReport& /*report*/) {}
    // The queue is about to be dropped (or the technician asks what dropping it would do):
    // the feature whose write is under way says what the device would be left holding.
    virtual void DescribeCut(CutWrite& /*cut*/) const {}
    // What the feature whose write or listing is under way has done of it (the head tells
    // which); asked at any moment, by whoever shows progress.
    virtual void DescribeTransfer(Transfer& /*transfer*/) const {}
    // The same moment: the uploads queued that never began (names in UTF-8), in order.
    virtual void DescribeNotStarted(std::vector<std::string>& /*names*/) const {}
    // The queue is being dropped, the head still in it: a feature forgets what it waited for.
    virtual void QueueDropping() {}
    // The device answered the deletion of the file with this entry index (the head).
    virtual void DeleteAnswered(std::uint8_t /*index*/) {}
    // The operation ends with `outcome`: a feature adds what it learnt on the way (the
    // device renumbered its files) and starts afresh for the next one.
    virtual void CompleteOutcome(Outcome& /*outcome*/) {}
};

}  // namespace brimsel
