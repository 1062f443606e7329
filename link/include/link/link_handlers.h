#pragma once
// The feature handlers the dispatcher calls with the device's decoded answers. Every hook
// does nothing by default, so the link works on its own; the file store and the firmware
// writer override them.
//
// Every hook for an answer is given the command that answer completes, as it was queued:
// its serial number (QueueCommand's) and its record. A feature tells its own command by
// that, never by the queue's head, which the dispatcher removes before some hooks and after
// others.
#include <cstdint>
#include <string>
#include <vector>

#include "link/answers.h"
#include "link/command_queue.h"
#include "link/outcome.h"
#include "link/transfer.h"

namespace brimsel {

// A copy, not a view into the queue: the hook may queue commands, which can move the
// queue's records, and the head may already be gone.
struct CompletedCommand {
    std::uint64_t serial = 0;
    QueuedCommand command;
};

class ILinkHandlers {
public:
    virtual ~ILinkHandlers() = default;
    virtual void ShowDirectoryHeader(const DirectoryCount& /*count*/, const CompletedCommand& /*completed*/) {}
    // False when the answer completes nothing (an index this listing already has); then
    // `completed` is the command it would have completed.
    virtual bool ShowDirectoryEntry(const DirectoryEntryAnswer& /*entry*/, const CompletedCommand& /*completed*/) {
        return true;
    }
    virtual void ShowFreeSpace(const FreeSpaceAnswer& /*free*/, const CompletedCommand& /*completed*/) {}
    // The device answered a create request: it holds the file, and a listing read afresh
    // shows whether it stored it.
    virtual void CreateAnswered(const CompletedCommand& /*completed*/) {}
    // The device answered an erase-all request: the listing read afresh must be empty.
    virtual void EraseAnswered(const CompletedCommand& /*completed*/) {}
    // Chunk reports come asked for or not (the console's EEPROM reports); `completed` is
    // null when the report completes no command.
    virtual void ReportProgram(const ChunkReport& /*report*/, const CompletedCommand* /*completed*/) {}
    virtual void ReportVerify(const ChunkReport& /*report*/, const CompletedCommand* /*completed*/) {}
    virtual void ReportEepromProgram(const ChunkReport& /*report*/, const CompletedCommand* /*completed*/) {}
    virtual void ReportEepromVerify(const ChunkReport& /*report*/, const CompletedCommand* /*completed*/) {}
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
    // The device answered the deletion of the file whose entry index the command carries.
    virtual void DeleteAnswered(const CompletedCommand& /*completed*/) {}
    // The operation ends with `outcome`: a feature adds what it learnt on the way (the
    // device renumbered its files) and starts afresh for the next one.
    virtual void CompleteOutcome(Outcome& /*outcome*/) {}
};

}  // namespace brimsel
