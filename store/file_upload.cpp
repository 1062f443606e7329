// Adding a file: a create-file request carrying the header, then the data in pieces of at
// most 32 bytes, each placed by its offset from the first byte of the header. The device's
// answer to the create request queues a fresh listing behind the data.
#include <algorithm>
#include <cstring>

#include "store/cp1251.h"
#include "store/file_store.h"

namespace brimsel {

namespace {

constexpr std::size_t kRingStart = 1024;
constexpr std::size_t kRingCountOffset = 1029;
constexpr std::size_t kMinRingFile = 1031;
constexpr std::size_t kWholePathLimit = 200;
// A header of 7 + m bytes travels in one frame of L = h + 1 <= 250, and m is odd.
static_assert(7 + kMaxStoredName + 1 <= 250 && kMaxStoredName % 2 == 1);
constexpr std::size_t kChunkData = 32;
constexpr std::size_t kUploadReserve = 20;

bool IsSeparator(char32_t c) { return c == '\\' || c == ':' || c == '/'; }

std::uint16_t TypeFor(const std::string& path, bool& ring) {
    ring = false;
    const auto dot = path.rfind('.');
    if (dot == std::string::npos) return 0;
    if (std::any_of(path.begin() + static_cast<std::ptrdiff_t>(dot), path.end(), IsSeparator))
        return 0;
    std::string extension = path.substr(dot);
    for (char& c : extension)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (extension == ".VMD") return ftProgram;
    if (extension == ".X0" || extension == ".X1") {
        ring = true;
        return ftIntersection;
    }
    if (extension == ".YPL") return ftYearPlan;
    return 0;
}

void PutWord(std::vector<std::uint8_t>& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

StoredName MakeStoredName(const std::string& utf8Path) {
    StoredName stored;
    // Code page 1251 has one byte a character, so the limits count characters.
    std::u32string characters = Utf8ToUnicode(utf8Path);
    if (characters.size() > kWholePathLimit) {
        const auto cut = std::find_if(characters.rbegin(), characters.rend(), IsSeparator);
        characters = std::u32string(cut.base(), characters.end());
        if (characters.size() > kMaxStoredName) {
            characters.resize(kMaxStoredName);
            stored.cut = true;
        }
    }
    for (const char32_t c : characters) {
        const auto byte = UnicodeToCp1251(c);
        if (!byte && std::find(stored.outsideCp1251.begin(), stored.outsideCp1251.end(), c) == stored.outsideCp1251.end())
            stored.outsideCp1251.push_back(c);
        stored.name.push_back(static_cast<char>(byte.value_or('?')));
    }
    if (stored.name.size() % 2 == 0) stored.name.push_back(' ');
    return stored;
}

std::vector<std::uint8_t> ExtractRingData(const std::vector<std::uint8_t>& file) {
    const std::size_t count = file[kRingCountOffset] | (file[kRingCountOffset + 1] << 8);
    std::vector<std::uint8_t> block;
    block.reserve(count);
    std::size_t position = kRingStart;
    for (std::size_t i = 0; i < count; ++i) {
        block.push_back(file[position]);
        position = position + 1 == file.size() ? 0 : position + 1;
    }
    return block;
}

bool PlanUpload(const std::string& path, std::vector<std::uint8_t> content, UploadPlan& plan) {
    bool ring = false;
    plan.type = TypeFor(path, ring);
    if (ring) {
        if (content.size() < kMinRingFile) return false;
        plan.data = ExtractRingData(content);
    } else {
        plan.data = std::move(content);
    }
    const std::string name = MakeStoredName(path).name;
    const std::size_t m = name.size();
    const std::size_t d = plan.data.size();
    plan.header.clear();
    PutWord(plan.header, plan.type);
    PutWord(plan.header, d + 7 + m);
    plan.header.push_back(static_cast<std::uint8_t>(m));
    plan.header.insert(plan.header.end(), name.begin(), name.end());
    PutWord(plan.header, d);
    return true;
}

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
    link_.ReserveQueue(link_.Queue().size() + 1 + (plan.data.size() + kChunkData - 1) / kChunkData);
    PendingUpload upload;
    upload.name.assign(plan.header.begin() + 5, plan.header.end() - 2);
    upload.dataSize = plan.data.size();
    upload.cost = cost;
    upload.number = static_cast<int>(listing_.entries.size() + uploads_.size()) + 1;
    upload.createSerial = link_.LastQueuedSerial() + 1;
    upload.lastSerial = upload.createSerial + (plan.data.size() + kChunkData - 1) / kChunkData;
    uploads_.push_back(std::move(upload));
    link_.QueueCommand(cmdCreateFile, plan.header.data(),
                       static_cast<std::uint8_t>(plan.header.size() + 1));
    std::uint8_t chunk[3 + kChunkData];
    std::size_t offset = plan.header.size();
    for (std::size_t done = 0; done < plan.data.size();) {
        const std::size_t k = std::min(kChunkData, plan.data.size() - done);
        chunk[0] = static_cast<std::uint8_t>(offset & 0xFF);
        chunk[1] = static_cast<std::uint8_t>((offset >> 8) & 0xFF);
        chunk[2] = static_cast<std::uint8_t>(k);
        std::memcpy(chunk + 3, plan.data.data() + done, k);
        link_.QueueCommand(cmdWriteFileData, chunk, static_cast<std::uint8_t>(k + 4));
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
        cut.bytesDone = std::min<std::size_t>(upload.dataSize, chunks * kChunkData);
        cut.bytesTotal = upload.dataSize;
        return;
    }
}

}  // namespace brimsel
