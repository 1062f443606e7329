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
// device must hold (the last complete listing, a file more at the end for each create the
// device acknowledged, the entry gone for each delete, none after erasing) and checks the
// listing against it. Any other listing ends the operation, saying what the device holds.
//
// Deleting one file by a double click on its row: the row is the one under the pointer,
// never merely the selected one, so a double click beside a file must not delete another.
#include "store/file_store.h"

#include <algorithm>
#include <span>

#include "link/cp1251.h"
#include "link/requests.h"

namespace brimsel {

namespace {

// The device keeps this much of its free memory beyond an upload's header and data.
constexpr std::size_t kUploadReserve = 20;

// A stored name as messages show it: in UTF-8, without the space the device pads a name of
// even length with.
std::string ShownName(const std::string& cp1251) {
    std::string name = Cp1251ToUtf8(reinterpret_cast<const std::uint8_t*>(cp1251.data()), cp1251.size());
    if (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

}  // namespace

FileStore::FileStore(DeviceLink& link, IListingView& view, ILinkDisplay& display)
    : link_(link), view_(view), display_(display) {}

// --- the listing ---

QueueOutcome FileStore::QueueListing() {
    if (!link_.ActivateComm()) return PortNotOpened(link_.OpeningFailure());
    RequestDirectory();
    return {};
}

QueueOutcome FileStore::QueueFreeSpace() {
    if (!link_.ActivateComm()) return PortNotOpened(link_.OpeningFailure());
    link_.QueueCommand(CommandCode::FreeSpace, nullptr, 1);
    link_.ResetProgress();
    return {};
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
    // The free memory ends a listing; one whose every entry came is the directory now.
    const CommandQueue& queue = link_.Queue();
    if (countSeen_ && !queue.empty() && queue.head().code == CommandCode::FreeSpace) {
        countSeen_ = false;
        if (std::all_of(listing_.entries.begin(), listing_.entries.end(),
                        [](const DirectoryEntry& e) { return e.received; }))
            ListingComplete();
    }
}

void FileStore::ListingComplete() {
    std::optional<Outcome> mismatch;
    if (changed_) mismatch = CheckListing();
    // Reused, not rebuilt: the names keep their room from one listing to the next.
    expected_.resize(listing_.entries.size());
    for (std::size_t i = 0; i < expected_.size(); ++i) {
        expected_[i].name = listing_.entries[i].name;
        expected_[i].size = expected_[i].sizeWithHeader = listing_.entries[i].size;
        expected_[i].made = false;
    }
    directoryKnown_ = true;
    deletedAsked_.clear();
    changed_ = false;
    changesSinceListing_ = 0;
    listingOpening_ = link_.Openings();
    // The uploads this listing has shown no longer take free memory of their own.
    std::erase_if(uploads_, [](const PendingUpload& u) { return u.created; });
    if (mismatch) link_.EndAfterHead(std::move(*mismatch));
}

std::optional<Outcome> FileStore::CheckListing() const {
    const std::vector<DirectoryEntry>& listed = listing_.entries;
    const auto holds = [](const DirectoryEntry& l, const ExpectedFile& e) {
        return l.name == e.name && (l.size == e.size || (e.made && l.size == e.sizeWithHeader));
    };
    ListingDiff diff;
    if (!directoryKnown_) {
        // Only the uploads acknowledged since are known: they must be the last files.
        const std::size_t n = expected_.size();
        const std::size_t first = listed.size() >= n ? listed.size() - n : 0;
        for (std::size_t i = 0; i < n; ++i)
            if (listed.size() < n || !holds(listed[first + i], expected_[i]))
                diff.notStored.push_back(ShownName(expected_[i].name));
    } else {
        if (listed.size() == expected_.size() && std::equal(listed.begin(), listed.end(), expected_.begin(), holds))
            return std::nullopt;
        // Each file that must be there, matched with the first listed one that holds it.
        std::vector<bool> matched(listed.size(), false);
        std::vector<std::string> lost;
        for (const ExpectedFile& e : expected_) {
            std::size_t i = 0;
            while (i < listed.size() && (matched[i] || !holds(listed[i], e))) ++i;
            if (i < listed.size()) matched[i] = true;
            else if (e.made) diff.notStored.push_back(ShownName(e.name));
            else lost.push_back(ShownName(e.name));
        }
        if (!lost.empty()) {
            for (const std::string& name : deletedAsked_) diff.deleted.push_back(ShownName(name));
            diff.deleted.insert(diff.deleted.end(), lost.begin(), lost.end());
        }
        for (std::size_t i = 0; i < listed.size(); ++i) {
            if (matched[i]) continue;
            std::vector<int> numbers;
            for (std::size_t j = 0; j < listed.size(); ++j)
                if (listed[j].name == listed[i].name) numbers.push_back(static_cast<int>(j) + 1);
            if (numbers.size() == 1) {
                diff.unexpected.push_back({ShownName(listed[i].name), static_cast<int>(i) + 1});
                continue;
            }
            const std::string name = ShownName(listed[i].name);
            const bool told = std::any_of(diff.copies.begin(), diff.copies.end(),
                                          [&](const ListingDiff::Copies& c) { return c.numbers == numbers; });
            if (!told) diff.copies.push_back({name, std::move(numbers)});
        }
    }
    if (!diff.notStored.empty() && diff.deleted.empty() && diff.copies.empty() && diff.unexpected.empty() &&
        diff.notStored.size() == 1) {
        // The one thing wrong: the device did not store the file.
        Outcome outcome = Outcome::Of(Outcome::Kind::NotStored);
        outcome.file = diff.notStored.front();
        for (const ExpectedFile& e : expected_)
            if (e.made && ShownName(e.name) == outcome.file) outcome.fileSize = e.size;
        return outcome;
    }
    if (diff.Empty() && !directoryKnown_) return std::nullopt;
    Outcome outcome = Outcome::Of(Outcome::Kind::ListingMismatch);
    outcome.listing = std::move(diff);
    return outcome;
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
    upload.createSerial = link_.LastQueuedSerial() + 1;
    upload.lastSerial = upload.createSerial + (plan.data.size() + kChunkSize - 1) / kChunkSize;
    uploads_.push_back(std::move(upload));
    link_.QueueCommand(CommandCode::CreateFile, plan.header.data(),
                       static_cast<std::uint8_t>(plan.header.size() + 1));
    std::uint8_t chunk[kDataChunkHeader + kChunkSize];
    std::size_t offset = plan.header.size();
    for (std::size_t done = 0; done < plan.data.size();) {
        const std::size_t k = std::min(kChunkSize, plan.data.size() - done);
        const DataChunk data{static_cast<std::uint16_t>(offset & 0xFFFF), std::span<const std::uint8_t>(plan.data).subspan(done, k)};
        const std::size_t size = EncodeDataChunk(data, chunk);
        link_.QueueCommand(CommandCode::WriteFileData, chunk, static_cast<std::uint8_t>(size + 1));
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

void FileStore::FileCreated() {
    // Called while the create request is still the head: the device now holds one file
    // more, last, and the listing this answer brings must show it.
    const std::uint64_t created = link_.HeadSerial();
    for (PendingUpload& upload : uploads_) {
        if (upload.createSerial != created) continue;
        upload.created = true;
        ExpectedFile file;
        file.name = upload.name;
        file.size = static_cast<std::uint16_t>(upload.dataSize);
        file.sizeWithHeader = static_cast<std::uint16_t>(upload.dataSize + 7 + upload.name.size());
        file.made = true;
        expected_.push_back(std::move(file));
    }
    changed_ = true;
    ++changesSinceListing_;
    RequestDirectory();
}

void FileStore::FileDeleted(std::uint8_t index) {
    changed_ = true;
    ++changesSinceListing_;
    if (directoryKnown_ && index < expected_.size()) {
        deletedAsked_.push_back(expected_[index].name);
        expected_.erase(expected_.begin() + index);
    } else {
        ForgetDirectory();
    }
}

void FileStore::AllErased() {
    directoryKnown_ = true;
    expected_.clear();
    deletedAsked_.clear();
    changed_ = true;
    ++changesSinceListing_;
    RequestDirectory();
}

void FileStore::ForgetDirectory() {
    directoryKnown_ = false;
    expected_.clear();
    deletedAsked_.clear();
}

void FileStore::QueueDropping() {
    const CommandQueue& queue = link_.Queue();
    if (!queue.empty() && link_.HeadWentOut()) {
        const CommandCode head = queue.head().code;
        // The device may have made the change or not: only a listing tells.
        if (head == CommandCode::CreateFile || head == CommandCode::DeleteFile || head == CommandCode::ClearAll) {
            ForgetDirectory();
            ++changesSinceListing_;
        }
    }
    // The changes' receipt is dropped with the queue; a later listing only shows the directory.
    changed_ = false;
    countSeen_ = false;
    uploads_.clear();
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
    if (directoryKnown_ && listingOpening_ != 0 && listingOpening_ == link_.Openings() &&
        changesSinceListing_ == (cut.created ? 1 : 0))
        cut.number = static_cast<int>(expected_.size()) + (cut.created ? 0 : 1);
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
    link_.QueueCommand(CommandCode::ClearAll, nullptr, 1);
    link_.ResetProgress();
    return {};
}

void FileStore::DeleteListed(int row) {
    if (row < 0) return;
    if (const DirectoryEntry* file = ListedFile(listing_, static_cast<std::size_t>(row)))
        QueueDelete(static_cast<std::uint8_t>(file->index));
}

QueueOutcome FileStore::QueueDelete(std::uint8_t index) {
    if (!link_.ActivateComm()) return PortNotOpened(link_.OpeningFailure());
    link_.QueueCommand(CommandCode::DeleteFile, &index, 2);
    RequestDirectory();
    return {};
}

}  // namespace brimsel
