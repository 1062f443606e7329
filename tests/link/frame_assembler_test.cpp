#include <random>

#include "link_fixture.h"

namespace brimsel::testing {
namespace {

// The assembler alone, fed as the link feeds it: every frame taken out as soon as it is
// complete.
struct Harness {
    void Feed(const std::uint8_t* data, std::size_t n) {
        while (n > 0) {
            const std::size_t taken = assembler.Append(data, n);
            data += taken;
            n -= taken;
            for (auto body = assembler.Next(); !body.empty(); body = assembler.Next())
                bodies.emplace_back(body.begin(), body.end());
        }
    }
    std::vector<Frame> Dispatched() const { return bodies; }
    std::size_t Held() const { return assembler.Held().size(); }
    FrameAssembler assembler;
    std::vector<Frame> bodies;
};

// The link around it, with recording handlers.
struct LinkHarness {
    LinkHarness() { link.SetHandlers(&handlers); }
    FakePort port;
    FakeWatchdog watchdog;
    FakeDisplay display;
    DeviceLink link{port, watchdog, display, [] { return std::string("x"); }};
    RecordingHandlers handlers{link};
};

// EEPROM reports reach their handler whatever the queue holds, so they show every frame
// the assembler hands over.
Frame Report(std::vector<std::uint8_t> payload) { return MakeFrame(CommandCode::EepromProgram, payload); }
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
    Frame bad = a;
    bad.back() ^= 0x01;
    const Frame zero = {0x5C, 0x59, 0x53, 0x57, 0x00, 0xA0};
    // The payload holds a complete valid report of its own, which must never be seen.
    const Frame withSync = Report({0x01, 0x02, 0x5C, 0x59, 0x53, 0x57, 0x03, 0x03, 0xAA, 0xBB, 0x35});
    // A false sync word with a long length holds the scan until its length has arrived.
    const Frame falseStart = {0x5C, 0x59, 0x53, 0x57, 0xF0, 0x03};
    const Frame filler(0xF0 + 6, 0x00);
    return {
        {"one frame", a, {BodyOf(a)}},
        {"two frames in one chunk", Join({a, b}), {BodyOf(a), BodyOf(b)}},
        {"noise before a frame", Join({{0x00, 0x5C}, a}), {BodyOf(a)}},
        {"noise that looks like sync", Join({{0x5C, 0x59, 0x53, 0x11, 0x5C, 0x5C}, a}), {BodyOf(a)}},
        {"bad checksum then a good frame", Join({bad, b}), {BodyOf(b)}},
        // Its body is the length byte alone; the dispatcher finds no code in it.
        {"length-zero frame is consumed whole", Join({zero, a}), {Frame{0x00}, BodyOf(a)}},
        {"sync bytes inside a payload", withSync, {BodyOf(withSync)}},
        {"false sync with a long length", Join({falseStart, a, filler}), {BodyOf(a)}},
    };
}

void ExpectSettled(const Harness& h, const char* name, const char* how) {
    EXPECT_LE(h.Held(), 260u) << name << " " << how;
}

TEST(ReceiveAssembler, EachCaseWholeSplitAtEveryByteAndWithTrailingBytes) {
    const std::vector<Frame> trailers = {{0x5C}, {0x5C, 0x59, 0x53, 0x57, 0x05, 0x01}, {0xFF, 0x00, 0x13}};
    for (const auto& c : Cases()) {
        {
            Harness h;
            h.Feed(c.stream.data(), c.stream.size());
            EXPECT_EQ(h.Dispatched(), c.expected) << c.name << " whole";
            ExpectSettled(h, c.name, "whole");
        }
        for (std::size_t cut = 1; cut < c.stream.size(); ++cut) {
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
    h.Feed(f.data(), 3);
    h.Feed(f.data() + 3, 5);
    EXPECT_TRUE(h.bodies.empty());
    EXPECT_EQ(h.Held(), 8u);
    h.Feed(f.data() + 8, f.size() - 8);
    ASSERT_EQ(h.bodies.size(), 1u);
    EXPECT_EQ(h.Held(), 0u);
}

TEST(ReceiveAssembler, SixBytesOrFewerAreHeldUnexamined) {
    Harness h;
    const Frame six = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    h.Feed(six.data(), six.size());
    const auto held = h.assembler.Held();
    EXPECT_EQ(Frame(held.begin(), held.end()), six);
}

TEST(ReceiveAssembler, LengthZeroFrameWaitsForOneMoreByte) {
    Harness h;
    const Frame zero = {0x5C, 0x59, 0x53, 0x57, 0x00, 0xA0};
    h.Feed(zero.data(), zero.size());
    EXPECT_EQ(h.Held(), 6u);
    const std::uint8_t next = 0x77;
    h.Feed(&next, 1);
    EXPECT_EQ(h.Held(), 1u);  // consumed as six bytes; the 0x77 waits
    ASSERT_EQ(h.bodies.size(), 1u);
    EXPECT_EQ(h.bodies[0], Frame{0x00}) << "the assembler hands it over; the link ignores it";
}

TEST(ReceiveAssembler, OversizedChunkLosesNoByte) {
    // Far more than the 4096-byte buffer in one chunk, with a frame cut at the buffer's edge.
    // Each report carries its own number as its address, so a lost or doubled frame shows.
    Frame stream;
    std::vector<std::uint32_t> expected;
    std::mt19937 random(3);
    for (std::uint16_t n = 0; stream.size() < 3 * FrameAssembler::kCapacity; ++n) {
        std::vector<std::uint8_t> payload(2 + random() % 200);
        for (auto& b : payload) b = static_cast<std::uint8_t>(random());
        payload[0] = static_cast<std::uint8_t>(n);
        payload[1] = static_cast<std::uint8_t>(n >> 8);
        const Frame f = Report(payload);
        stream.insert(stream.end(), f.begin(), f.end());
        expected.push_back(n);
    }
    LinkHarness h;
    h.link.OnBytesReceived(stream.data(), stream.size());
    std::vector<std::uint32_t> dispatched;
    for (const auto& c : h.handlers.calls) dispatched.push_back(c.fields.at(0));
    EXPECT_EQ(dispatched, expected);
    EXPECT_EQ(h.link.BytesHeld(), 0u);
}

TEST(ReceiveAssembler, RandomChunkingOfANoisyStreamGivesTheSameFrames) {
    std::mt19937 random(11);
    Frame stream;
    std::vector<Frame> expected;
    for (int i = 0; i < 500; ++i) {
        for (int n = random() % 4; n > 0; --n) stream.push_back(static_cast<std::uint8_t>(random() % 0x5C));
        std::vector<std::uint8_t> payload(2 + random() % 40);
        for (auto& b : payload) b = static_cast<std::uint8_t>(random());
        const Frame f = Report(payload);
        stream.insert(stream.end(), f.begin(), f.end());
        expected.push_back(BodyOf(f));
    }
    Harness h;
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t n = std::min<std::size_t>(1 + random() % 300, stream.size() - at);
        h.Feed(stream.data() + at, n);
        at += n;
        ASSERT_LE(h.Held(), 260u);
    }
    EXPECT_EQ(h.Dispatched(), expected);
}

}  // namespace
}  // namespace brimsel::testing
