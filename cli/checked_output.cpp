#include "checked_output.h"

#include <cerrno>
#include <cstring>

namespace brimsel::cli {

CheckedFile::~CheckedFile() { Close(); }

void CheckedFile::Note(bool ok) {
    if (ok || error_ != 0) return;
    // A stream error without errno (a short write the library did not explain) still counts.
    error_ = errno != 0 ? errno : EIO;
}

void CheckedFile::Write(const std::string& text, bool flush) {
    if (file_ == nullptr || error_ != 0) return;
    errno = 0;
    Note(std::fwrite(text.data(), 1, text.size(), file_) == text.size());
    if (flush && error_ == 0) Note(std::fflush(file_) == 0);
}

bool CheckedFile::Close() {
    if (file_ == nullptr) return error_ == 0;
    std::FILE* file = file_;
    file_ = nullptr;
    errno = 0;
    if (error_ == 0) Note(std::fflush(file) == 0 && std::ferror(file) == 0);
    // The close itself may be where the system first reports a lost write (NFS, a quota).
    errno = 0;
    Note(std::fclose(file) == 0);
    return error_ == 0;
}

std::string CheckedFile::Failure() const {
    return error_ == 0 ? std::string() : name_ + ": " + std::strerror(error_);
}

CheckedFile& StandardOutput() {
    static CheckedFile out(stdout, "standard output");
    return out;
}

}  // namespace brimsel::cli
