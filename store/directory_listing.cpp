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
    RequestDirectoryEntries(n);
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

void FileStore::ShowDirectoryEntry(const DirectoryEntryAnswer& answer) {
    // An index the last count did not announce has no row; the listing never grows from it.
    if (answer.index >= listing_.entries.size()) return;
    DirectoryEntry& entry = listing_.entries[answer.index];
    entry.received = true;
    entry.name.assign(answer.name.begin(), answer.name.end());
    entry.type = answer.type;
    entry.size = answer.size;
    view_.ListingChanged(listing_);
}

void FileStore::ShowFreeSpace(const FreeSpaceAnswer& free) {
    freeSpace_ = free.bytes;
    listing_.freeMemory = free.bytes;
    view_.ListingChanged(listing_);
}

}  // namespace brimsel
