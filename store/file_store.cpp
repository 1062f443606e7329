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
// Every listing that follows a change is its receipt: the store keeps the directory the
// device must hold as the queue will leave it (expected_directory.h) and checks each
// listing against the directory at its place. Any other listing ends the operation,
// saying what the device holds.
//
// A listing shown is one snapshot of the device: its count and its entries never straddle
// a change. When the count comes while a change or another listing waits behind it, its
// entries would be read after that change, so they are not read at all: the change's own
// listing (every change brings one) shows the device instead. For the same reason an
// upload's create asks for no listing of its own when another change or listing is
// queued behind it: one listing after the last change is the receipt of them all.
//
// Deleting one file by a double click on its row: the row is the one under the pointer,
// never merely the selected one, so a double click beside a file must not delete another.
#include "store/file_store.h"

#include <algorithm>
#include <span>

#include "link/requests.h"

namespace brimsel {

namespace {

// The device keeps this much of its free memory beyond an upload's header and data.
constexpr std::size_t kUploadReserve = 20;

bool IsChange(CommandCode code) noexcept {
    return code == CommandCode::CreateFile || code == CommandCode::DeleteFile || code == CommandCode::ClearAll;
}

// A notice about a file, named as messages show it.
Notice NoticeOf(Notice::Kind kind, const std::string& cp1251Name) { return {kind, ShownName(cp1251Name)}; }

}  // namespace

FileStore::FileStore(DeviceLink& link, IListingView& view, ILinkDisplay& display)
    : link_(link), view_(view), display_(display) {}

// --- the listing ---

QueueOutcome FileStore::QueueListing() {
    // A listing changes nothing: when the port will not open it waits in the queue, counted,
    // for the next opening.
    const bool opened = link_.ActivateComm();
    RequestDirectory();
    if (!opened) return PortNotOpened(link_.OpeningFailure());
    return {};
}

QueueOutcome FileStore::QueueFreeSpace() {
    if (!link_.ActivateComm()) return PortNotOpened(link_.OpeningFailure());
    link_.QueueCommand(CommandCode::FreeSpace, nullptr, 1);
    link_.ResetProgress();
    return {};
}

void FileStore::RequestDirectory() {
    NoteListingQueued(*link_.QueueCommand(CommandCode::Directory, nullptr, 1));
    link_.ResetProgress();
}

bool FileStore::ListingComing() const noexcept {
    return !link_.Queue().empty() && (countSeen_ || receiptEnd_ > link_.HeadSerial());
}

void FileStore::ShowDirectoryHeader(const DirectoryCount& count, const CompletedCommand& request) {
    // Overtaken: a change waits behind this count, and entries read behind it would describe
    // another directory. The change's own listing shows the device.
    if (ChangeQueuedBehind(request.serial)) return;
    const int n = count.files;
    listing_.entries.assign(static_cast<std::size_t>(n), DirectoryEntry{});
    for (int i = 0; i < n; ++i) listing_.entries[static_cast<std::size_t>(i)].index = i;
    listing_.freeMemory.reset();
    view_.ListingChanged(listing_);
    countSeen_ = true;
    RequestDirectoryEntries(n);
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

bool FileStore::ShowDirectoryEntry(const DirectoryEntryAnswer& answer, const CompletedCommand& request) {
    // Each listing asks for entry 0 first; a new request for it begins a new set of rows
    // received (two listings may run one behind the other).
    const std::uint8_t asked = request.command.payload[0];
    if (asked == 0 && seenBatch_ != request.serial) {
        seen_.reset();
        seenBatch_ = request.serial;
    }
    // An index the last count did not announce has no row; the listing never grows from it.
    // Asked for by that index, it answers the command all the same: the device's table is no
    // longer the one counted, and the listing is read again rather than asked for ever.
    if (answer.index >= listing_.entries.size()) {
        if (asked != answer.index) return false;
        torn_ = true;
        tornEntry_.name.assign(answer.name.begin(), answer.name.end());
        tornEntry_.index = answer.index;
        return true;
    }
    // One already received is a repeated answer, not the one asked for.
    if (seen_[answer.index]) return false;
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
    // The free memory ends a listing; one whose every entry came is the directory now.
    if (countSeen_) {
        countSeen_ = false;
        if (torn_) {
            torn_ = false;
            if (rereads_++ == 0) {
                RequestDirectory();
                return;
            }
            // Twice a table that does not hold still while it is read.
            Outcome outcome = Outcome::Of(Outcome::Kind::ListingMismatch);
            outcome.listing.unexpected.push_back({ShownName(tornEntry_.name), tornEntry_.index + 1});
            link_.EndAfterHead(std::move(outcome));
            return;
        }
        if (std::all_of(listing_.entries.begin(), listing_.entries.end(),
                        [](const DirectoryEntry& e) { return e.received; }))
            ListingComplete();
    }
}

void FileStore::ListingComplete() {
    rereads_ = 0;
    bool renumbered = false;
    std::optional<Outcome> mismatch = expected_.Check(listing_.entries, renumbered);
    renumbered_ = renumbered_ || renumbered;
    expected_.Listed(listing_.entries);
    // The identities the listing now carries, for a deletion pointed at it.
    view_.ListingChanged(listing_);
    changesSinceListing_ = 0;
    listingOpening_ = link_.Openings();
    // The uploads this listing has shown no longer take free memory of their own.
    std::erase_if(uploads_, [](const PendingUpload& u) { return u.created; });
    if (mismatch) {
        link_.EndAfterHead(std::move(*mismatch));
        return;
    }
    PlanAgain();
}

void FileStore::CompleteOutcome(Outcome& outcome) {
    outcome.notices.insert(outcome.notices.end(), notices_.begin(), notices_.end());
    notices_.clear();
    outcome.renumbered = outcome.renumbered || renumbered_;
    renumbered_ = false;
    rereads_ = 0;
}

// --- adding a file ---

QueueOutcome FileStore::QueueUpload(const std::string& path, std::vector<std::uint8_t> content) {
    UploadPlan plan;
    if (!PlanUpload(path, std::move(content), plan)) return Refuse(display_, RefusalReason::BadFormat);
    // Computed in full width: a file cut at the read limit still counts all it was given.
    // The uploads already queued take their share of the free memory first.
    const std::uint64_t cost = plan.header.size() + plan.data.size() + kUploadReserve;
    if (static_cast<std::uint64_t>(std::max<std::int64_t>(0, std::int64_t{freeSpace_} - std::int64_t(ReservedBytes()))) <
        cost)
        return Refuse(display_, RefusalReason::NoRoom);

    if (!link_.ActivateComm()) return PortNotOpened(link_.OpeningFailure());
    link_.ReserveQueue(link_.Queue().size() + 1 + (plan.data.size() + kChunkSize - 1) / kChunkSize);
    PendingUpload upload;
    const std::span<const std::uint8_t> name = DecodeCreateFile(plan.header)->name;
    upload.name.assign(name.begin(), name.end());
    upload.shownName = ShownName(upload.name);
    upload.dataSize = plan.data.size();
    upload.cost = cost;
    ExpectedFile file;
    file.name = upload.name;
    file.size = static_cast<std::uint16_t>(upload.dataSize);
    file.sizeWithHeader = static_cast<std::uint16_t>(upload.dataSize + 7 + upload.name.size());
    upload.createSerial =
        *link_.QueueCommand(CommandCode::CreateFile, plan.header.data(), static_cast<std::uint8_t>(plan.header.size() + 1));
    upload.lastSerial = upload.createSerial;
    expected_.PlanCreate(upload.createSerial, std::move(file));
    NoteChangeQueued(upload.createSerial);
    std::uint8_t chunk[kDataChunkHeader + kChunkSize];
    std::size_t offset = plan.header.size();
    for (std::size_t done = 0; done < plan.data.size();) {
        const std::size_t k = std::min(kChunkSize, plan.data.size() - done);
        const DataChunk data{static_cast<std::uint16_t>(offset & 0xFFFF), std::span<const std::uint8_t>(plan.data).subspan(done, k)};
        const std::size_t size = EncodeDataChunk(data, chunk);
        upload.lastSerial = *link_.QueueCommand(CommandCode::WriteFileData, chunk, static_cast<std::uint8_t>(size + 1));
        done += k;
        offset += k;
    }
    uploads_.push_back(std::move(upload));
    return {};
}

std::size_t FileStore::ReservedBytes() const noexcept {
    std::size_t bytes = 0;
    for (const PendingUpload& upload : uploads_) bytes += upload.cost;
    return bytes;
}

void FileStore::FileCreated(const CompletedCommand& request) {
    // The device now holds one file more, last, and a listing after it must show it.
    const std::uint64_t created = request.serial;
    for (PendingUpload& upload : uploads_)
        if (upload.createSerial == created) upload.created = true;
    expected_.Acknowledge(created);
    ++changesSinceListing_;
    // A change or listing queued behind brings the listing that is the receipt of this one.
    if (!ReceiptQueuedBehind(created)) RequestDirectory();
}

void FileStore::FileDeleted(const CompletedCommand& request) {
    // The deletion was planned by the file's identity; its index was that file's place.
    expected_.Acknowledge(request.serial);
    ++changesSinceListing_;
}

void FileStore::AllErased(const CompletedCommand& request) {
    expected_.Acknowledge(request.serial);
    ++changesSinceListing_;
    RequestDirectory();
}

void FileStore::QueueDropping() {
    const CommandQueue& queue = link_.Queue();
    const bool changeOnLine = !queue.empty() && link_.HeadWentOut() && IsChange(queue.head().code);
    if (changeOnLine) ++changesSinceListing_;
    expected_.Dropped(changeOnLine);
    countSeen_ = false;
    torn_ = false;
    uploads_.clear();
    deferred_.clear();
    changeEnd_ = receiptEnd_ = 0;
}

void FileStore::DescribeNotStarted(std::vector<std::string>& names) const {
    if (link_.Queue().empty()) return;
    const std::uint64_t head = link_.HeadSerial();
    for (const PendingUpload& upload : uploads_)
        if (upload.createSerial > head || (upload.createSerial == head && !link_.HeadWentOut()))
            names.push_back(ShownName(upload.name));
}

std::optional<FileStore::UploadUnderWay> FileStore::CurrentUpload() const {
    if (link_.Queue().empty()) return std::nullopt;
    const std::uint64_t head = link_.HeadSerial();
    for (const PendingUpload& upload : uploads_) {
        if (head < upload.createSerial || head > upload.lastSerial) continue;
        UploadUnderWay current{&upload, head > upload.createSerial, 0};
        const std::uint64_t chunks = current.created ? head - upload.createSerial - 1 : 0;
        current.bytesDone = std::min<std::size_t>(upload.dataSize, chunks * kChunkSize);
        return current;
    }
    return std::nullopt;
}

void FileStore::DescribeCut(CutWrite& cut) const {
    const std::optional<UploadUnderWay> current = CurrentUpload();
    // A create that never went out began nothing.
    if (!current || (!current->created && !link_.HeadWentOut())) return;
    const PendingUpload& upload = *current->upload;
    cut.what = CutWrite::What::Upload;
    cut.name = ShownName(upload.name);
    cut.created = current->created;
    // Its number only when a listing of this opening of the port tells it, with no
    // change since but this upload's own create: the file is then the last one.
    if (expected_.Known() && listingOpening_ != 0 && listingOpening_ == link_.Openings() &&
        changesSinceListing_ == (cut.created ? 1 : 0))
        cut.number = static_cast<int>(expected_.Now().size()) + (cut.created ? 0 : 1);
    cut.bytesDone = current->bytesDone;
    cut.bytesTotal = upload.dataSize;
    // The chunk on the line may have been written though its answer never came.
    const bool chunkOut = cut.created && link_.HeadWentOut();
    cut.bytesSent = std::min<std::size_t>(upload.dataSize, cut.bytesDone + (chunkOut ? kChunkSize : 0));
}

void FileStore::DescribeTransfer(Transfer& transfer) const {
    if (link_.Queue().empty()) return;
    if (const std::optional<UploadUnderWay> current = CurrentUpload()) {
        transfer.stage = current->created ? Transfer::Stage::Data : Transfer::Stage::Creating;
        transfer.name = current->upload->shownName;
        transfer.done = current->bytesDone;
        transfer.total = current->upload->dataSize;
        return;
    }
    switch (link_.Queue().head().code) {
        case CommandCode::Directory:
        case CommandCode::DirectoryEntry:
        case CommandCode::FreeSpace:
            transfer.stage = Transfer::Stage::Listing;
            // Until the count has come, the listing's size is not known.
            transfer.total = countSeen_ ? listing_.entries.size() : 0;
            transfer.done = countSeen_ ? seen_.count() : 0;
            return;
        default: return;
    }
}

// --- deleting and erasing ---

QueueOutcome FileStore::QueueEraseAll() {
    if (!link_.ActivateComm()) return PortNotOpened(link_.OpeningFailure());
    const std::uint64_t serial = *link_.QueueCommand(CommandCode::ClearAll, nullptr, 1);
    expected_.PlanErase(serial);
    NoteChangeQueued(serial);
    link_.ResetProgress();
    return {};
}

void FileStore::DeleteListed(int row) {
    if (row < 0) return;
    if (const DirectoryEntry* file = ListedFile(listing_, static_cast<std::size_t>(row))) DeleteFile(*file);
}

QueueOutcome FileStore::QueueDelete(std::uint8_t index) {
    if (index >= listing_.entries.size() || !listing_.entries[index].received) {
        Notice notice{Notice::Kind::FileGone, {}};
        display_.ShowNotice(notice);
        return QueueOutcome::Told(std::move(notice));
    }
    return DeleteFile(listing_.entries[index]);
}

bool FileStore::Deferred(std::uint64_t id) const noexcept {
    return std::any_of(deferred_.begin(), deferred_.end(), [&](const struct Deferred& d) { return d.seen.id == id; });
}

QueueOutcome FileStore::DeleteFile(const DirectoryEntry& seen) {
    // What is not to be deleted is told without opening the port: nothing goes out for it.
    std::optional<std::uint64_t> id;
    if (expected_.Known()) {
        id = expected_.Find(seen);
        const bool already = id && (expected_.DeletionQueued(*id) || Deferred(*id));
        if (!id || already) {
            const Notice notice = NoticeOf(already ? Notice::Kind::AlreadyDeleting : Notice::Kind::FileGone, seen.name);
            display_.ShowNotice(notice);
            return QueueOutcome::Told(notice);
        }
    }
    if (!link_.ActivateComm()) return PortNotOpened(link_.OpeningFailure());
    // The rows shown may no longer be the device's numbering (the directory is not known),
    // or the place the file will have once a deletion or erase ahead is made is the
    // device's to choose: a listing tells it first, and the deletion goes then.
    if (!id || expected_.RenumberingQueued()) {
        DirectoryEntry file = seen;
        if (id) file.id = *id;
        deferred_.push_back({file, !id});
        if (!ListingComing()) RequestDirectory();
        return {};
    }
    return PlanDeletion(*id, seen.name);
}

QueueOutcome FileStore::PlanDeletion(std::uint64_t id, const std::string& name) {
    const std::optional<std::size_t> index = expected_.IndexAtTail(id);
    // Found by its caller, the file is there; what the directory no longer holds is gone.
    if (!index || *index > 0xFF) {
        const Notice notice = NoticeOf(Notice::Kind::FileGone, name);
        display_.ShowNotice(notice);
        return QueueOutcome::Told(notice);
    }
    const auto byte = static_cast<std::uint8_t>(*index);
    const std::uint64_t serial = *link_.QueueCommand(CommandCode::DeleteFile, &byte, 2);
    expected_.PlanDelete(serial, id, name);
    NoteChangeQueued(serial);
    RequestDirectory();
    return {};
}

void FileStore::PlanAgain() {
    // A listing that came with no change since may number the files otherwise than they
    // were planned by: each deletion still waiting takes its file's place anew.
    for (const ExpectedDirectory::Deletion& deletion : expected_.QueuedDeletions()) {
        QueuedCommand* command = link_.Waiting(deletion.serial);
        if (command == nullptr) continue;
        const std::optional<std::size_t> index = expected_.IndexBefore(deletion.serial, deletion.id);
        if (index && *index <= 0xFF) {
            command->payload[0] = static_cast<std::uint8_t>(*index);
            continue;
        }
        // Its file is gone: the command becomes a harmless question, so that nothing else
        // is deleted in its place.
        command->code = CommandCode::FreeSpace;
        command->length = 1;
        command->payload[0] = 0;
        expected_.Cancel(deletion.serial);
        notices_.push_back(NoticeOf(Notice::Kind::FileGone, deletion.name));
    }
    std::vector<struct Deferred> waiting;
    waiting.swap(deferred_);
    for (struct Deferred& deferred : waiting) {
        DirectoryEntry& seen = deferred.seen;
        // Of a directory since forgotten, its identity tells nothing: the file is looked up
        // by its place, name and size in the listing just read.
        if (deferred.byPlace) seen.id = 0;
        const std::optional<std::uint64_t> id = expected_.Find(seen);
        if (id && expected_.RenumberingQueued()) {
            // One deletion at a time, each with the listing that numbers the next.
            seen.id = *id;
            deferred_.push_back({seen, false});
            continue;
        }
        const QueueOutcome planned =
            id ? PlanDeletion(*id, seen.name) : QueueOutcome::Told(NoticeOf(Notice::Kind::FileGone, seen.name));
        // Said with the operation's ending, which the status line would otherwise show over it.
        if (planned.noticed) notices_.push_back(*planned.noticed);
    }
}

}  // namespace brimsel
