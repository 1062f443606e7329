/*
 * Turns link frames into short texts: the raw bytes as hex, or a phrase chosen by the command
 * code. Requests and answers have separate describers because the same code carries different
 * fields in each direction. Both expect a pointer to the first sync byte of a complete frame, with
 * the length at offset 4 and the code at offset 5, and they take no size to check that against.
 * Fields that do not decode still give a text naming the kind of frame.
 */
#include "link/frame_trace.h"

#include <cstdio>

#include "formatted.h"

#include "link/answers.h"
#include "link/cp1251.h"
#include "link/requests.h"
#include "link/wire_frame.h"

namespace brimsel {

namespace {

// Names on the device are code page 1251; the trace shows printable ASCII and the Cyrillic
// letters as UTF-8, and every other byte as \xNN, so a name cannot drive a terminal.
std::string NameText(Bytes name) {
    std::string out;
    for (const std::uint8_t b : name) {
        // In code page 1251 the letters from 0xC0 up are contiguous, but Ё (0xA8) and ё (0xB8) lie
        // outside that run and need their own tests. A line feed comes out as \x0A.
        if ((b >= 0x20 && b < 0x7F) || b >= 0xC0 || b == 0xA8 || b == 0xB8) out += Cp1251ToUtf8(&b, 1);
        else out += detail::Formatted("\\x%02X", b);
    }
    return out;
}

std::string QuotedName(Bytes name) { return "\"" + NameText(name) + "\""; }

}  // namespace

std::string HexBytes(const std::uint8_t* data, std::size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // Two digits and a space per byte, one more than used: two bytes give five characters out of
    // six reserved.
    text.reserve(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
        if (i != 0) text += ' ';
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0F];
    }
    return text;
}

std::string DescribeRequest(const std::uint8_t* frame) {
    // The length byte counts the code too, so a length of 3 means two payload bytes, at offsets 6
    // and 7. Length 0 is handled apart because subtracting 1 from it would wrap to a huge size.
    const Bytes payload(frame + 6, frame[4] == 0 ? 0 : frame[4] - 1u);
    const auto code = static_cast<CommandCode>(frame[5]);
    // A request whose fields do not decode is named with why: cut short, or contradicting itself.
    const auto flawed = [](const char* what, DecodeStatus status) {
        return std::string(what) + (status == DecodeStatus::Bad ? " (fields disagree)" : " (payload too short)");
    };
    switch (code) {
    case CommandCode::Directory: return "directory request";
    case CommandCode::DirectoryEntry:
        // The index is read straight from the payload without a decoder, so the empty case has to
        // be turned away first.
        if (payload.empty()) return flawed("directory entry request", DecodeStatus::NeedMore);
        return detail::Formatted("directory entry request, index %u", payload[0]);
    case CommandCode::FreeSpace: return "free memory request";
    case CommandCode::ClearAll: return "erase all files";
    case CommandCode::DeleteFile:
        if (payload.empty()) return flawed("delete file", DecodeStatus::NeedMore);
        return detail::Formatted("delete file %u", payload[0]);
    case CommandCode::CreateFile: {
        const auto create = DecodeCreateFile(payload);
        if (!create) return flawed("create file", create.status);
        // The name is appended outside Formatted, whose buffer holds 512 characters: 200 escaped
        // bytes alone would take 800 and be cut.
        return detail::Formatted("create file type 0x%04X, total %u, data %u, name ", create->type,
                                 create->blockLength, create->dataLength) +
               QuotedName(create->name);
    }
    case CommandCode::WriteFileData: {
        const auto chunk = DecodeDataChunk(payload);
        if (!chunk) return flawed("write file data", chunk.status);
        return detail::Formatted("write file data at offset %u, %zu bytes", chunk->address, chunk->data.size());
    }
    case CommandCode::Program:
    case CommandCode::Verify: {
        const char* what = code == CommandCode::Program ? "program" : "verify";
        const auto chunk = DecodeDataChunk(payload);
        if (!chunk) return flawed(code == CommandCode::Program ? "program chunk" : "verify chunk", chunk.status);
        return detail::Formatted("%s chunk at 0x%04X, %zu bytes", what, chunk->address, chunk->data.size());
    }
    default: return detail::Formatted("unknown code %u", frame[5]);
    }
}

std::string DescribeAnswer(const std::uint8_t* frame) {
    // Its checksum stands where the code would: the link passes it over.
    if (frame[4] == 0) return "length 0, no code; ignored";
    // Unlike a request's payload, the body starts at the length byte, as the decoders in answers.h
    // expect. A length of 3 gives four bytes: length, code and two of payload.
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
               QuotedName(entry->name);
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
        // Passing false asks for the address alone, so a two-byte payload is enough here, while
        // the verify cases pass true and show a question mark for the same payload.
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
        // The error byte is printed as a number here, where the plain verify case reduces it to
        // match or mismatch.
        return detail::Formatted("EEPROM verified 0x%04X, error %u", report->address, report->verifyError);
    }
    default: return detail::Formatted("code %u", frame[5]);
    }
}

}  // namespace brimsel
