#pragma once
// Frame format shared by both directions of the line:
//   offset 0  4 bytes   sync word 5C 59 53 57
//   offset 4  1 byte    L = 1 + payload length
//   offset 5  1 byte    code
//   offset 6  L-1 bytes payload
//   offset L+5 1 byte   checksum: 0xFF minus the 8-bit sum of bytes 0..L+4
// The "frame body" is the L+1 bytes from the length byte through the payload.
#include <cstddef>
#include <cstdint>

namespace brimsel {

inline constexpr std::uint8_t SyncWord[4] = {0x5C, 0x59, 0x53, 0x57};

// The code of each command; the device answers a command with a frame of the same code.
enum class CommandCode : std::uint8_t {
    Ready = 0,
    Program = 1,
    Verify = 2,
    EepromProgram = 3,
    EepromVerify = 4,
    Directory = 16,
    DirectoryEntry = 17,
    FreeSpace = 18,
    ClearAll = 19,
    DeleteFile = 20,
    CreateFile = 21,
    WriteFileData = 22,
};

// Data bytes in one chunk: every program and verify chunk carries this many, a file's data
// goes in chunks of at most this many.
inline constexpr std::size_t kChunkSize = 32;

inline constexpr std::size_t kFrameOverhead = 6;      // sync, length, checksum
inline constexpr std::size_t kMinFrameScan = 7;       // bytes needed before a frame is examined
inline constexpr std::uint8_t kMaxSendLength = 250;   // longest L the program sends
inline constexpr std::size_t kMaxSendFrame = kMaxSendLength + kFrameOverhead;  // 256
inline constexpr std::size_t kMaxFrame = 255 + kFrameOverhead;                 // 261

// Checksum of the frame starting at `frame`; reads L from offset 4 and the L+5 bytes before the checksum.
std::uint8_t FrameChecksum(const std::uint8_t* frame) noexcept;

// True when the checksum byte at offset L+5 matches. The caller guarantees all L+6 bytes are present.
bool FrameIsValid(const std::uint8_t* frame) noexcept;

// Writes sync word, body (L+1 bytes starting with L) and checksum to `out`, which must hold
// body[0] + 6 bytes. Returns the frame length.
std::size_t BuildFrame(const std::uint8_t* body, std::uint8_t* out) noexcept;

// Convenience for building a frame from code and payload; `out` must hold payloadLength + 7 bytes
// and payloadLength must be at most 254.
std::size_t BuildFrame(std::uint8_t code, const std::uint8_t* payload, std::size_t payloadLength,
                       std::uint8_t* out) noexcept;
inline std::size_t BuildFrame(CommandCode code, const std::uint8_t* payload, std::size_t payloadLength,
                              std::uint8_t* out) noexcept {
    return BuildFrame(static_cast<std::uint8_t>(code), payload, payloadLength, out);
}

}  // namespace brimsel
