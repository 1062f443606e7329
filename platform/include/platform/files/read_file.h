#pragma once
// Reads a file named by a UTF-8 path, up to a limit, and tells its full size; a failure
// comes back as a text naming the path and the system's reason.
//
// The file is read to its end (or to the limit), not to the size the system gives for it:
// a file the kernel makes as it is read tells 0. A file whose size or time of change moved
// while it was read (an editor saving it) is refused, so no half-written content goes on.
//
// Only a regular file is read. A FIFO, a directory or a device node is refused before
// anything could wait on it: the file is opened without blocking and its type checked on
// the open descriptor, so nothing that names a user's file can stall the program.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brimsel {

struct FileContent {
    std::vector<std::uint8_t> bytes;  // at most the limit
    std::uint64_t fullSize = 0;       // at least the bytes read
};

inline constexpr const char* kNotRegularFile = "not a regular file";
inline constexpr const char* kFileChanged = "the file changed while it was read";

// Nothing and `reason` set to the system's reason (or kNotRegularFile, kFileChanged) when the file
// cannot be read.
std::optional<FileContent> ReadFileBytes(const std::string& utf8Path, std::size_t limit,
                                         std::string& reason);

// The same, with `error` the whole message the window shows: the path and the reason.
std::optional<FileContent> ReadFilePrefix(const std::string& utf8Path, std::size_t limit,
                                          std::string& error);

// The path in the form Windows opens whatever its length: an absolute path on a drive
// gets the \\?\ prefix, which passes it to the file system as it is instead of stopping at
// 260 characters where long paths are not enabled for the machine. Any other path, and
// every path on a system without drive letters, is returned unchanged. The reading
// functions above use it.
std::filesystem::path LongPathForm(const std::filesystem::path& path);

}  // namespace brimsel
