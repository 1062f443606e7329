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

#ifdef _WIN32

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
    FileContent content;
    const auto size = std::filesystem::file_size(path, ec);
    content.bytes.resize(ec ? limit : static_cast<std::size_t>(std::min<std::uint64_t>(size, limit)));
    in.read(reinterpret_cast<char*>(content.bytes.data()), static_cast<std::streamsize>(content.bytes.size()));
    if (in.bad()) {
        reason = SystemReason(errno);
        return std::nullopt;
    }
    content.bytes.resize(static_cast<std::size_t>(in.gcount()));
    content.fullSize = ec ? content.bytes.size() : size;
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

std::optional<FileContent> ReadRegular(const std::string& utf8Path, std::size_t limit, std::string& reason) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const Descriptor fd(::open(utf8Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        reason = SystemReason(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        reason = SystemReason(errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = kNotRegularFile;
        return std::nullopt;
    }
    FileContent content;
    content.fullSize = static_cast<std::uint64_t>(info.st_size);
    content.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(content.fullSize, limit)));
    std::size_t got = 0;
    while (got < content.bytes.size()) {
        const ssize_t n = ::read(fd.get(), content.bytes.data() + got, content.bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = SystemReason(errno);
            return std::nullopt;
        }
        if (n == 0) break;  // the file shrank while being read
        got += static_cast<std::size_t>(n);
    }
    content.bytes.resize(got);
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

bool IsExistingFile(const std::string& utf8Path) {
    std::error_code ec;
    return !utf8Path.empty() && std::filesystem::is_regular_file(FromUtf8(utf8Path), ec);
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
    if (!content) error = "Невозможно открыть файл \"" + utf8Path + "\": " + reason;
    return content;
}

}  // namespace brimsel
