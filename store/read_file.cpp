/*
 * Checks and reads files named in UTF-8. Both operations build their path through FromUtf8, which
 * applies LongPathForm, so a check and a later read reach the file by the same form of its name.
 */
#include "read_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace brimsel {

namespace {

// The u8string makes the path take the bytes as UTF-8; from a plain string Windows would use the
// ANSI code page.
std::filesystem::path FromUtf8(const std::string& utf8) {
    return LongPathForm(std::filesystem::path(std::u8string(utf8.begin(), utf8.end())));
}

}  // namespace

std::filesystem::path LongPathForm(const std::filesystem::path& path) {
    // Only a path that starts with a drive ("C:\") can take the prefix; elsewhere there is
    // no drive, and nothing changes.
    const auto drive = path.root_name().native();
    // C:plan.ypl has a drive but no root directory, so it stays relative and unchanged.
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

std::optional<FileContent> ReadFilePrefix(const std::string& utf8Path, std::size_t limit,
                                          std::string& error) {
    const auto path = FromUtf8(utf8Path);
    // Cleared so that a code left by an earlier call is not reported as this failure's reason.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int code = errno;
        error = "Невозможно открыть файл \"" + utf8Path + "\": " +
                (code != 0 ? std::strerror(code) : "unknown error");
        return std::nullopt;
    }
    FileContent content;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // With the size unknown, room is made for the whole limit; a 200000-byte file under a limit of
    // 66560 gets 66560.
    content.bytes.resize(ec ? limit : static_cast<std::size_t>(std::min<std::uint64_t>(size, limit)));
    in.read(reinterpret_cast<char*>(content.bytes.data()),
            static_cast<std::streamsize>(content.bytes.size()));
    // Meeting the end early sets only the eof and fail bits, so a short file is no error here.
    if (in.bad()) {
        error = "Ошибка чтения файла \"" + utf8Path + "\": " + std::strerror(errno);
        return std::nullopt;
    }
    // Drops the bytes that were never filled, when the file gave fewer than expected.
    content.bytes.resize(static_cast<std::size_t>(in.gcount()));
    content.fullSize = ec ? content.bytes.size() : size;
    return content;
}

}  // namespace brimsel
