#pragma once
// An upload planned from a file's path and content before anything is queued: the type its
// extension gives, the name the device stores it under, the create-file header and the
// data (for an intersection organisation file, the ring block within it).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/stored_name.h"

namespace brimsel {

// Intersection organisation file: the c bytes from file byte 1024 on, read with the file
// taken as a ring; c is the 16-bit value at bytes 1029-1030. The file must hold at least 1031
// bytes (callers check).
std::vector<std::uint8_t> ExtractRingData(const std::vector<std::uint8_t>& file);

// The file gives the device nothing to store: it is empty, or an intersection organisation
// file whose ring block has length 0. Both are refused alike, before anything is queued.
bool NothingToStore(const std::string& path, const std::vector<std::uint8_t>& content);

// One upload as it goes to the device: the create-file header and the data it announces.
struct UploadPlan {
    std::uint16_t type = 0;
    std::vector<std::uint8_t> header;  // the block description as sent
    std::vector<std::uint8_t> data;
};

// Builds the header and data of an upload from the path (UTF-8) and the file's content.
// Returns false when the content is not of the form its extension promises.
bool PlanUpload(const std::string& path, std::vector<std::uint8_t> content, UploadPlan& plan);

// No upload can exceed 65535 bytes of header and data, and a ring block lies within the
// first 1024 + 65535 bytes unless it wraps, which needs the file to be shorter than that.
// So of a longer file this much decides the upload exactly as the whole would.
inline constexpr std::size_t kUploadReadLimit = 1024 + 0xFFFF + 1;

}  // namespace brimsel
