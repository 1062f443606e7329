// The file store. Every operation only queues commands; the answers come back through
// the dispatcher's hooks.
//
// The listing: a count request, one entry request per file and a free-memory request. Each
// answer fills in its own part of the listing; an entry goes where the index the device
// puts into the answer says, not by the order of arrival.
//
// Adding a file: a create-file request carrying the header, then the data in chunks, each
// placed by its offset from the first byte of the header. The device's answer to the
// create request queues a fresh listing behind the data, which tells whether the device
// holds the file.
//
// Deleting one file by a double click on its row: the row is the one under the pointer,
// never merely the selected one, so a double click beside a file must not delete another.
#include "store/file_store.h"

#include <algorithm>
#include <cstring>

#include "store/cp1251.h"

namespace brimsel {

namespace {

// The device keeps this much of its free memory beyond an upload's header and data.
constexpr std::size_t kUploadReserve = 20;

}  // namespace

FileStore::FileStore(DeviceLink& link, IListingView& view, ILinkDisplay& display)
    : link_(link), view_(view), display_(display) {}

// --- the listing ---

bool FileStore::QueueListing() {
    if (!link_.ActivateComm()) return false;
    RequestDirectory();
    return true;
}

void FileStore::RequestDirectory() {
    link_.QueueCommand(CommandCode::Directory, nullptr, 1);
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
        link_.QueueCommand(CommandCode::DirectoryEntry, &index, 2);
    }
    link_.QueueCommand(CommandCode::FreeSpace, nullptr, 1);
    link_.ResetProgress();
}

