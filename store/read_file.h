#pragma once
// Reads a file named by a UTF-8 path, up to a limit, and tells its full size; a failure
// comes back as a text naming the path and the system's reason.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brimsel {

struct FileContent {
    std::vector<std::uint8_t> bytes;  // at most the limit
    std::uint64_t fullSize = 0;
};

// Nothing and `error` set when the file cannot be read.
std::optional<FileContent> ReadFilePrefix(const std::string& utf8Path, std::size_t limit,
                                          std::string& error);

// True when the path names an existing regular file (or a link to one).
bool IsExistingFile(const std::string& utf8Path);

// The path in the form Windows opens whatever its length: an absolute path on a drive
// gets the \\?\ prefix, which passes it to the file system as it is instead of stopping at
// 260 characters where long paths are not enabled for the machine. Any other path, and
// every path on a system without drive letters, is returned unchanged. The reading
// functions above use it.
std::filesystem::path LongPathForm(const std::filesystem::path& path);

}  // namespace brimsel
