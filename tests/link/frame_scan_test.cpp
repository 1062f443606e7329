/*
 * Feeds byte streams to the frame scanner and checks the order of the steps it reports: a good
 * frame, a frame with a bad checksum, or skipped noise. Steps appends bytes to a FrameAssembler,
 * drains it until it needs more, and writes what it saw as text lines, which are compared with the
 * lines in ScanCases. Each stream runs whole, cut in two at every inner byte, and with trailing
 * bytes, so the result must not depend on the chunking. ScanFrame and IsWholeFrame are then called
 * directly on single buffers.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "link/frame_assembler.h"
#include "link/frame_scan.h"
#include "link/frame_trace.h"

namespace brimsel::testing {
namespace {

Frame Joined(std::initializer_list<Frame> parts) {
    Frame all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The steps as the wire trace takes them, fed chunk by chunk. Noise is counted, not cut:
// where a run of it is split into steps depends on the chunking, what it adds up to does not.
struct Steps {
    // Append may take fewer bytes than it is offered, so the outer loop offers the rest after the
    // steps already possible have been drained. A failing ASSERT leaves Feed but not the calling
    // test, which still goes on to compare seen.
    void Feed(const Frame& bytes) {
        const std::uint8_t* data = bytes.data();
        for (std::size_t n = bytes.size(); n > 0;) {
            const std::size_t taken = assembler.Append(data, n);
            data += taken;
            n -= taken;
            for (ScanStep step = assembler.Step(); step.kind != ScanStep::Kind::NeedMore; step = assembler.Step()) {
                if (step.kind == ScanStep::Kind::Skipped) {
                    ASSERT_EQ(step.bytes.size(), step.consumed);
                    skipped += step.consumed;
                    continue;
                }
                // The noise counted so far is written before the frame or bad entry, which keeps
                // seen in stream order.
                Flush();
                const std::string hex = HexBytes(step.bytes.data(), step.bytes.size());
                if (step.kind == ScanStep::Kind::Frame) {
                    ASSERT_EQ(step.consumed, step.bytes.size());
                    seen.push_back("frame " + hex);
                } else {
                    // bytes covers the whole failed frame while consumed is 1: the scan resumes at
                    // the second byte, not behind the frame.
                    ASSERT_EQ(step.consumed, 1u);
                    seen.push_back("bad " + hex);
                }
            }
        }
    }
    // Must run once more after the last Feed, or noise at the very end would be missing from seen.
    // A zero count adds no entry.
    void Flush() {
        if (skipped != 0) seen.push_back("skip " + std::to_string(skipped));
        skipped = 0;
    }
    FrameAssembler assembler;
    std::size_t skipped = 0;
    std::vector<std::string> seen;
};

std::string HexOf(const Frame& f) { return HexBytes(f.data(), f.size()); }

struct ScanCase {
    const char* name;
    Frame stream;  // ends with a whole frame, so nothing waits at its end
    std::vector<std::string> steps;
};

std::vector<ScanCase> ScanCases() {
    const Frame ready = ReadyFrame();
    const Frame a = MakeFrame(CommandCode::EepromProgram, {0x10, 0x20});
    Frame bad = a;
    // One flipped bit in the last byte spoils the checksum and leaves sync and length intact.
    bad.back() ^= 0x01;
    // A frame is its length plus six bytes: four of sync, the length byte and the checksum. The
    // checksum is the inverted low byte of the sum before it: 5C+59+53+57+00 = 0x15F, and 0x5F
    // inverted is 0xA0.
    const Frame zero = {0x5C, 0x59, 0x53, 0x57, 0x00, 0xA0};
    // After the leading 0x01 the payload is byte for byte a ready frame. A scan that looked inside
    // a good frame would report a second one.
    const Frame withSync = MakeFrame(CommandCode::EepromProgram, {0x01, 0x5C, 0x59, 0x53, 0x57, 0x01, 0x00, 0x9F});
    const Frame falseStart = {0x5C, 0x59, 0x53, 0x57, 0xF0, 0x03};
    // Length 0xF0 makes the false frame 240 + 6 = 246 bytes. falseStart gives 6 of them and a
    // gives 9, so 231 of these zeros complete it and its checksum can be tested; 9 zeros lie
    // beyond it.
    const Frame filler(0xF0, 0x00);
    const Frame falseFrame = Joined({falseStart, a, filler});
    return {
        {"one frame", ready, {"frame " + HexOf(ready)}},
        {"noise before a frame", Joined({{0x00, 0x11, 0x22}, ready}), {"skip 3", "frame " + HexOf(ready)}},
        {"noise that looks like sync", Joined({{0x5C, 0x59, 0x53, 0x11, 0x5C, 0x5C}, ready}),
         {"skip 6", "frame " + HexOf(ready)}},
        // One byte for the damaged frame, the rest of it is noise.
        {"bad checksum, then a frame", Joined({bad, ready}),
         {"bad " + HexOf(bad), "skip " + std::to_string(bad.size() - 1), "frame " + HexOf(ready)}},
        {"length 0 is a frame of six bytes", Joined({zero, ready}), {"frame " + HexOf(zero), "frame " + HexOf(ready)}},
        {"sync bytes inside a payload", withSync, {"frame " + HexOf(withSync)}},
        // Held until its length has come, then one byte; the frame inside it is still found.
        {"false sync word with a long length", Joined({falseStart, a, filler, ready}),
         {"bad " + HexOf(Frame(falseFrame.begin(), falseFrame.begin() + 0xF6)), "skip 5", "frame " + HexOf(a),
          "skip " + std::to_string(filler.size()), "frame " + HexOf(ready)}},
    };
}

TEST(FrameScan, EachCaseWholeSplitAtEveryByteAndWithTrailingBytes) {
    const std::vector<Frame> trailers = {{0x5C}, {0x5C, 0x59, 0x53, 0x57, 0x05, 0x01}, {0xFF, 0x00, 0x13}};
    for (const ScanCase& c : ScanCases()) {
        Steps whole;
        whole.Feed(c.stream);
        whole.Flush();
        EXPECT_EQ(whole.seen, c.steps) << c.name;
        // Flush waits until both parts are in, because a run of noise may be cut in the middle and
        // must still add up to one count.
        for (std::size_t cut = 1; cut < c.stream.size(); ++cut) {
            Steps split;
            split.Feed(Frame(c.stream.begin(), c.stream.begin() + static_cast<std::ptrdiff_t>(cut)));
            split.Feed(Frame(c.stream.begin() + static_cast<std::ptrdiff_t>(cut), c.stream.end()));
            split.Flush();
            EXPECT_EQ(split.seen, c.steps) << c.name << ", cut at " << cut;
        }
        for (const Frame& trailer : trailers) {
            Steps trailing;
            trailing.Feed(Joined({c.stream, trailer}));
            trailing.Flush();
            EXPECT_EQ(trailing.seen, c.steps) << c.name << ", trailing " << HexOf(trailer);
            EXPECT_EQ(trailing.assembler.Held().size(), trailer.size()) << c.name << ": fewer than seven bytes wait";
        }
    }
}

// Need more is never a verdict on the bytes: every prefix of a frame waits, and the
// bytes that waited are the frame once the rest has come.
TEST(FrameScan, EveryPrefixOfAFrameNeedsMore) {
    const Frame frame = MakeFrame(CommandCode::CreateFile, {1, 0, 9, 0, 1, 'A', 1, 0});
    // Starts with the empty buffer and stops at 14 bytes, one short of the whole frame: 4 of sync,
    // length, code, 8 of payload, checksum.
    for (std::size_t n = 0; n < frame.size(); ++n) {
        const ScanStep step = ScanFrame({frame.data(), n});
        EXPECT_EQ(step.kind, ScanStep::Kind::NeedMore) << n;
        EXPECT_EQ(step.consumed, 0u) << n;
    }
    const ScanStep step = ScanFrame(frame);
    ASSERT_EQ(step.kind, ScanStep::Kind::Frame);
    // The body starts at the length byte and ends before the checksum: here 10 bytes, the first of
    // them 9.
    EXPECT_EQ(Frame(step.Body().begin(), step.Body().end()), Frame(frame.begin() + 4, frame.end() - 1));
}

// Stricter than a scan step: the buffer must hold one frame and nothing else. A ready frame with a
// zero byte behind it scans as a frame, yet is not a whole one.
TEST(FrameScan, WholeFrameIsExactlyOneValidFrame) {
    const Frame ready = ReadyFrame();
    Frame damaged = ready;
    damaged.back() ^= 0x20;
    const struct {
        const char* name;
        Frame bytes;
        bool whole;
    } cases[] = {
        {"a frame", ready, true},
        {"a frame and one byte more", Joined({ready, {0x00}}), false},
        {"a frame cut short", Frame(ready.begin(), ready.end() - 1), false},
        {"a damaged frame", damaged, false},
        {"noise, then a frame", Joined({{0x00}, ready}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsWholeFrame(c.bytes), c.whole) << c.name;
}

}  // namespace
}  // namespace brimsel::testing
