#pragma once
// What brimsel-cli writes for the user to keep (standard output, the --trace file) is
// checked: a write, flush or close that fails (a full disk, /dev/full, a closed pipe) is
// remembered with the system's reason, so the program says so and ends with kExitOutput
// instead of losing output without a word.
#include <cstdio>
#include <string>

namespace brimsel::cli {

class CheckedFile {
public:
    // `name` says what the file is in a message: "standard output" or the trace's path.
    CheckedFile(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {}
    ~CheckedFile();
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;

    // Writes the text, and hands it to the system at once with `flush`. After a failure
    // the rest is dropped: the first reason is the one that counts.
    void Write(const std::string& text, bool flush);
    // Flushes and closes the file; false when this or any write before it failed.
    bool Close();
    bool Failed() const noexcept { return error_ != 0; }
    // "standard output: No space left on device"
    std::string Failure() const;

private:
    void Note(bool ok);

    std::FILE* file_;
    std::string name_;
    int error_ = 0;
};

// Standard output, as every part of the program writes it.
CheckedFile& StandardOutput();

}  // namespace brimsel::cli
