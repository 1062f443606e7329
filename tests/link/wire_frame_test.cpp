/*
 * Holds frame building and checking to fixed bytes: four lead bytes, a length counting code and
 * payload, then a checksum that brings the byte sum to 0xFF modulo 256. One table of samples feeds
 * most tests. Its order matters, since some tests pick the first or last entry.
 */
#include <gtest/gtest.h>

#include "fakes.h"

namespace brimsel::testing {
namespace {

struct Sample {
    const char* what;
    CommandCode code;
    std::vector<std::uint8_t> payload;
    Frame bytes;
};

const std::vector<Sample>& Samples() {
    static const std::vector<Sample> samples = {
        {"ready", CommandCode::Ready, {}, {0x5C, 0x59, 0x53, 0x57, 0x01, 0x00, 0x9F}},
        {"directory", CommandCode::Directory, {}, {0x5C, 0x59, 0x53, 0x57, 0x01, 0x10, 0x8F}},
        {"entry 0", CommandCode::DirectoryEntry, {0x00}, {0x5C, 0x59, 0x53, 0x57, 0x02, 0x11, 0x00, 0x8D}},
        {"free space", CommandCode::FreeSpace, {}, {0x5C, 0x59, 0x53, 0x57, 0x01, 0x12, 0x8D}},
        {"delete 2", CommandCode::DeleteFile, {0x02}, {0x5C, 0x59, 0x53, 0x57, 0x02, 0x14, 0x02, 0x88}},
    };
    return samples;
}

TEST(WireFrame, SampleFramesAreBuiltByteForByte) {
    for (const auto& s : Samples()) {
        EXPECT_EQ(MakeFrame(s.code, s.payload), s.bytes) << s.what;
        EXPECT_TRUE(FrameIsValid(s.bytes.data())) << s.what;
        EXPECT_EQ(FrameChecksum(s.bytes.data()), s.bytes.back()) << s.what;
    }
}

TEST(WireFrame, BuildFromBodyMatchesBuildFromParts) {
    // The body starts with its own length byte; four lead bytes and the checksum make its 3 bytes
    // 8, the last sample's frame.
    const std::uint8_t body[] = {0x02, 0x14, 0x02};
    std::uint8_t out[16];
    ASSERT_EQ(BuildFrame(body, out), 8u);
    EXPECT_EQ(Frame(out, out + 8), Samples().back().bytes);
}

TEST(WireFrame, AnySingleChangedByteButTheLengthFailsTheCheck) {
    for (const auto& s : Samples()) {
        for (std::size_t at = 0; at < s.bytes.size(); ++at) {
            // The check gets only a pointer, so the length byte tells it where the checksum lies;
            // a raised one would send it past the vector's end.
            if (at == 4) continue;
            for (int delta = 1; delta < 256; ++delta) {
                Frame changed = s.bytes;
                changed[at] = static_cast<std::uint8_t>(changed[at] + delta);
                EXPECT_FALSE(FrameIsValid(changed.data())) << s.what << " byte " << at;
            }
        }
    }
}

TEST(WireFrame, ValidFramesSumToFF) {
    Frame longest = MakeFrame(CommandCode::CreateFile, std::vector<std::uint8_t>(249, 0xA5));
    // 4 lead bytes, the length, 250 counted bytes and the checksum.
    ASSERT_EQ(longest.size(), 256u);  // L = 250, the longest the program sends
    for (const Frame& f : {longest, Samples()[0].bytes}) {
        std::uint8_t sum = 0;
        for (auto b : f) sum = static_cast<std::uint8_t>(sum + b);
        EXPECT_EQ(sum, 0xFF);
    }
}

TEST(WireFrame, LengthZeroFrameIsSixBytesWithChecksumA0) {
    // Without a code the checksum follows the length directly: the lead bytes sum to 0x5F, and
    // 0xFF - 0x5F = 0xA0.
    const Frame zero = {0x5C, 0x59, 0x53, 0x57, 0x00, 0xA0};
    EXPECT_TRUE(FrameIsValid(zero.data()));
}

}  // namespace
}  // namespace brimsel::testing
