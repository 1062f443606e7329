/*
 * Keeps an ordered list of simulated files in memory and, when a directory is given, mirrors it to
 * disk as an index plus one data file per entry. With an empty directory name every disk step is
 * skipped and the list lives only in memory. In the disk case files_ and serials_ run in parallel,
 * and the serial at a position names that entry's data file. Changes reach memory first, then
 * disk, and write failures are traced rather than returned. A separate image file holds a flat
 * block of bytes owned by the caller.
 */
#include "sim/sim_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "link/frame_trace.h"

namespace brimsel::sim {

namespace {

constexpr const char* kIndexName = "index";
constexpr const char* kIndexHeading = "brimsel-sim store 1";

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Deterministic filler so sample contents are reproducible and not all one value.
std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> data(n);
    // i * 13 alone would repeat every 256 bytes, so i >> 4 shifts each block: with seed 0x31, byte
    // 0 is 0x31 and byte 256 is 0x41.
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(seed + i * 13 + (i >> 4));
    return data;
}

// Takes two digits per byte, high one first, so "5A17" gives 0x5A, 0x17. Empty text succeeds with
// no bytes; after a failure, out may hold the bytes decoded so far.
bool ParseHex(std::string_view text, std::vector<std::uint8_t>& out) {
    if (text.size() % 2 != 0) return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        for (std::size_t j = i; j < i + 2; ++j) {
            const char c = text[j];
            value <<= 4;
            if (c >= '0' && c <= '9') value |= c - '0';
            else if (c >= 'A' && c <= 'F') value |= c - 'A' + 10;
            else if (c >= 'a' && c <= 'f') value |= c - 'a' + 10;
            else return false;
        }
        out.push_back(static_cast<std::uint8_t>(value));
    }
    return true;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string text = HexBytes(bytes.data(), bytes.size());
    // Load splits index lines at whitespace, so the name must be one unbroken field.
    std::erase(text, ' ');
    return text;
}

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

std::vector<SimFile> SampleFiles() {
    // "Перекресток.x1" in code page 1251.
    const std::uint8_t cyrillicName[] = {0xCF, 0xE5, 0xF0, 0xE5, 0xEA, 0xF0, 0xE5,
                                         0xF1, 0xF2, 0xEE, 0xEA, '.',  'x',  '1'};
    return {
        {0x8000, Bytes("MODULE.VMD"), Pattern(512, 0x31)},
        {0x5A17, Bytes("CROSS01.X0"), Pattern(300, 0x07)},
        {0x0001, Bytes("PLAN2027.YPL"), Pattern(96, 0xA0)},
        {0x1234, Bytes("NOTES.TXT"), Bytes("Bench notes: line checked at 19200.\r\n")},
        {0x5A17, std::vector<std::uint8_t>(std::begin(cyrillicName), std::end(cyrillicName)),
         Pattern(128, 0x5A)},
    };
}

SimStore::SimStore(std::string dir, TraceSink trace) : dir_(std::move(dir)), trace_(std::move(trace)) {
    if (dir_.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(dir_, error);
    // The directory test decides, not the error code, so a directory that already exists is
    // accepted.
    if (!std::filesystem::is_directory(dir_))
        throw std::runtime_error("store directory " + dir_ + " cannot be used: " + error.message());
    Load();
}

std::size_t SimStore::Used() const noexcept {
    std::size_t used = 0;
    for (const SimFile& file : files_) used += file.Cost();
    return used;
}

void SimStore::Append(SimFile file) {
    files_.push_back(std::move(file));
    if (dir_.empty()) return;
    serials_.push_back(nextSerial_++);
    // Data is saved before the index, so a crash in between leaves an unlisted file rather than an
    // index line without data.
    SaveData(files_.size() - 1);
    SaveIndex();
}

void SimStore::Remove(std::size_t index) {
    files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(index));
    if (dir_.empty()) return;
    // Taken before the erase, since the serial is needed afterwards to find the data file.
    const std::uint64_t serial = serials_[index];
    serials_.erase(serials_.begin() + static_cast<std::ptrdiff_t>(index));
    // The index goes first: a crash in between leaves a stray data file, never a dangling line.
    SaveIndex();
    ::unlink(DataPath(serial).c_str());
}

// Fills the gap with the last entry instead of shifting the rest: removing index 1 from A B C D
// gives A D C. The list must not be empty.
void SimStore::RemoveFillingWithLast(std::size_t index) {
    const std::size_t last = files_.size() - 1;
    if (index != last) {
        std::swap(files_[index], files_[last]);
        if (!dir_.empty()) std::swap(serials_[index], serials_[last]);
    }
    Remove(last);
}

void SimStore::Clear() { ReplaceAll({}); }

void SimStore::ReplaceAll(std::vector<SimFile> files) {
    // The old serials are kept so their data files can be deleted once the new index is written.
    const std::vector<std::uint64_t> old = serials_;
    files_ = std::move(files);
    if (dir_.empty()) return;
    serials_.clear();
    for (std::size_t i = 0; i < files_.size(); ++i) {
        // Fresh serials keep new data from overwriting files that the index on disk still names.
        serials_.push_back(nextSerial_++);
        SaveData(i);
    }
    SaveIndex();
    for (std::uint64_t serial : old) ::unlink(DataPath(serial).c_str());
}

