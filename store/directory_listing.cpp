// The directory listing: a count request, one entry request per file and a free-memory
// request. Each answer fills in its own part of the listing; an entry goes where the index
// the device puts into the answer says, not by the order of arrival.
#include "store/file_store.h"

namespace brimsel {

FileStore::FileStore(DeviceLink& link, IListingView& view, ILinkDisplay& display)
    : link_(link), view_(view), display_(display) {}

void FileStore::RequestDirectory() {
    link_.QueueCommand(cmdDirectory, nullptr, 1);
    link_.ResetProgress();
}

void FileStore::ShowDirectoryHeader(const DirectoryCount& count) {
    const int n = count.files;
    listing_.entries.assign(static_cast<std::size_t>(n), DirectoryEntry{});
    for (int i = 0; i < n; ++i) listing_.entries[static_cast<std::size_t>(i)].index = i;
    listing_.freeMemory.reset();
    view_.ListingChanged(listing_);
    const std::optional<std::uint64_t> asked =
        link_.Queue().empty() ? std::nullopt : std::optional<std::uint64_t>(link_.HeadSerial());
    RequestDirectoryEntries(n);
    // The listing an upload's create brought tells, at its free-memory answer, whether the
    // device holds the file.
    for (PendingUpload& upload : uploads_)
        if (asked && upload.checkDirectory == asked) upload.checkFree = link_.LastQueuedSerial();
}

void FileStore::RequestDirectoryEntries(int n) {
    link_.ReserveQueue(link_.Queue().size() + static_cast<std::size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        const std::uint8_t index = static_cast<std::uint8_t>(i);
        link_.QueueCommand(cmdDirectoryEntry, &index, 2);
    }
    link_.QueueCommand(cmdFreeSpace, nullptr, 1);
    link_.ResetProgress();
}

bool FileStore::ShowDirectoryEntry(const DirectoryEntryAnswer& answer) {
    // Each listing asks for entry 0 first; a new request for it begins a new set of rows
    // received (two listings may run one behind the other).
    const CommandQueue& queue = link_.Queue();
    if (!queue.empty() && queue.head().code == cmdDirectoryEntry && queue.head().payload[0] == 0 &&
        seenBatch_ != link_.HeadSerial()) {
        seen_.reset();
        seenBatch_ = link_.HeadSerial();
    }
    // An index the last count did not announce has no row; the listing never grows from it.
    // One already received is a repeated answer, not the one asked for.
    if (answer.index >= listing_.entries.size() || seen_[answer.index]) return false;
    seen_.set(answer.index);
    DirectoryEntry& entry = listing_.entries[answer.index];
    entry.received = true;
    entry.name.assign(answer.name.begin(), answer.name.end());
    entry.type = answer.type;
    entry.size = answer.size;
    view_.ListingChanged(listing_);
    return true;
}

void FileStore::ShowFreeSpace(const FreeSpaceAnswer& free) {
    freeSpace_ = free.bytes;
    listing_.freeMemory = free.bytes;
    view_.ListingChanged(listing_);
    if (!link_.Queue().empty()) CheckUploads();
}

}  // namespace brimsel
