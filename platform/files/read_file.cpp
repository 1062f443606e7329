#include "platform/files/read_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include "window_words/filled_text.h"
#include "window_words/file_read_words.h"

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace brimsel {

namespace {

std::filesystem::path FromUtf8(const std::string& utf8) {
    return LongPathForm(std::filesystem::path(std::u8string(utf8.begin(), utf8.end())));
}

std::string SystemReason(int code) { return code != 0 ? std::strerror(code) : "unknown error"; }

// The bytes read agree with the size the system gave before the reading: all of them up to
// the end, or the limit of a longer file. A size of 0 is what files made as they are read
// report; their content is what the reading found.
bool SizeAgrees(std::uint64_t size, std::size_t got, std::size_t limit) {
    if (size == 0) return true;
    if (got == limit) return size >= limit;
    return size == got;
}

// What tells a file rewritten between two looks at it: its size and its times of change.
struct Stamp {
    std::uint64_t size = 0;
    std::int64_t written = 0;
    std::int64_t changed = 0;  // where the system keeps one besides the time of writing
    bool operator==(const Stamp&) const = default;
};

// One reading of the file from its start, up to the limit.
struct Reading {
    Stamp stamp;  // as it was after the reading
    std::vector<std::uint8_t> bytes;
    // Neither the stamp nor the size moved while it was read.
    bool steady = false;
    // A file the kernel makes as it is read: sized 0, yet with content. Each reading makes
    // it anew, so no two need agree.
    bool made = false;
};

Reading Judged(const Stamp& before, const Stamp& after, std::vector<std::uint8_t> bytes, std::size_t limit) {
    Reading reading;
    reading.steady = before == after && SizeAgrees(before.size, bytes.size(), limit);
    reading.made = reading.steady && before.size == 0 && !bytes.empty();
    reading.stamp = after;
    reading.bytes = std::move(bytes);
    return reading;
}

FileSettle& SettleHook() {
    static FileSettle settle;
    return settle;
}

void Settle() {
    if (const FileSettle& settle = SettleHook()) settle();
    else std::this_thread::sleep_for(kFileSettle);
}

// The file read until two readings a settle apart agree in stamp and every byte: an editor
// saving it in place writes it in pieces, and a reading between two of them is a prefix
// whose size holds still for that moment. `read` gives nothing, with `reason`, when the
// system refuses.
template <class Read>
std::optional<FileContent> SettledContent(Read&& read, std::string& reason) {
    std::optional<Reading> last;
    for (int i = 0; i < kFileReadings; ++i) {
        if (last) Settle();
        std::optional<Reading> next = read();
        if (!next) return std::nullopt;
        const bool agrees = next->made || (next->steady && last && last->steady && next->stamp == last->stamp &&
                                           next->bytes == last->bytes);
        if (agrees) {
            FileContent content;
            content.fullSize = std::max<std::uint64_t>(next->stamp.size, next->bytes.size());
            content.bytes = std::move(next->bytes);
            return content;
        }
        last = std::move(next);
    }
    reason = kFileChanged;
    return std::nullopt;
}

#ifdef _WIN32

std::optional<Stamp> StampOf(const std::filesystem::path& path, std::string& reason) {
    std::error_code ec;
    Stamp stamp;
    stamp.size = std::filesystem::file_size(path, ec);
    if (!ec) stamp.written = std::filesystem::last_write_time(path, ec).time_since_epoch().count();
    if (ec) {
        reason = ec.message();
        return std::nullopt;
    }
    return stamp;
}

// Each reading opens the file afresh: one saved by replacing it is then read as it is now.
std::optional<Reading> ReadOnce(const std::filesystem::path& path, std::size_t limit, std::string& reason) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = SystemReason(errno);
        return std::nullopt;
    }
    const auto before = StampOf(path, reason);
    if (!before) return std::nullopt;
    std::vector<std::uint8_t> bytes(limit);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
    if (in.bad()) {
        reason = SystemReason(errno);
        return std::nullopt;
    }
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    const auto after = StampOf(path, reason);
    if (!after) return std::nullopt;
    return Judged(*before, *after, std::move(bytes), limit);
}

