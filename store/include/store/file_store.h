#pragma once
// The device's file store: the directory listing with the free memory, adding a file,
// deleting one file and erasing all. Every operation only queues commands; the answers
// come back through the dispatcher's hooks.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/device_link.h"
#include "store/file_grid.h"
#include "store/queue_outcome.h"

namespace brimsel {

inline constexpr std::uint16_t ftYearPlan = 0x0001;
inline constexpr std::uint16_t ftIntersection = 0x5A17;
inline constexpr std::uint16_t ftProgram = 0x8000;

namespace store_text {
inline constexpr const char* kTooBig = "Файл слишком большой";
inline constexpr const char* kBadFormat = "Неверный формат файла";
}  // namespace store_text

// Text for a file type code.
std::string FileTypeName(std::uint16_t code);

// Intersection organisation file: the c bytes from file byte 1024 on, read with the file
// taken as a ring; c is the 16-bit value at bytes 1029-1030. The file must hold at least 1031
// bytes (callers check).
std::vector<std::uint8_t> ExtractRingData(const std::vector<std::uint8_t>& file);

// One upload as it goes to the device: the create-file header and the data it announces.
struct UploadPlan {
    std::uint16_t type = 0;
    std::vector<std::uint8_t> header;  // TBlockDescription as sent
    std::vector<std::uint8_t> data;
};

// Builds the header and data of an upload from the path (UTF-8) and the file's content.
// Returns false when the content is not of the form its extension promises.
bool PlanUpload(const std::string& path, std::vector<std::uint8_t> content, UploadPlan& plan);

// The listing as data, beside the grid: one entry per file the last count announced, and
// the free memory of the last answer to it.
struct DirectoryEntry {
    int index = 0;
    bool received = false;  // false until its answer arrived
    std::string name;       // as the device stores it: code page 1251
    std::uint16_t type = 0;
    std::uint16_t size = 0;
};
struct DirectoryListing {
    std::vector<DirectoryEntry> entries;
    std::optional<std::uint16_t> freeMemory;  // empty until the answer of this listing
};

// No upload can exceed 65535 bytes of header and data, and a ring block lies within the
// first 1024 + 65535 bytes unless it wraps, which needs the file to be shorter than that.
// So of a longer file this much decides the upload exactly as the whole would.
inline constexpr std::size_t kUploadReadLimit = 1024 + 0xFFFF + 1;

class FileStore {
public:
    FileStore(DeviceLink& link, IFileGrid& grid, ILinkDisplay& display);

    // listing
    void RequestDirectory();
    void ShowDirectoryHeader(Bytes payload);
    void RequestDirectoryEntries(int n);
    void ShowDirectoryEntry(Bytes payload);
    void ShowFreeSpace(Bytes payload);
    std::int32_t FreeSpace() const noexcept { return freeSpace_; }
    const DirectoryListing& Listing() const noexcept { return listing_; }

    // upload
    // Queues the upload of `content` under the device name made from `path` (UTF-8); of a
    // longer file the first kUploadReadLimit bytes suffice. Checks the data first: refused
    // (and said on the status line) when it is not of the form its extension promises or
    // does not fit into FreeSpace, without opening the port. Otherwise opens the port
    // (ActivateComm) and queues, or queues nothing when it cannot be opened (NoPort).
    QueueOutcome QueueUpload(const std::string& path, std::vector<std::uint8_t> content);

    // delete and erase
    // Deletes the file listed in grid row `row` (heading = row 0); a row that lists no file,
    // or no row at all (-1), does nothing.
    void DeleteFile(int row);
    // Queue the erasure of all files (the device's answer brings a fresh listing), or the
    // deletion of the file with this entry index and a fresh listing behind it. False, and
    // nothing queued, when the port cannot be opened.
    bool QueueEraseAll();
    bool QueueDelete(std::uint8_t index);

private:
    DeviceLink& link_;
    IFileGrid& grid_;
    ILinkDisplay& display_;
    std::int32_t freeSpace_ = 10000;
    DirectoryListing listing_;
};

}  // namespace brimsel
