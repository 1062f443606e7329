#include "platform/files/read_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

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

#ifdef _WIN32

// What tells a file rewritten while it was read: its size and the time of its last write.
struct Stamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written{};
    bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> StampOf(const std::filesystem::path& path, std::string& reason) {
    std::error_code ec;
    Stamp stamp;
    stamp.size = std::filesystem::file_size(path, ec);
    if (!ec) stamp.written = std::filesystem::last_write_time(path, ec);
    if (ec) {
        reason = ec.message();
        return std::nullopt;
    }
    return stamp;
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
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = SystemReason(errno);
        return std::nullopt;
    }
    const auto before = StampOf(path, reason);
    if (!before) return std::nullopt;
    FileContent content;
    content.bytes.resize(limit);
    in.read(reinterpret_cast<char*>(content.bytes.data()), static_cast<std::streamsize>(limit));
    if (in.bad()) {
        reason = SystemReason(errno);
        return std::nullopt;
    }
    content.bytes.resize(static_cast<std::size_t>(in.gcount()));
    const auto after = StampOf(path, reason);
    if (!after) return std::nullopt;
    if (!(*before == *after) || !SizeAgrees(before->size, content.bytes.size(), limit)) {
        reason = kFileChanged;
        return std::nullopt;
    }
    content.fullSize = std::max<std::uint64_t>(before->size, content.bytes.size());
    return content;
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

// What tells a file rewritten while it was read: its size and the time of its last change.
bool SameStamp(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

std::optional<FileContent> ReadRegular(const std::string& utf8Path, std::size_t limit, std::string& reason) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const Descriptor fd(::open(utf8Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        reason = SystemReason(errno);
        return std::nullopt;
    }
    struct stat before {};
    if (::fstat(fd.get(), &before) != 0) {
        reason = SystemReason(errno);
        return std::nullopt;
    }
    if (!S_ISREG(before.st_mode)) {
        reason = kNotRegularFile;
        return std::nullopt;
    }
    // Read to the end, whatever the size said: a file the kernel makes as it is read
    // (/proc) tells 0, and a file being saved may be longer or shorter by now.
    FileContent content;
    content.bytes.resize(limit);
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd.get(), content.bytes.data() + got, limit - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = SystemReason(errno);
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    content.bytes.resize(got);
    struct stat after {};
    if (::fstat(fd.get(), &after) != 0) {
        reason = SystemReason(errno);
        return std::nullopt;
    }
    if (!SameStamp(before, after) || !SizeAgrees(static_cast<std::uint64_t>(before.st_size), got, limit)) {
        reason = kFileChanged;
        return std::nullopt;
    }
    content.fullSize = std::max<std::uint64_t>(static_cast<std::uint64_t>(before.st_size), got);
    return content;
}

#endif

}  // namespace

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

std::optional<FileContent> ReadFilePrefix(const std::string& utf8Path, std::size_t limit, std::string& error) {
    std::string reason;
    auto content = ReadFileBytes(utf8Path, limit, reason);
    std::error_code ec;
    if (!content && !utf8Path.empty() && !std::filesystem::exists(FromUtf8(utf8Path), ec) && !ec) {
        error = "Файл \"" + utf8Path + "\" не найден.";
    } else if (!content && reason == kFileChanged) {
        error = "Файл \"" + utf8Path + "\" изменился, пока его читали. Дождитесь, когда файл будет сохранен, и повторите.";
    } else if (!content && reason == kNotRegularFile) {
        error = "Невозможно открыть файл \"" + utf8Path + "\": это не обычный файл (папка, канал или устройство).";
    } else if (!content) {
        error = "Невозможно открыть файл \"" + utf8Path + "\": " + reason;
    }
    return content;
}

}  // namespace brimsel
