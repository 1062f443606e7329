/*
 * Turns raw frames into readable trace text, with separate wording for each direction because the
 * same code is a request one way and its answer the other. Both decoders work out the payload
 * length from the frame's length byte, choose the wording by the code byte and check the length
 * before reading a field, so a short frame still gets a line. Nothing is kept between calls.
 */
#include "tools/sim/frame_trace.h"

#include <cstdio>

#include "link/wire_frame.h"

namespace brimsel::sim {

namespace {

// The result is cut at 159 characters, so device names, which can be longer, are joined on
// outside. Arguments must match the format as for printf.
std::string Format(const char* format, auto... args) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// Low byte first: 0x34 0x12 gives 0x1234. The caller must have checked that both bytes are there.
unsigned U16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string QuotedName(const std::uint8_t* p, std::size_t n) {
    return "\"" + Cp1251ToUtf8(p, n) + "\"";
}

}  // namespace

std::string HexBytes(const std::uint8_t* data, std::size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
        if (i != 0) text += ' ';
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0F];
    }
    return text;
}

std::string Cp1251ToUtf8(const std::uint8_t* data, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = data[i];
        if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
        } else if (b >= 0xC0) {
            // The 64 bytes from 0xC0 up follow the order of U+0410 to U+044F, so 0xE0 becomes
            // U+0430. The two letters handled below lie outside that run.
            AppendUtf8(out, U'\u0410' + (b - 0xC0));
        } else if (b == 0xA8) {
            AppendUtf8(out, U'\u0401');
        } else if (b == 0xB8) {
            AppendUtf8(out, U'\u0451');
        } else {
            out += Format("\\x%02X", b);
        }
    }
    return out;
}

std::string DescribeRequest(const std::uint8_t* frame) {
    // The length byte counts the code byte too, hence one less. Zero is caught first, as 0 - 1u
    // would wrap to a huge number and let the checks below pass.
    const std::size_t payloadLength = frame[4] == 0 ? 0 : frame[4] - 1u;
    const std::uint8_t* p = frame + 6;
    const std::string shortNote = " (payload too short)";
    switch (frame[5]) {
    case cmdDirectory: return "directory request";
    case cmdDirectoryEntry:
        if (payloadLength < 1) return "directory entry request" + shortNote;
        return Format("directory entry request, index %u", p[0]);
    case cmdFreeSpace: return "free memory request";
    case cmdClearAll: return "erase all files";
    case cmdDeleteFile:
        if (payloadLength < 1) return "delete file" + shortNote;
        return Format("delete file %u", p[0]);
    case cmdCreateFile: {
        // The name length p[4] may be read only once five bytes are known to be there. Five bytes
        // before the name and two after make 7 + m: a 3-byte name needs 10, and its data length
        // sits at p + 8.
        if (payloadLength < 5 || payloadLength < 7u + p[4]) return "create file" + shortNote;
        const unsigned m = p[4];
        return Format("create file type 0x%04X, total %u, data %u, name ", U16(p), U16(p + 2),
                      U16(p + 5 + m)) +
               QuotedName(p + 5, m);
    }
    case cmdWriteFileData:
        if (payloadLength < 3) return "write file data" + shortNote;
        return Format("write file data at offset %u, %u bytes", U16(p), p[2]);
    case cmdProgram:
    case cmdVerify:
        if (payloadLength < 3) return (frame[5] == cmdProgram ? "program chunk" : "verify chunk") + shortNote;
        return Format("%s chunk at 0x%04X, %u bytes", frame[5] == cmdProgram ? "program" : "verify",
                      U16(p), p[2]);
    default: return Format("unknown code %u", frame[5]);
    }
}

std::string DescribeAnswer(const std::uint8_t* frame) {
    const std::size_t payloadLength = frame[4] == 0 ? 0 : frame[4] - 1u;
    const std::uint8_t* p = frame + 6;
    switch (frame[5]) {
    case cmdReady: return "ready";
    case cmdDirectory: return payloadLength < 1 ? "file count ?" : Format("file count %u", p[0]);
    case cmdDirectoryEntry:
        // Seven fixed bytes come before the name, so a 5-byte name needs 12.
        if (payloadLength < 7 || payloadLength < 7u + p[6]) return "directory entry (short)";
        return Format("entry %u: type 0x%04X, %u bytes, name ", p[0], U16(p + 2), U16(p + 4)) +
               QuotedName(p + 7, p[6]);
    case cmdFreeSpace:
        return payloadLength < 2 ? "free memory ?" : Format("free memory %u bytes", U16(p));
    case cmdClearAll: return "all files erased";
    case cmdDeleteFile: return "delete done";
    case cmdCreateFile: return "create done";
    case cmdWriteFileData: return "write done";
    case cmdProgram: return payloadLength < 2 ? "programmed ?" : Format("programmed 0x%04X", U16(p));
    case cmdVerify:
        if (payloadLength < 3) return "verified ?";
        return Format("verified 0x%04X: %s", U16(p), p[2] == 0 ? "match" : "MISMATCH");
    case cmdEepromProgram:
        return payloadLength < 2 ? "EEPROM programmed ?" : Format("EEPROM programmed 0x%04X", U16(p));
    case cmdEepromVerify:
        // All three bytes are required, as the error byte follows the two-byte address.
        if (payloadLength < 3) return "EEPROM verified ?";
        return Format("EEPROM verified 0x%04X, error %u", U16(p), p[2]);
    default: return Format("code %u", frame[5]);
    }
}

}  // namespace brimsel::sim
