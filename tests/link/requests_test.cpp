/*
 * Checks the encoders and decoders for the create-file request, the data chunk and the directory
 * entry answer. Decoded values are turned into one text by the Fields overloads, so a single
 * comparison covers all their fields. Decoders are run on whole, cut and overlong input and must
 * tell input that is merely short from input that can't become valid. Encoders are checked byte
 * for byte, then by decoding what they wrote, and must leave the buffer untouched when they
 * refuse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "link/answers.h"
#include "link/requests.h"

namespace brimsel {
namespace {

using Bytes8 = std::vector<std::uint8_t>;

// Each pair: encoded, decoded, the same fields again. Every field is compared, and a view
// must point into the bytes decoded, never past them.
std::string Text(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// Numbers are written in decimal with a slash between fields, so a create request of type 3, block
// length 267, name ABC and 257 data bytes reads 3/267/ABC/257.
std::string Fields(const CreateFileRequest& r) {
    return std::to_string(r.type) + "/" + std::to_string(r.blockLength) + "/" + Text(r.name) + "/" +
           std::to_string(r.dataLength);
}
std::string Fields(const DataChunk& c) { return std::to_string(c.address) + "/" + Text(c.data); }
std::string Fields(const DirectoryEntryAnswer& e) {
    return std::to_string(e.index) + "/" + std::to_string(e.type) + "/" + std::to_string(e.size) + "/" + Text(e.name);
}

// A case: the encoded bytes as the line carries them, and what they decode to. Decoding
// runs on the bytes whole, on every prefix (need more, never bad) and with bytes after
// them (the same fields, the trailing bytes not used).
struct CodecCase {
    std::string name;
    Bytes8 bytes;
    std::string fields;
    // Gives the different decoders one signature, so a single loop can run all the cases.
    std::function<Decoded<std::string>(std::span<const std::uint8_t>)> decode;
};

// The fields are read only when decoding succeeded; otherwise the text stays empty while status
// and used are passed on. The text is a copy, so it does not depend on the decoded bytes staying
// alive.
template <class T>
Decoded<std::string> AsText(const Decoded<T>& d) {
    return {d.status, d ? Fields(*d) : std::string(), d.used};
}

// The entry answer decodes from a frame body: L counts the code and the payload.
Bytes8 EntryBody(const Bytes8& payload) {
    // For the first entry case the payload has 9 bytes, so L is 10: the code 17 and those 9.
    Bytes8 body = {static_cast<std::uint8_t>(payload.size() + 1), 17};
    body.insert(body.end(), payload.begin(), payload.end());
    return body;
}

std::vector<CodecCase> CodecCases() {
    const auto create = [](std::span<const std::uint8_t> b) { return AsText(DecodeCreateFile(b)); };
    const auto chunk = [](std::span<const std::uint8_t> b) { return AsText(DecodeDataChunk(b)); };
    const auto entry = [](std::span<const std::uint8_t> b) { return AsText(DecodeDirectoryEntry(b)); };
    // Address 0x0120, low byte first, which is 288, then the count 32, the most a chunk may carry.
    Bytes8 program = {0x20, 0x01, 32};
    for (std::uint8_t i = 0; i < 32; ++i) program.push_back(i);
    // Words are stored low byte first: 0x0B, 0x01 is 267, which is the 10 header bytes of a
    // three-letter name plus 257 data bytes. The second case shows that the decoder hands the
    // block length back as it stands, without comparing it with the sizes.
    return {
        {"create", {0x03, 0x00, 0x0B, 0x01, 3, 'A', 'B', 'C', 0x01, 0x01}, "3/267/ABC/257", create},
        {"create whose block length is not h + d, as read", {0x03, 0x00, 0x00, 0x00, 1, 'A', 0x01, 0x00},
         "3/0/A/1", create},
        {"file data", {0x0A, 0x00, 2, 'x', 'y'}, "10/xy", chunk},
        {"program chunk of 32 bytes", program, "288/" + Text(Bytes8(program.begin() + 3, program.end())), chunk},
        {"entry", EntryBody({5, 0, 0x01, 0x00, 0x60, 0x00, 2, 'A', 'B'}), "5/1/96/AB", entry},
        {"entry without a name", EntryBody({0, 0, 0x02, 0x00, 0x00, 0x00, 0}), "0/2/0/", entry},
    };
}

TEST(Requests, EachDecodesWholeSplitAtEveryByteAndWithTrailingBytes) {
    for (const CodecCase& c : CodecCases()) {
        const auto whole = c.decode(c.bytes);
        ASSERT_EQ(whole.status, DecodeStatus::Ok) << c.name;
        EXPECT_EQ(*whole, c.fields) << c.name;
        EXPECT_EQ(whole.used, c.bytes.size()) << c.name;
        // Stops one byte short of the whole and includes the empty input, which also counts as
        // needing more.
        for (std::size_t n = 0; n < c.bytes.size(); ++n)
            EXPECT_EQ(c.decode({c.bytes.data(), n}).status, DecodeStatus::NeedMore) << c.name << ", first " << n;
        Bytes8 trailing = c.bytes;
        // The used count must still end at the message itself, as a caller needs it to find where
        // the next one starts.
        trailing.insert(trailing.end(), {0x5C, 0xFF, 0x00});
        const auto withTrailer = c.decode(trailing);
        ASSERT_EQ(withTrailer.status, DecodeStatus::Ok) << c.name << ", trailing";
        EXPECT_EQ(*withTrailer, c.fields) << c.name << ", trailing";
        EXPECT_EQ(withTrailer.used, c.bytes.size()) << c.name << ", trailing";
    }
}

TEST(Requests, BadIsToldFromNeedMore) {
    // Only the statuses are kept, because the input vectors are gone once their row is built. The
    // 33-byte chunk is 36 bytes all of value 33, so its count is fully backed by data and is
    // refused for its size. An entry needs L of at least 8, the code and 7 bytes of fixed fields,
    // and the name on top: the last row has L = 9, room for one letter where 3 are claimed.
    const struct {
        const char* name;
        DecodeStatus status;
    } results[] = {
        {"chunk of no data", DecodeDataChunk(Bytes8{0x00, 0x00, 0}).status},
        {"chunk of 33 bytes", DecodeDataChunk(Bytes8(3 + 33, 33)).status},
        // Bad as soon as the count is read: no further byte could make it a chunk.
        {"chunk counting 200 with nothing after", DecodeDataChunk(Bytes8{0x00, 0x01, 200}).status},
        {"entry with L = 0", DecodeDirectoryEntry(Bytes8{0x00, 0xA0}).status},
        {"entry whose L leaves no room for its fields", DecodeDirectoryEntry(Bytes8{4, 17, 1, 0, 0, 0, 0, 0, 0}).status},
        {"entry whose L leaves no room for its name", DecodeDirectoryEntry(EntryBody({1, 0, 0, 0, 0, 0, 3, 'A'})).status},
    };
    for (const auto& r : results) EXPECT_EQ(r.status, DecodeStatus::Bad) << r.name;
}

TEST(Requests, EncodersWriteWhatDecodes) {
    const Bytes8 name = {'N', 0xC0, 'M'};
    const Bytes8 data = {1, 2, 3, 4};
    std::uint8_t out[300];

    // The header is 2 + 2 + 1 + 3 + 2 = 10 bytes for a three-byte name, so the block length is
    // 510, or 0x01FE, written as 0xFE, 0x01. The name holds a byte above 0x7F to show that it
    // passes unchanged.
    const CreateFileRequest create = CreateFileRequest::For(0x0102, name, 500);
    ASSERT_EQ(EncodeCreateFile(create, out), CreateFileSize(name.size()));
    EXPECT_EQ(Bytes8(out, out + 10), (Bytes8{0x02, 0x01, 0xFE, 0x01, 3, 'N', 0xC0, 'M', 0xF4, 0x01})) << "h + d = 10 + 500";
    EXPECT_EQ(Fields(*DecodeCreateFile({out, 10})), Fields(create));

    const DataChunk chunk{0xABCD, data};
    // Two address bytes, the count and four data bytes make 7.
    ASSERT_EQ(EncodeDataChunk(chunk, out), 7u);
    EXPECT_EQ(Bytes8(out, out + 7), (Bytes8{0xCD, 0xAB, 4, 1, 2, 3, 4}));
    EXPECT_EQ(Fields(*DecodeDataChunk({out, 7})), Fields(chunk));

    const DirectoryEntryAnswer entry{7, 0x0304, 0x0506, name};
    const std::size_t size = EncodeDirectoryEntry(entry, out);
    ASSERT_EQ(size, 10u);
    EXPECT_EQ(Bytes8(out, out + size), (Bytes8{7, 0, 0x04, 0x03, 0x06, 0x05, 3, 'N', 0xC0, 'M'}));
    // The encoder writes the payload alone, while the decoder expects a frame body, so EntryBody
    // puts L and the code in front first.
    EXPECT_EQ(Fields(*DecodeDirectoryEntry(EntryBody(Bytes8(out, out + size)))), Fields(entry));
}

// The block length wraps as its word does, so a file over 64 KiB gets the header it always got.
TEST(Requests, BlockLengthIsTakenModulo65536) {
    const Bytes8 name = {'A'};
    // A one-byte name makes the header 8 bytes: 65535 + 8 = 65543, and less 65536 that leaves 7.
    EXPECT_EQ(CreateFileRequest::For(0, name, 0xFFFF).blockLength, 7u);
}

TEST(Requests, EncodersRefuseWhatHasNoEncodingAndWriteNothing) {
    // One more than the name's count byte can hold; likewise the 33 bytes below are one more than
    // a chunk may carry.
    const Bytes8 longName(256, 'n');
    const Bytes8 tooMuch(33, 1);
    const Bytes8 some = {1, 2};
    std::uint8_t out[300];
    // A marker value, so that even a partial write by a refusing encoder shows in the check at the
    // end.
    std::fill(std::begin(out), std::end(out), 0xEE);
    // The small buffers are one byte short: a create request with a two-byte name takes 9 bytes
    // and is given 8, and a chunk of two takes 5 and is given 4.
    const struct {
        const char* name;
        std::size_t written;
    } results[] = {
        {"name over 255 bytes", EncodeCreateFile(CreateFileRequest::For(1, longName, 1), out)},
        {"create into too small a buffer", EncodeCreateFile(CreateFileRequest::For(1, some, 1), {out, 8})},
        {"chunk of no data", EncodeDataChunk({0, {}}, out)},
        {"chunk of 33 bytes", EncodeDataChunk({0, tooMuch}, out)},
        {"chunk into too small a buffer", EncodeDataChunk({0, some}, {out, 4})},
        {"entry name over 255 bytes", EncodeDirectoryEntry({0, 0, 0, longName}, out)},
    };
    for (const auto& r : results) EXPECT_EQ(r.written, 0u) << r.name;
    EXPECT_TRUE(std::all_of(std::begin(out), std::end(out), [](std::uint8_t b) { return b == 0xEE; }));
}

}  // namespace
}  // namespace brimsel
