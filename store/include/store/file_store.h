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
#include "store/directory_listing.h"
#include "store/listing_text.h"
#include "store/upload_plan.h"

namespace brimsel {

class FileStore {
public:
    FileStore(DeviceLink& link, IListingView& view, ILinkDisplay& display);

    // listing
    // Opens the port (ActivateComm) and queues a listing; false, and nothing queued, when
    // the port cannot be opened.
    bool QueueListing();
    void RequestDirectory();
    void ShowDirectoryHeader(const DirectoryCount& count);
    void RequestDirectoryEntries(int n);
    // False, and nothing shown, for an index the listing does not announce or already has.
    bool ShowDirectoryEntry(const DirectoryEntryAnswer& entry);
    void ShowFreeSpace(const FreeSpaceAnswer& free);
    // The device answered a create request (the head): a fresh listing, which tells
    // whether the file is there.
    void FileCreated();
    std::int32_t FreeSpace() const noexcept { return freeSpace_; }
    const DirectoryListing& Listing() const noexcept { return listing_; }

    // upload
    // Queues the upload of `content` under the device name made from `path` (UTF-8); of a
    // longer file the first kUploadReadLimit bytes suffice. Checks the data first: refused
    // (and said on the status line) when it is not of the form its extension promises or
    // does not fit into FreeSpace, without opening the port. Otherwise opens the port
    // (ActivateComm) and queues, or queues nothing when it cannot be opened (NoPort).
    // The free memory counts what the uploads queued before will take. The listing that
    // follows each upload tells whether the device holds the file (name and size); if not,
    // the operation ends with Outcome::NotStored.
    QueueOutcome QueueUpload(const std::string& path, std::vector<std::uint8_t> content);
    // An upload under way: the file, its number in the listing, what the device took.
    void DescribeCut(CutWrite& cut) const;

    // delete and erase
    // Deletes the file listed in row `row` of the listing (0: the first file); a row that
    // lists no file (the free-memory row, a file whose entry has not come) or no row at all
    // (-1) does nothing.
    void DeleteListed(int row);
    // Queue the erasure of all files (the device's answer brings a fresh listing), or the
    // deletion of the file with this entry index and a fresh listing behind it. False, and
    // nothing queued, when the port cannot be opened.
    bool QueueEraseAll();
    bool QueueDelete(std::uint8_t index);

private:
    // An upload from its queueing until the listing after it has been read.
    struct PendingUpload {
        std::string name;  // as the device stores it, code page 1251
        std::size_t dataSize = 0;
        std::size_t cost = 0;  // of the free memory: header, data and the device's reserve
        int number = 0;        // the number it should get in the listing
        std::uint64_t createSerial = 0;
        std::uint64_t lastSerial = 0;  // its last data chunk
        std::optional<std::uint64_t> checkDirectory;  // the listing its create brought
        std::optional<std::uint64_t> checkFree;       // that listing's free-memory request
    };
    std::size_t ReservedBytes() const noexcept;
    void ForgetEndedUploads();
    void CheckUploads();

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
};

}  // namespace brimsel
