/*
 * Checks the text the trace gives for answers and requests, and its hex dump. A table holds
 * direction, code, payload and expected text; the test builds a frame from each row and passes
 * only a pointer to it, so the size has to come from the frame's own length byte. The short rows
 * are therefore complete frames whose payload lacks fields, not buffers cut off in the middle.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "link/frame_trace.h"

namespace brimsel::testing {
namespace {

// What the trace says of a frame, for answers both whole and cut short: a short answer is
// named as one, never read past its own length.
struct TraceCase {
    const char* what;
    // Needed because one code reads differently each way: Program is "programmed 0x1200" as an
    // answer and "program chunk at 0x0100, 32 bytes" as a request.
    bool answer;  // device -> program
    CommandCode code;
    std::vector<std::uint8_t> payload;
    std::string text;
};

// Builds the payload of a program or verify chunk: address low byte first, count, then that many
// bytes of 0xFF. Chunk(0x0100, 32) gives 00 01 20 and 32 data bytes, 35 in all. The count field is
// one byte, so a count above 255 would no longer match the data behind it.
std::vector<std::uint8_t> Chunk(unsigned address, std::size_t count) {
    std::vector<std::uint8_t> payload = {static_cast<std::uint8_t>(address & 0xFF), static_cast<std::uint8_t>(address >> 8),
                                         static_cast<std::uint8_t>(count)};
    payload.resize(3 + count, 0xFF);
    return payload;
}

// Two-byte numbers come low byte first: 10 FB is 0xFB10, or 64272. In the name, 0xCF and 0xB8
// become П and ё, while 0x81 is shown as an escape. A chunk count of 200 reads "fields disagree"
// although its data is missing too, so the count is judged before the payload size; count 32 with
// one data byte reads "payload too short".
const TraceCase kCases[] = {
    {"ready", true, CommandCode::Ready, {}, "ready"},
    {"file count", true, CommandCode::Directory, {3}, "file count 3"},
    {"file count without its byte", true, CommandCode::Directory, {}, "file count ?"},
    {"entry with a Cyrillic name and an unmapped byte", true, CommandCode::DirectoryEntry,
     {2, 0, 0x34, 0x12, 0x60, 0x00, 4, 'A', 0xCF, 0xB8, 0x81},
     "entry 2: type 0x1234, 96 bytes, name \"AПё\\x81\""},
    {"entry whose name runs past the frame", true, CommandCode::DirectoryEntry, {2, 0, 0x34, 0x12, 0x60, 0x00, 9, 'A'},
     "directory entry (short)"},
    {"free memory", true, CommandCode::FreeSpace, {0x10, 0xFB}, "free memory 64272 bytes"},
    {"free memory cut short", true, CommandCode::FreeSpace, {0x10}, "free memory ?"},
    {"programmed", true, CommandCode::Program, {0x00, 0x12}, "programmed 0x1200"},
    {"verified", true, CommandCode::Verify, {0x00, 0x12, 0}, "verified 0x1200: match"},
    {"verify mismatch", true, CommandCode::Verify, {0x00, 0x12, 1}, "verified 0x1200: MISMATCH"},
    {"verify without its error byte", true, CommandCode::Verify, {0x00, 0x12}, "verified ?"},
    {"EEPROM verified", true, CommandCode::EepromVerify, {0x00, 0x02, 5}, "EEPROM verified 0x0200, error 5"},
    {"unknown answer", true, CommandCode{99}, {}, "code 99"},
    {"create file cut in its name", false, CommandCode::CreateFile, {0x01, 0x00, 0x60, 0x00, 3, 'P'},
     "create file (payload too short)"},
    {"entry request", false, CommandCode::DirectoryEntry, {4}, "directory entry request, index 4"},
    {"program chunk", false, CommandCode::Program, Chunk(0x0100, 32), "program chunk at 0x0100, 32 bytes"},
    {"verify chunk", false, CommandCode::Verify, Chunk(0xFFE0, 32), "verify chunk at 0xFFE0, 32 bytes"},
    {"program chunk whose count is no chunk's", false, CommandCode::Program, {0x00, 0x01, 200},
     "program chunk (fields disagree)"},
    {"program chunk cut short", false, CommandCode::Program, {0x00, 0x01, 32, 0xFF}, "program chunk (payload too short)"},
    {"write data", false, CommandCode::WriteFileData, {0x0A, 0x00, 2, 'x', 'y'}, "write file data at offset 10, 2 bytes"},
    {"create file", false, CommandCode::CreateFile, {0x01, 0x00, 0x60, 0x00, 1, 'P', 0x60, 0x00},
     "create file type 0x0001, total 96, data 96, name \"P\""},
    {"write data cut short", false, CommandCode::WriteFileData, {0x00}, "write file data (payload too short)"},
};

TEST(FrameTrace, DescribesEachFrameByItsKind) {
    for (const TraceCase& c : kCases) {
        const Frame frame = MakeFrame(c.code, c.payload);
        EXPECT_EQ(c.answer ? DescribeAnswer(frame.data()) : DescribeRequest(frame.data()), c.text) << c.what;
    }
}

// Its checksum stands where a code would; it is named as the link takes it, not as code 160.
TEST(FrameTrace, LengthZeroAnswerCarriesNoCode) {
    // Written out by hand because MakeFrame takes a code, and a code alone already makes the
    // length 1.
    const std::uint8_t zero[] = {0x5C, 0x59, 0x53, 0x57, 0x00, 0xA0};
    EXPECT_EQ(DescribeAnswer(zero), "length 0, no code; ignored");
}

TEST(FrameTrace, HexShowsEveryByte) {
    const Frame frame = MakeFrame(CommandCode::Ready, {});
    // The length is 1 for the code alone. The six bytes before the checksum add up to 0x160, and
    // 0x60 inverted is 0x9F. Values below 0x10 keep their leading zero, and no space follows the
    // last byte.
    EXPECT_EQ(HexBytes(frame.data(), frame.size()), "5C 59 53 57 01 00 9F");
}

}  // namespace
}  // namespace brimsel::testing
