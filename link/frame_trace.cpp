#include "link/frame_trace.h"

#include <cstdio>

#include "formatted.h"

#include "link/answers.h"
#include "link/wire_frame.h"

namespace brimsel {

namespace {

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

// Names on the device are code page 1251; the trace shows them as UTF-8, with bytes that
// have no letter there as \xNN.
std::string NameText(const std::uint8_t* data, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = data[i];
        if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
        } else if (b >= 0xC0) {
            AppendUtf8(out, U'\u0410' + (b - 0xC0));
        } else if (b == 0xA8) {
            AppendUtf8(out, U'\u0401');
        } else if (b == 0xB8) {
            AppendUtf8(out, U'\u0451');
        } else {
            out += detail::Formatted("\\x%02X", b);
        }
    }
    return out;
}

std::string QuotedName(const std::uint8_t* p, std::size_t n) {
    return "\"" + NameText(p, n) + "\"";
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

std::string DescribeRequest(const std::uint8_t* frame) {
    const std::size_t payloadLength = frame[4] == 0 ? 0 : frame[4] - 1u;
    const std::uint8_t* p = frame + 6;
    const std::string shortNote = " (payload too short)";
    const auto code = static_cast<CommandCode>(frame[5]);
    switch (code) {
    case CommandCode::Directory: return "directory request";
    case CommandCode::DirectoryEntry:
        if (payloadLength < 1) return "directory entry request" + shortNote;
        return detail::Formatted("directory entry request, index %u", p[0]);
    case CommandCode::FreeSpace: return "free memory request";
    case CommandCode::ClearAll: return "erase all files";
    case CommandCode::DeleteFile:
        if (payloadLength < 1) return "delete file" + shortNote;
        return detail::Formatted("delete file %u", p[0]);
    case CommandCode::CreateFile: {
        if (payloadLength < 5 || payloadLength < 7u + p[4]) return "create file" + shortNote;
        const unsigned m = p[4];
        return detail::Formatted("create file type 0x%04X, total %u, data %u, name ", U16(p), U16(p + 2),
                      U16(p + 5 + m)) +
               QuotedName(p + 5, m);
    }
    case CommandCode::WriteFileData:
        if (payloadLength < 3) return "write file data" + shortNote;
        return detail::Formatted("write file data at offset %u, %u bytes", U16(p), p[2]);
    case CommandCode::Program:
    case CommandCode::Verify:
        if (payloadLength < 3) return (code == CommandCode::Program ? "program chunk" : "verify chunk") + shortNote;
        return detail::Formatted("%s chunk at 0x%04X, %u bytes", code == CommandCode::Program ? "program" : "verify",
                      U16(p), p[2]);
    default: return detail::Formatted("unknown code %u", frame[5]);
    }
}

std::string DescribeAnswer(const std::uint8_t* frame) {
    const Bytes body(frame + 4, frame[4] + 1u);
    const auto code = static_cast<CommandCode>(frame[5]);
    switch (code) {
    case CommandCode::Ready: return "ready";
    case CommandCode::Directory: {
        const auto count = DecodeDirectoryCount(body);
        return count ? detail::Formatted("file count %u", count->files) : "file count ?";
    }
    case CommandCode::DirectoryEntry: {
        const auto entry = DecodeDirectoryEntry(body);
        if (!entry) return "directory entry (short)";
        return detail::Formatted("entry %u: type 0x%04X, %u bytes, name ", entry->index, entry->type, entry->size) +
               QuotedName(entry->name.data(), entry->name.size());
    }
    case CommandCode::FreeSpace: {
        const auto free = DecodeFreeSpace(body);
        return free ? detail::Formatted("free memory %u bytes", free->bytes) : "free memory ?";
    }
    case CommandCode::ClearAll: return "all files erased";
    case CommandCode::DeleteFile: return "delete done";
    case CommandCode::CreateFile: return "create done";
    case CommandCode::WriteFileData: return "write done";
    case CommandCode::Program:
    case CommandCode::EepromProgram: {
        const char* what = code == CommandCode::Program ? "programmed" : "EEPROM programmed";
        const auto report = DecodeChunkReport(body, false);
        return report ? detail::Formatted("%s 0x%04X", what, report->address) : detail::Formatted("%s ?", what);
    }
    case CommandCode::Verify: {
        const auto report = DecodeChunkReport(body, true);
        if (!report) return "verified ?";
        return detail::Formatted("verified 0x%04X: %s", report->address, report->verifyError == 0 ? "match" : "MISMATCH");
    }
    case CommandCode::EepromVerify: {
        const auto report = DecodeChunkReport(body, true);
        if (!report) return "EEPROM verified ?";
        return detail::Formatted("EEPROM verified 0x%04X, error %u", report->address, report->verifyError);
    }
    default: return detail::Formatted("code %u", frame[5]);
    }
}

}  // namespace brimsel
