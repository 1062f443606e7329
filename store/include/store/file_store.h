#pragma once
// The device's file store: the directory listing with the free memory, adding a file,
// deleting one file and erasing all. Every operation only queues commands; the answers
// come back through the dispatcher's hooks.
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/device_link.h"
#include "link/queue_outcome.h"
#include "link/transfer.h"
#include "store/directory_listing.h"
#include "store/expected_directory.h"
#include "store/listed_files.h"
#include "store/upload_plan.h"

namespace brimsel {

class FileStore {
public:
    FileStore(DeviceLink& link, IListingView& view, ILinkDisplay& display);

    // listing
    // Opens the port (ActivateComm) and queues a listing; nothing queued when the port
    // cannot be opened.
    QueueOutcome QueueListing();
    // Opens the port and queues the free-memory request alone: the listing's entries stay
    // as they are, its free memory and FreeSpace follow the answer. Nothing queued when
    // the port cannot be opened.
    QueueOutcome QueueFreeSpace();
    void RequestDirectory();
    // The answers to the listing's requests, each with the request it answers.
    void ShowDirectoryHeader(const DirectoryCount& count, const CompletedCommand& request);
    void RequestDirectoryEntries(int n);
    // False, and nothing shown, for an index the listing does not announce or already has.
    bool ShowDirectoryEntry(const DirectoryEntryAnswer& entry, const CompletedCommand& request);
    // The free memory; it ends the listing being read, if a count came.
    void ShowFreeSpace(const FreeSpaceAnswer& free);
    // The device answered the create request `request`: a fresh listing, which tells
    // whether the file is there.
    void FileCreated(const CompletedCommand& request);
    // The device acknowledged the deletion `request` or erasing every file (a fresh
    // listing follows).
    void FileDeleted(const CompletedCommand& request);
    void AllErased(const CompletedCommand& request);
    std::int32_t FreeSpace() const noexcept { return freeSpace_; }
    const DirectoryListing& Listing() const noexcept { return listing_; }

    // upload
    // Queues the upload of `content` under the device name made from `path` (UTF-8); of a
    // longer file the first kUploadReadLimit bytes suffice. Checks the data first: refused
    // (and said on the status line) when it is not of the form its extension promises or
    // does not fit into FreeSpace, without opening the port. Otherwise opens the port
    // (ActivateComm) and queues, or queues nothing when it cannot be opened.
    // The free memory counts what the uploads queued before will take.
    QueueOutcome QueueUpload(const std::string& path, std::vector<std::uint8_t> content);
    // An upload under way: the file, its number in the listing when that is known, what the
    // device took.
    void DescribeCut(CutWrite& cut) const;
    // What the upload or listing under way has done (the head tells which).
    void DescribeTransfer(Transfer& transfer) const;
    // The uploads queued whose create has not gone out.
    void DescribeNotStarted(std::vector<std::string>& names) const;
    // The queue is being dropped: the uploads in it end, and a change that went out without
    // its answer leaves the device's directory unknown.
    void QueueDropping();

