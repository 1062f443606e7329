#pragma once
// Reads a file named by a UTF-8 path, up to a limit, and tells its full size; a failure
// comes back as a text naming the path and the system's reason.
//
// The file is read to its end (or to the limit), not to the size the system gives for it:
// a file the kernel makes as it is read tells 0.
//
// No half-written content goes on. An editor that saves a file in place writes it in
// pieces, and a reading between two of them finds a prefix whose size and times hold still
// for that moment. So the file is read again after a short settle (kFileSettle) and taken
// only when two readings in a row agree: size, times of change and every byte, neither
// moving while it was read. A file still changing is read again, up to kFileReadings
// readings in all, and then refused as changed (kFileChanged): a save under way is waited
// for, a file written without pause is not taken.
//
// Only a regular file is read. A FIFO, a directory or a device node is refused before
// anything could wait on it: the file is opened without blocking and its type checked on
// the open descriptor, so nothing that names a user's file can stall the program.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "window_words/language.h"

namespace brimsel {

struct FileContent {
    std::vector<std::uint8_t> bytes;  // at most the limit
    std::uint64_t fullSize = 0;       // at least the bytes read
};

inline constexpr const char* kNotRegularFile = "not a regular file";
inline constexpr const char* kFileChanged = "the file changed while it was read";

// Longer than the pause between an editor's writes as it saves, short enough to go
// unnoticed on every file added.
inline constexpr std::chrono::milliseconds kFileSettle{50};
// Readings in all, four settles apart at most, before a file still changing is refused.
inline constexpr int kFileReadings = 5;

// The wait between two readings: a sleep of kFileSettle, unless a test puts its own (a step
// of a writer, or nothing, so that no test sleeps). Replace it before reading, on the one
// thread that reads; an empty one brings the sleep back. Returns the one it replaced.
using FileSettle = std::function<void()>;
FileSettle ReplaceFileSettle(FileSettle settle);

// Nothing and `reason` set to the system's reason (or kNotRegularFile, kFileChanged) when the file
// cannot be read.
std::optional<FileContent> ReadFileBytes(const std::string& utf8Path, std::size_t limit,
                                         std::string& reason);

// The same, with `error` the whole message the window shows, in its language: the path and
// the reason (the system's own words for a reason of the system's).
std::optional<FileContent> ReadFilePrefix(const std::string& utf8Path, std::size_t limit, std::string& error,
                                          Language language = Language::Russian);

// The path in the form Windows opens whatever its length: an absolute path on a drive
// gets the \\?\ prefix, which passes it to the file system as it is instead of stopping at
// 260 characters where long paths are not enabled for the machine. Any other path, and
// every path on a system without drive letters, is returned unchanged. The reading
// functions above use it.
std::filesystem::path LongPathForm(const std::filesystem::path& path);

}  // namespace brimsel