std::optional<FileContent> ReadRegular(const std::string& utf8Path, std::size_t limit, std::string& reason) {
    const auto path = FromUtf8(utf8Path);
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec) {
        reason = ec.message();
        return std::nullopt;
    }
    // Windows opens no FIFO by a plain path; a directory or a device is still no file.
    if (!std::filesystem::is_regular_file(status)) {
        reason = kNotRegularFile;
        return std::nullopt;
    }
    return SettledContent([&] { return ReadOnce(path, limit, reason); }, reason);
}

#else

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

Stamp StampOf(const struct stat& status) {
    constexpr std::int64_t kNano = 1'000'000'000;
    Stamp stamp;
    stamp.size = static_cast<std::uint64_t>(status.st_size);
    stamp.written = static_cast<std::int64_t>(status.st_mtim.tv_sec) * kNano + status.st_mtim.tv_nsec;
    stamp.changed = static_cast<std::int64_t>(status.st_ctim.tv_sec) * kNano + status.st_ctim.tv_nsec;
    return stamp;
}

// Every reading goes through the one descriptor, from the file's start: a file saved by
// replacing it is the version opened, read whole.
std::optional<Reading> ReadOnce(int fd, std::size_t limit, std::string& reason) {
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        reason = SystemReason(errno);
        return std::nullopt;
    }
    // Read to the end, whatever the size said: a file the kernel makes as it is read
    // (/proc) tells 0, and a file being saved may be longer or shorter by now.
    std::vector<std::uint8_t> bytes(limit);
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::pread(fd, bytes.data() + got, limit - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = SystemReason(errno);
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    struct stat after {};
    if (::fstat(fd, &after) != 0) {
        reason = SystemReason(errno);
        return std::nullopt;
    }
    return Judged(StampOf(before), StampOf(after), std::move(bytes), limit);
}

std::optional<FileContent> ReadRegular(const std::string& utf8Path, std::size_t limit, std::string& reason) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const Descriptor fd(::open(utf8Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        reason = SystemReason(errno);
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        reason = SystemReason(errno);
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        reason = kNotRegularFile;
        return std::nullopt;
    }
    return SettledContent([&] { return ReadOnce(fd.get(), limit, reason); }, reason);
}

#endif

}  // namespace

FileSettle ReplaceFileSettle(FileSettle settle) { return std::exchange(SettleHook(), std::move(settle)); }

std::filesystem::path LongPathForm(const std::filesystem::path& path) {
    // Only a path that starts with a drive ("C:\") can take the prefix; elsewhere there is
    // no drive, and nothing changes.
    const auto drive = path.root_name().native();
    if (drive.size() != 2 || drive[1] != ':' || !path.has_root_directory()) return path;
    // The \\?\ form is taken as it is: backslashes only, no "." or "..".
    std::filesystem::path prefixed(u8"\\\\?\\");
    prefixed += path.lexically_normal().make_preferred().native();
    return prefixed;
}

std::optional<FileContent> ReadFileBytes(const std::string& utf8Path, std::size_t limit, std::string& reason) {
    if (utf8Path.empty()) {
        reason = SystemReason(ENOENT);
        return std::nullopt;
    }
    return ReadRegular(utf8Path, limit, reason);
}

std::optional<FileContent> ReadFilePrefix(const std::string& utf8Path, std::size_t limit, std::string& error,
                                          Language language) {
    using namespace file_read_words;
    std::string reason;
    auto content = ReadFileBytes(utf8Path, limit, reason);
    std::error_code ec;
    if (!content && !utf8Path.empty() && !std::filesystem::exists(FromUtf8(utf8Path), ec) && !ec) {
        error = Filled(kNotFound.In(language), utf8Path);
    } else if (!content && reason == kFileChanged) {
        error = Filled(kChanged.In(language), utf8Path);
    } else if (!content && reason == kNotRegularFile) {
        error = Filled(kNotRegular.In(language), utf8Path);
    } else if (!content) {
        error = Filled(kCannotOpen.In(language), utf8Path, reason);
    }
    return content;
}

}  // namespace brimsel
