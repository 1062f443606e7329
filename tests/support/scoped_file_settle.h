#pragma once
#include <utility>

#include "platform/files/read_file.h"

namespace brimsel::testing {

// Puts `settle` between the file reader's readings while it lives.
class ScopedFileSettle {
public:
    explicit ScopedFileSettle(FileSettle settle) : before_(ReplaceFileSettle(std::move(settle))) {}
    ~ScopedFileSettle() { ReplaceFileSettle(std::move(before_)); }
    ScopedFileSettle(const ScopedFileSettle&) = delete;
    ScopedFileSettle& operator=(const ScopedFileSettle&) = delete;

private:
    FileSettle before_;
};

}  // namespace brimsel::testing
