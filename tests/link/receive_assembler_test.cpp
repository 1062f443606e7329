/*
 * Checks how the link cuts frames out of a received byte stream, whatever the chunks it arrives
 * in. Streams are built from valid reports mixed with noise, damaged frames and false sync words,
 * fed to a fresh link, and the bodies its handlers record are compared with the expected ones in
 * order. After feeding, the tests also look at the scan position and fill level, since unfinished
 * bytes must be kept for the next chunk without piling up.
 */
#include <random>

#include "link_fixture.h"

namespace brimsel::testing {
namespace {

// The order of the members matters: link is built from port, watchdog and display, and handlers
// from link. Handlers can be registered in the constructor body because all members exist by then.
struct Harness {
    Harness() { link.SetHandlers(&handlers); }
    void Feed(const std::uint8_t* data, std::size_t n) { link.Comm321ReceiveData(data, n); }
    std::vector<Frame> Dispatched() const {
        std::vector<Frame> bodies;
        for (const auto& c : handlers.calls) bodies.push_back(c.bytes);
        return bodies;
    }
    FakePort port;
    FakeWatchdog watchdog;
    FakeDisplay display;
    DeviceLink link{port, watchdog, display, [] { return std::string("x"); }};
    RecordingHandlers handlers{link};
};

// EEPROM reports reach their handler whatever the queue holds, so they show every frame
// the assembler hands over.
Frame Report(std::vector<std::uint8_t> payload) { return MakeFrame(cmdEepromProgram, payload); }
// Leaves off the four sync bytes and the checksum, so a body runs from the length byte to the end
// of the payload, which is the form the handlers record.
Frame BodyOf(const Frame& frame) { return Frame(frame.begin() + 4, frame.end() - 1); }
Frame Join(std::initializer_list<Frame> parts) {
    Frame all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct Case {
    const char* name;
    Frame stream;
    std::vector<Frame> expected;  // bodies, in order
};

std::vector<Case> Cases() {
    const Frame a = Report({0x10, 0x20});
    const Frame b = Report({0x30, 0x40, 0x50});
    // One flipped checksum bit spoils the frame while its sync word and length still look right.
    Frame bad = a;
    bad.back() ^= 0x01;
    // With length 0 there is no code, just the checksum after the length byte: the sync bytes add
    // up to 0x15F, and the complement of 0x5F is 0xA0.
    const Frame zero = {0x5C, 0x59, 0x53, 0x57, 0x00, 0xA0};
    // The payload holds a complete valid report of its own, which must never be seen.
    const Frame withSync = Report({0x01, 0x02, 0x5C, 0x59, 0x53, 0x57, 0x03, 0x03, 0xAA, 0xBB, 0x35});
    // A false sync word with a long length holds the scan until its length has arrived.
    const Frame falseStart = {0x5C, 0x59, 0x53, 0x57, 0xF0, 0x03};
    // A length of 0xF0 claims a frame of 0xF0 + 6 = 246 bytes. This many zeros after the real
    // frame make sure the claim is filled, fails its checksum, and the scan goes on to find the
    // real frame inside it.
    const Frame filler(0xF0 + 6, 0x00);
    return {
        {"one frame", a, {BodyOf(a)}},
        {"two frames in one chunk", Join({a, b}), {BodyOf(a), BodyOf(b)}},
        {"noise before a frame", Join({{0x00, 0x5C}, a}), {BodyOf(a)}},
        {"noise that looks like sync", Join({{0x5C, 0x59, 0x53, 0x11, 0x5C, 0x5C}, a}), {BodyOf(a)}},
        {"bad checksum then a good frame", Join({bad, b}), {BodyOf(b)}},
        {"length-zero frame is consumed whole", Join({zero, a}), {BodyOf(a)}},
        {"sync bytes inside a payload", withSync, {BodyOf(withSync)}},
        {"false sync with a long length", Join({falseStart, a, filler}), {BodyOf(a)}},
    };
}

// The largest length byte, 255, means a frame of 255 + 6 = 261 bytes, so an unfinished frame can
// hold back at most 260. The scan position is back at 0 because what is left has been moved to the
// start of the buffer.
void ExpectSettled(const Harness& h, const char* name, const char* how) {
    EXPECT_EQ(h.link.ScanPos(), 0) << name << " " << how;
    EXPECT_LE(h.link.FillLevel(), 260) << name << " " << how;
}

TEST(ReceiveAssembler, EachCaseWholeSplitAtEveryByteAndWithTrailingBytes) {
    // A lone sync byte, a header whose length 5 asks for 11 bytes where 6 are given, and plain
    // noise. None completes a frame, so the expected bodies stay the same.
    const std::vector<Frame> trailers = {{0x5C}, {0x5C, 0x59, 0x53, 0x57, 0x05, 0x01}, {0xFF, 0x00, 0x13}};
    for (const auto& c : Cases()) {
        {
            Harness h;
            h.Feed(c.stream.data(), c.stream.size());
            EXPECT_EQ(h.Dispatched(), c.expected) << c.name << " whole";
            ExpectSettled(h, c.name, "whole");
        }
        for (std::size_t cut = 1; cut < c.stream.size(); ++cut) {
            // A new link for each cut, so that bytes left by one split can't help or spoil the
            // next.
            Harness h;
            h.Feed(c.stream.data(), cut);
            h.Feed(c.stream.data() + cut, c.stream.size() - cut);
            EXPECT_EQ(h.Dispatched(), c.expected) << c.name << " cut at " << cut;
            ExpectSettled(h, c.name, "split");
        }
        for (const auto& trailer : trailers) {
            Harness h;
            const Frame stream = Join({c.stream, trailer});
            h.Feed(stream.data(), stream.size());
            EXPECT_EQ(h.Dispatched(), c.expected) << c.name << " with trailing bytes";
            ExpectSettled(h, c.name, "trailing");
        }
    }
}

TEST(ReceiveAssembler, FrameOverThreeChunksIsDispatchedOnceWhenItsLastByteArrives) {
    Harness h;
    const Frame f = Report({1, 2, 3, 4, 5, 6, 7, 8});
    // The report is 15 bytes long. The first cut falls inside the sync word and the second after
    // two payload bytes, so neither a partial sync nor a partial body may be lost or handed over
    // early.
    h.Feed(f.data(), 3);
    h.Feed(f.data() + 3, 5);
    EXPECT_TRUE(h.handlers.calls.empty());
    h.Feed(f.data() + 8, f.size() - 8);
    ASSERT_EQ(h.handlers.calls.size(), 1u);
    EXPECT_EQ(h.link.FillLevel(), 0);
}

// The scan starts at seven bytes, the size of a frame with a code and no payload. Even bytes that
// can't begin a sync word therefore stay in the buffer until a seventh comes.
TEST(ReceiveAssembler, SixBytesOrFewerAreHeldUnexamined) {
    Harness h;
    const Frame six = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    h.Feed(six.data(), six.size());
    EXPECT_EQ(h.link.FillLevel(), 6);
    EXPECT_EQ(Frame(h.link.ReceiveBuffer(), h.link.ReceiveBuffer() + 6), six);
}

TEST(ReceiveAssembler, LengthZeroFrameWaitsForOneMoreByte) {
    Harness h;
    const Frame zero = {0x5C, 0x59, 0x53, 0x57, 0x00, 0xA0};
    h.Feed(zero.data(), zero.size());
    EXPECT_EQ(h.link.FillLevel(), 6);
    const std::uint8_t next = 0x77;
    h.Feed(&next, 1);
    EXPECT_EQ(h.link.FillLevel(), 1);  // consumed as six bytes; the 0x77 waits
    EXPECT_TRUE(h.handlers.calls.empty());
}

TEST(ReceiveAssembler, OversizedChunkLosesNoByte) {
    // Far more than the 4096-byte buffer in one chunk, with a frame cut at the buffer's edge.
    Frame stream;
    std::vector<Frame> expected;
    // A fixed seed gives the same stream on each run, so a failure can be repeated.
    std::mt19937 random(3);
    while (stream.size() < 3 * DeviceLink::kReceiveBufferSize) {
        std::vector<std::uint8_t> payload(2 + random() % 200);
        for (auto& b : payload) b = static_cast<std::uint8_t>(random());
        const Frame f = Report(payload);
        stream.insert(stream.end(), f.begin(), f.end());
        expected.push_back(BodyOf(f));
    }
    Harness h;
    h.Feed(stream.data(), stream.size());
    EXPECT_EQ(h.Dispatched(), expected);
    // The stream ends exactly at the end of a frame, so nothing may be left over.
    EXPECT_EQ(h.link.FillLevel(), 0);
}

TEST(ReceiveAssembler, RandomChunkingOfANoisyStreamGivesTheSameFrames) {
    std::mt19937 random(11);
    Frame stream;
    std::vector<Frame> expected;
    for (int i = 0; i < 500; ++i) {
        // Up to three noise bytes, all below 0x5C, the first sync byte. Noise therefore can't
        // begin a sync word and swallow part of the report after it.
        for (int n = random() % 4; n > 0; --n) stream.push_back(static_cast<std::uint8_t>(random() % 0x5C));
        std::vector<std::uint8_t> payload(2 + random() % 40);
        for (auto& b : payload) b = static_cast<std::uint8_t>(random());
        const Frame f = Report(payload);
        stream.insert(stream.end(), f.begin(), f.end());
        expected.push_back(BodyOf(f));
    }
    Harness h;
    for (std::size_t at = 0; at < stream.size();) {
        // Takes 1 to 300 bytes but no more than remain, so the loop moves on each time and ends
        // exactly at the end of the stream.
        const std::size_t n = std::min<std::size_t>(1 + random() % 300, stream.size() - at);
        h.Feed(stream.data() + at, n);
        at += n;
        ASSERT_LE(h.link.FillLevel(), 260);
    }
    EXPECT_EQ(h.Dispatched(), expected);
}

}  // namespace
}  // namespace brimsel::testing