// Overwrites bytes in place and never grows the file: pos + n must lie within the existing data.
// On disk only the changed range is written.
void SimStore::Write(std::size_t index, std::size_t pos, const std::uint8_t* bytes, std::size_t n) {
    std::memcpy(files_[index].data.data() + pos, bytes, n);
    if (dir_.empty()) return;
    const std::string path = DataPath(serials_[index]);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::pwrite(fd, bytes, n, static_cast<off_t>(pos)) != static_cast<ssize_t>(n))
        Trace("store: cannot write " + path + ": " + ErrnoText());
    if (fd >= 0) ::close(fd);
}

void SimStore::LoadImage(std::uint8_t* image, std::size_t size) {
    if (dir_.empty()) return;
    std::ifstream in(dir_ + "/image", std::ios::binary);
    if (!in) return;
    // Reads into a buffer first, so a short file leaves the caller's image untouched. Only the
    // first size bytes of a longer file are used.
    std::vector<char> held(size);
    in.read(held.data(), static_cast<std::streamsize>(size));
    if (in.gcount() != static_cast<std::streamsize>(size)) {
        Trace("store: " + dir_ + "/image is not " + std::to_string(size) + " bytes; the image starts erased");
        return;
    }
    std::memcpy(image, held.data(), size);
}

// The image must already contain the new chunk, because when no file can be opened the whole image
// is written in place of the chunk.
void SimStore::WriteImage(std::size_t address, const std::uint8_t* bytes, std::size_t n, const std::uint8_t* image,
                          std::size_t size) {
    if (dir_.empty()) return;
    const std::string path = dir_ + "/image";
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        // The first chunk programmed writes the whole image, erased bytes included.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        address = 0;
        bytes = image;
        n = size;
    }
    if (fd < 0 || ::pwrite(fd, bytes, n, static_cast<off_t>(address)) != static_cast<ssize_t>(n))
        Trace("store: cannot write " + path + ": " + ErrnoText());
    if (fd >= 0) ::close(fd);
}

void SimStore::Load() {
    std::ifstream in(dir_ + "/" + kIndexName);
    if (!in) return;  // a fresh store
    std::string line;
    if (!std::getline(in, line) || line != kIndexHeading) {
        Trace("store: " + dir_ + "/index is not a store index; starting empty");
        return;
    }
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string typeText, dataName, nameHex;
        fields >> typeText >> dataName >> nameHex;
        SimFile file;
        std::uint64_t serial = 0;
        std::vector<std::uint8_t> typeBytes;
        // Rebuilding the name from the serial rejects anything but the exact spelling:
        // "file-007.dat" scans as 7 but does not equal "file-7.dat". A missing third field is
        // accepted as an empty name.
        const bool parsed = ParseHex(typeText, typeBytes) && typeBytes.size() == 2 &&
                            std::sscanf(dataName.c_str(), "file-%" SCNu64 ".dat", &serial) == 1 &&
                            dataName == "file-" + std::to_string(serial) + ".dat" &&
                            ParseHex(nameHex, file.name) && file.name.size() <= kMaxNameLength;
        if (!parsed) {
            Trace("store: index line skipped: " + line);
            continue;
        }
        // The type is stored high byte first, matching the %04X in SaveIndex: 5A 17 becomes
        // 0x5A17.
        file.type = static_cast<std::uint16_t>(typeBytes[0] << 8 | typeBytes[1]);
        std::ifstream data(DataPath(serial), std::ios::binary);
        if (!data) {
            Trace("store: data file " + dataName + " missing; entry skipped");
            continue;
        }
        file.data.assign(std::istreambuf_iterator<char>(data), std::istreambuf_iterator<char>());
        // Skipped entries stay in the index on disk until the next SaveIndex, which writes only
        // what was loaded.
        if (file.data.size() > kMaxDataLength || files_.size() == kMaxFiles) {
            Trace("store: entry " + dataName + " does not fit the device; skipped");
            continue;
        }
        files_.push_back(std::move(file));
        serials_.push_back(serial);
        // Stays above every loaded serial, so a later Append cannot reuse a listed file's name.
        nextSerial_ = std::max(nextSerial_, serial + 1);
    }
}

void SimStore::SaveIndex() {
    const std::string path = dir_ + "/" + kIndexName;
    // The index is written beside the old one and renamed over it, so a failed write leaves the
    // previous index in place.
    const std::string aside = path + ".new";
    {
        std::ofstream out(aside, std::ios::trunc);
        out << kIndexHeading << '\n';
        char type[8];
        for (std::size_t i = 0; i < files_.size(); ++i) {
            std::snprintf(type, sizeof type, "%04X", files_[i].type);
            out << type << " file-" << serials_[i] << ".dat " << Hex(files_[i].name) << '\n';
        }
        if (!out.flush()) {
            Trace("store: cannot write " + aside);
            return;
        }
    }
    if (std::rename(aside.c_str(), path.c_str()) != 0) Trace("store: cannot replace " + path + ": " + ErrnoText());
}

// Creates or fully rewrites one data file; the entry's serial must already be in serials_, since
// it forms the path.
void SimStore::SaveData(std::size_t index) {
    const std::string path = DataPath(serials_[index]);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::vector<std::uint8_t>& data = files_[index].data;
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out.flush()) Trace("store: cannot write " + path);
}

std::string SimStore::DataPath(std::uint64_t serial) const {
    return dir_ + "/file-" + std::to_string(serial) + ".dat";
}

void SimStore::Trace(const std::string& line) const {
    // The sink may be empty, which is how tracing is switched off.
    if (trace_) trace_(line);
}

}  // namespace brimsel::sim