bool FileStore::ShowDirectoryEntry(const DirectoryEntryAnswer& answer) {
    // Each listing asks for entry 0 first; a new request for it begins a new set of rows
    // received (two listings may run one behind the other).
    const CommandQueue& queue = link_.Queue();
    if (!queue.empty() && queue.head().code == CommandCode::DirectoryEntry && queue.head().payload[0] == 0 &&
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

// --- adding a file ---

QueueOutcome FileStore::QueueUpload(const std::string& path, std::vector<std::uint8_t> content) {
    UploadPlan plan;
    if (!PlanUpload(path, std::move(content), plan)) return Refuse(display_, Refusal::BadInput, RefusalReason::BadFormat);
    // Computed in full width: a file cut at the read limit still counts all it was given.
    // The uploads already queued take their share of the free memory first.
    const std::uint64_t cost = plan.header.size() + plan.data.size() + kUploadReserve;
    ForgetEndedUploads();
    if (static_cast<std::uint64_t>(std::max<std::int64_t>(0, std::int64_t{freeSpace_} - std::int64_t(ReservedBytes()))) <
        cost)
        return Refuse(display_, Refusal::NoRoom, RefusalReason::NoRoom);

    if (!link_.ActivateComm()) return QueueOutcome::Refused(Refusal::NoPort, link_text::kCannotOpen);
    link_.ReserveQueue(link_.Queue().size() + 1 + (plan.data.size() + kChunkSize - 1) / kChunkSize);
    PendingUpload upload;
    upload.name.assign(plan.header.begin() + 5, plan.header.end() - 2);
    upload.dataSize = plan.data.size();
    upload.cost = cost;
    upload.number = static_cast<int>(listing_.entries.size() + uploads_.size()) + 1;
    upload.createSerial = link_.LastQueuedSerial() + 1;
    upload.lastSerial = upload.createSerial + (plan.data.size() + kChunkSize - 1) / kChunkSize;
    uploads_.push_back(std::move(upload));
    link_.QueueCommand(CommandCode::CreateFile, plan.header.data(),
                       static_cast<std::uint8_t>(plan.header.size() + 1));
    std::uint8_t chunk[3 + kChunkSize];
    std::size_t offset = plan.header.size();
    for (std::size_t done = 0; done < plan.data.size();) {
        const std::size_t k = std::min(kChunkSize, plan.data.size() - done);
        chunk[0] = static_cast<std::uint8_t>(offset & 0xFF);
        chunk[1] = static_cast<std::uint8_t>((offset >> 8) & 0xFF);
        chunk[2] = static_cast<std::uint8_t>(k);
        std::memcpy(chunk + 3, plan.data.data() + done, k);
        link_.QueueCommand(CommandCode::WriteFileData, chunk, static_cast<std::uint8_t>(k + 4));
        done += k;
        offset += k;
    }
    return {};
}

std::size_t FileStore::ReservedBytes() const noexcept {
    std::size_t bytes = 0;
    for (const PendingUpload& upload : uploads_) bytes += upload.cost;
    return bytes;
}

void FileStore::ForgetEndedUploads() {
    // An upload waits for the next of its commands: the create and its data, the listing
    // its create brought, that listing's free-memory request. Once that is no longer
    // queued the queue was dropped, and it waits for nothing.
    const std::uint64_t head = link_.Queue().empty() ? link_.LastQueuedSerial() + 1 : link_.HeadSerial();
    std::erase_if(uploads_, [head](const PendingUpload& u) {
        const std::uint64_t awaited = u.checkFree ? *u.checkFree : u.checkDirectory ? *u.checkDirectory : u.createSerial;
        return awaited < head;
    });
}

void FileStore::FileCreated() {
    // Called while the create request is still the head: its upload is checked against
    // the listing this answer brings.
    const std::uint64_t created = link_.HeadSerial();
    RequestDirectory();
    for (PendingUpload& upload : uploads_)
        if (upload.createSerial == created) upload.checkDirectory = link_.LastQueuedSerial();
}

void FileStore::CheckUploads() {
    const std::uint64_t free = link_.HeadSerial();
    for (auto it = uploads_.begin(); it != uploads_.end();) {
        if (it->checkFree != free) {
            ++it;
            continue;
        }
        // The directory entry gives the data length as this device stores it; a device that
        // counts the header in is taken at its word too.
        const std::uint16_t d = static_cast<std::uint16_t>(it->dataSize);
        const std::uint16_t hd = static_cast<std::uint16_t>(it->dataSize + 7 + it->name.size());
        const bool stored = std::any_of(listing_.entries.begin(), listing_.entries.end(), [&](const DirectoryEntry& e) {
            return e.received && e.name == it->name && (e.size == d || e.size == hd);
        });
        if (!stored) {
            Outcome outcome = Outcome::Of(Outcome::Kind::NotStored);
            outcome.file = Cp1251ToUtf8(reinterpret_cast<const std::uint8_t*>(it->name.data()), it->name.size());
            outcome.fileSize = it->dataSize;
            link_.ArmCompletion(std::move(outcome));
        }
        it = uploads_.erase(it);
    }
}

void FileStore::DescribeCut(CutWrite& cut) const {
    if (link_.Queue().empty()) return;
    const std::uint64_t head = link_.HeadSerial();
    for (const PendingUpload& upload : uploads_) {
        if (head < upload.createSerial || head > upload.lastSerial) continue;
        cut.what = CutWrite::What::Upload;
        cut.name = Cp1251ToUtf8(reinterpret_cast<const std::uint8_t*>(upload.name.data()), upload.name.size());
        cut.number = upload.number;
        cut.created = head > upload.createSerial;
        const std::uint64_t chunks = cut.created ? head - upload.createSerial - 1 : 0;
        cut.bytesDone = std::min<std::size_t>(upload.dataSize, chunks * kChunkSize);
        cut.bytesTotal = upload.dataSize;
        return;
    }
}

// --- deleting and erasing ---

bool FileStore::QueueEraseAll() {
    if (!link_.ActivateComm()) return false;
    link_.QueueCommand(CommandCode::ClearAll, nullptr, 1);
    link_.ResetProgress();
    return true;
}

void FileStore::DeleteListed(int row) {
    if (row < 0) return;
    if (const DirectoryEntry* file = ListedFile(listing_, static_cast<std::size_t>(row)))
        QueueDelete(static_cast<std::uint8_t>(file->index));
}

bool FileStore::QueueDelete(std::uint8_t index) {
    if (!link_.ActivateComm()) return false;
    link_.QueueCommand(CommandCode::DeleteFile, &index, 2);
    RequestDirectory();
    return true;
}

}  // namespace brimsel
