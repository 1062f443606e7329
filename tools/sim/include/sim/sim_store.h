#pragma once
// The device's file memory. Files keep the directory order; a new file goes to the end and a
// deletion moves the later ones down one index.
//
// Memory accounting: a file costs its header (7 + name length), its data and 20 bytes of
// directory overhead, so FreeSpace = capacity - sum of (h + d + 20). The program refuses an
// upload unless FreeSpace >= h + d + 20, so a file that "fits exactly" is accepted here too
// and leaves 0 free.
//
// With a directory the files survive a restart. The directory holds
//   index           text; first line "brimsel-sim store 1", then one line per file in
//                   directory order: "<type, 4 hex digits> <data file> <name bytes in hex>"
//                   (the name is kept as the exact code page 1251 bytes)
//   file-<n>.dat    the data bytes of one file, exactly its length, n a serial number
// The index is replaced atomically (written aside, then renamed); data writes go straight
// into the .dat file at their offset. A line that does not parse or names a missing data
// file is dropped with a trace line when the store is loaded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim_options.h"

namespace brimsel::sim {

inline constexpr std::size_t kDirectoryOverhead = 20;
inline constexpr std::size_t kMaxFiles = 255;       // the file count is one byte
inline constexpr std::size_t kMaxNameLength = 247;  // a directory entry must fit one frame
inline constexpr std::size_t kMaxDataLength = 65535;
inline constexpr std::uint8_t kFreshDataByte = 0xFF;  // data not yet written reads as erased

struct SimFile {
    std::uint16_t type = 0;
    std::vector<std::uint8_t> name;  // code page 1251, exactly as received
    std::vector<std::uint8_t> data;

    std::size_t HeaderLength() const noexcept { return 7 + name.size(); }
    std::size_t Cost() const noexcept { return HeaderLength() + data.size() + kDirectoryOverhead; }
    bool operator==(const SimFile&) const = default;
};

// One file of each type the program knows, one it does not, and a Cyrillic name.
std::vector<SimFile> SampleFiles();

class SimStore {
public:
    // `dir` empty: memory only. Otherwise the directory is created if missing and loaded;
    // throws std::runtime_error when it cannot be used.
    explicit SimStore(std::string dir = {}, TraceSink trace = {});

    const std::vector<SimFile>& Files() const noexcept { return files_; }
    std::size_t Used() const noexcept;
    const std::string& Dir() const noexcept { return dir_; }

    // The caller checks the limits (count, name length, data length).
    void Append(SimFile file);
    void Remove(std::size_t index);
    // Removes file `index` and moves the last file into its place (the directory's order
    // changes; no other file moves).
    void RemoveFillingWithLast(std::size_t index);
    void Clear();
    void ReplaceAll(std::vector<SimFile> files);
    // Copies `n` bytes to data position `pos` of file `index`; the caller keeps them in range.
    void Write(std::size_t index, std::size_t pos, const std::uint8_t* bytes, std::size_t n);

    // The main program image lives beside the files (`image`, 65536 bytes), so a driver can
    // read what was programmed. Load leaves `image` as it is when the store holds none.
    void LoadImage(std::uint8_t* image, std::size_t size);
    void WriteImage(std::size_t address, const std::uint8_t* bytes, std::size_t n, const std::uint8_t* image,
                    std::size_t size);

private:
    void Load();
    void SaveIndex();
    void SaveData(std::size_t index);
    std::string DataPath(std::uint64_t serial) const;
    void Trace(const std::string& line) const;

    std::string dir_;
    TraceSink trace_;
    std::vector<SimFile> files_;
    std::vector<std::uint64_t> serials_;  // data file number of each file, when persistent
    std::uint64_t nextSerial_ = 1;
};

}  // namespace brimsel::sim