    // delete and erase
    // Deletes the file listed in row `row` of the listing (0: the first file); a row that
    // lists no file (the free-memory row, a file whose entry has not come) or no row at all
    // (-1) does nothing.
    void DeleteListed(int row);
    // Deletes the file the technician saw as `seen` (an entry of a listing shown, with its
    // identity when that listing was complete): planned against the directory the deletion
    // will meet, with a fresh listing behind it. A file already on its way out, or no
    // longer there, is not deleted again; the display is told (the notice is the outcome's).
    // When the directory is not known (no complete listing, or a change cut off unanswered),
    // a listing is read first and the file is looked up in it. Nothing queued when the port
    // cannot be opened.
    QueueOutcome DeleteFile(const DirectoryEntry& seen);
    // Queue the erasure of all files (the device's answer brings a fresh listing), or the
    // deletion of the file with this entry index in the listing read last. Nothing queued
    // when the port cannot be opened.
    QueueOutcome QueueEraseAll();
    QueueOutcome QueueDelete(std::uint8_t index);
    // The operation ends: it says whether a listing on its way renumbered the files.
    void CompleteOutcome(Outcome& outcome);

private:
    // An upload from its queueing until a complete listing read after its create was
    // acknowledged, or until the queue is dropped.
    struct PendingUpload {
        std::string name;  // as the device stores it, code page 1251
        std::string shownName;  // the same in UTF-8, without the padding space
        std::size_t dataSize = 0;
        std::size_t cost = 0;  // of the free memory: header, data and the device's reserve
        std::uint64_t createSerial = 0;
        std::uint64_t lastSerial = 0;  // its last data chunk
        bool created = false;          // the device acknowledged the create
    };
    // The upload whose command is the head: whether the device acknowledged its create,
    // and the data bytes it acknowledged. What a progress display shows and what a cut
    // leaves are both told from it.
    struct UploadUnderWay {
        const PendingUpload* upload = nullptr;
        bool created = false;
        std::size_t bytesDone = 0;
    };
    std::optional<UploadUnderWay> CurrentUpload() const;
    std::size_t ReservedBytes() const noexcept;
    // A change is queued behind the command `serial`: entries read behind it would
    // describe another directory than the count that command asks for.
    bool ChangeQueuedBehind(std::uint64_t serial) const noexcept { return changeEnd_ > serial + 1; }
    // A change or a listing is queued behind the command `serial`: a listing it would bring
    // would only be read to be replaced.
    bool ReceiptQueuedBehind(std::uint64_t serial) const noexcept { return receiptEnd_ > serial + 1; }
    // A listing is being read or will be: one queued, or a change queued that brings one.
    bool ListingComing() const noexcept;
    void NoteListingQueued(std::uint64_t serial) noexcept { receiptEnd_ = serial + 1; }
    void NoteChangeQueued(std::uint64_t serial) noexcept { receiptEnd_ = changeEnd_ = serial + 1; }
    void ListingComplete();
    // Plans the deletion of file `id` at the tail of the queue: its index there, and the
    // listing behind it.
    QueueOutcome PlanDeletion(std::uint64_t id, const std::string& name);
    // A listing told the directory afresh: the deletions still queued are planned against
    // it, and those that waited for it are planned now.
    void PlanAgain();

    DeviceLink& link_;
    IListingView& view_;
    ILinkDisplay& display_;
    std::int32_t freeSpace_ = 10000;
    DirectoryListing listing_;
    std::vector<PendingUpload> uploads_;
    // The entry indexes this listing has received, and the serial of the request for entry
    // 0 that began it.
    std::bitset<256> seen_;
    std::optional<std::uint64_t> seenBatch_;
    bool countSeen_ = false;  // a count came whose listing has not reached its free memory
    // An entry answered past the count: the listing is read once more, then given up.
    bool torn_ = false;
    DirectoryEntry tornEntry_;  // the entry answered past the count, for the ending
    int rereads_ = 0;

    // What the device must hold, and the changes planned in the queue.
    ExpectedDirectory expected_;
    // One past the serial of the last command queued that is a change, or a change or a
    // listing (0: none).
    std::uint64_t changeEnd_ = 0;
    std::uint64_t receiptEnd_ = 0;
    // Deletions waiting for a listing that tells the directory: the file seen, found by
    // its identity, or by its place, name and size when the directory was not known.
    struct Deferred {
        DirectoryEntry seen;
        bool byPlace = false;
    };
    std::vector<Deferred> deferred_;
    bool Deferred(std::uint64_t id) const noexcept;
    bool renumbered_ = false;
    std::vector<Notice> notices_;  // of deletions planned on the answer path, for the ending
    // Changes acknowledged since the last complete listing, and the opening of the port it
    // was read on (0: none): a file number is told only from a listing of this opening
    // with nothing since that renumbers files.
    int changesSinceListing_ = 0;
    std::uint64_t listingOpening_ = 0;
};

}  // namespace brimsel
