// The device as a state machine: exact answers, its receiver, and the faults it plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "sim_test_support.h"
#include "sim/sim_device.h"

namespace {

using namespace simtest;
using brimsel::sim::SimDevice;
using brimsel::sim::SimFile;
using brimsel::sim::SimOptions;

// Tests that expect a file count of 5 or a free space of kSampleFree rest on these samples, as do
// those that name a file by index: MODULE.VMD is 0, CROSS01.X0 is 1 and the Cyrillic name is 4.
SimOptions WithSamples() {
    SimOptions options;
    options.samples = true;
    return options;
}

// Receive appends to its output, so a fresh buffer for each call returns only what this input
// caused. State such as half-received frames stays in the device between calls.
Bytes Feed(SimDevice& device, const Bytes& input) {
    Bytes out;
    device.Receive(input.data(), input.size(), out);
    return out;
}

// "Перекресток.x1" in code page 1251, as the sample stores it.
const Bytes kCyrillicName = {0xCF, 0xE5, 0xF0, 0xE5, 0xEA, 0xF0, 0xE5, 0xF1, 0xF2, 0xEE, 0xEA, '.', 'x', '1'};

// The samples cost h + d + 20 each: 549 + 337 + 135 + 73 + 169 = 1263 of 65535.
constexpr unsigned kSampleFree = 64272;

// Upload of "NEW.X0 " (padded to odd length), 40 data bytes: h = 14, total 54, cost 74.
const Bytes kNewName = Text("NEW.X0 ");
// The payload is type, total, name length, name and data length, with the numbers low byte first.
// That is 2 + 2 + 1 + 7 + 2 = 14 header bytes, and the total must equal header plus data, 14 + 40
// = 54. kNewName has to stay above this line, because constants in one source file are initialised
// from top to bottom.
const Bytes kCreateNew = Frame(21, Cat({Le16(0x5A17), Le16(54), {7}, kNewName, Le16(40)}));
// The offset counts from the start of the header, not of the data. For kCreateNew the first data
// byte is therefore at offset 14 and the last at 53.
Bytes Chunk(unsigned offset, const Bytes& data) {
    return Frame(22, Cat({Le16(offset), {static_cast<std::uint8_t>(data.size())}, data}));
}
// Consecutive values make a shifted or swapped byte show up in a comparison, which a constant fill
// would hide. Values wrap past 0xFF to 0x00.
Bytes Counting(std::uint8_t first, std::size_t n) {
    Bytes data(n);
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(first + i);
    return data;
}
// Programming (code 1) and verifying (code 2) share this layout, so a test can send the same block
// under both codes and change only the first argument.
Bytes ProgramChunk(std::uint8_t code, unsigned address, const Bytes& data) {
    return Frame(code, Cat({Le16(address), {static_cast<std::uint8_t>(data.size())}, data}));
}

// --- exact answers ------------------------------------------------------------------------

struct Step {
    Bytes request;
    Bytes answer;  // the answer frame; the device must follow it with exactly one ready frame
};

struct AnswerCase {
    const char* name;
    // All steps run in order on one device, so a later step sees what the earlier ones changed.
    std::vector<Step> steps;
    // Runs after the samples are switched on and before the device is built, so it can override
    // any option. Null keeps the sample setup as it is.
    std::function<void(SimOptions&)> setUp = nullptr;
    // Looks at the device after the last step, for state that the answers do not show. Null skips
    // it.
    std::function<void(const SimDevice&)> check = nullptr;
};

// GoogleTest finds this through the argument's namespace and prints the case name in a failure.
// Without it the struct would be shown as raw bytes, so it must stay in the same namespace as
// AnswerCase.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class DeviceAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(DeviceAnswers, GivesExactBytes) {
    const AnswerCase& c = GetParam();
    SimOptions options = WithSamples();
    if (c.setUp) c.setUp(options);
    SimDevice device(options);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        // The whole output is compared, so an extra frame, a missing ready or a stray byte fails
        // the step. EXPECT rather than ASSERT lets the remaining steps run after a mismatch.
        EXPECT_EQ(Feed(device, c.steps[i].request), Cat({c.steps[i].answer, kReady}));
    }
    if (c.check) c.check(device);
}

// Frames written out in hex pin the format independently of the Frame helper: four sync bytes, a
// length counting code and payload, then the checksum, which is the inverted low byte of the sum
// of everything before it. For 5C 59 53 57 01 10 the sum is 0x170, and inverting 0x70 gives 0x8F.
// Verify answers end in the number of differing bytes: one changed byte gives 1, while 32 counting
// bytes against erased 0xFF memory give 32. Case names become test names, so they must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Commands, DeviceAnswers,
    testing::Values(
        AnswerCase{"FileCount", {{{0x5C, 0x59, 0x53, 0x57, 0x01, 0x10, 0x8F}, {0x5C, 0x59, 0x53, 0x57, 0x02, 0x10, 0x05, 0x89}}}},
        AnswerCase{"EveryEntry",
                   {{{0x5C, 0x59, 0x53, 0x57, 0x02, 0x11, 0x00, 0x8D},
                     Frame(17, Cat({{0, 0, 0x00, 0x80, 0x00, 0x02, 10}, Text("MODULE.VMD")}))},
                    {Frame(17, {1}), Frame(17, Cat({{1, 0, 0x17, 0x5A, 0x2C, 0x01, 10}, Text("CROSS01.X0")}))},
                    {Frame(17, {2}), Frame(17, Cat({{2, 0, 0x01, 0x00, 0x60, 0x00, 12}, Text("PLAN2027.YPL")}))},
                    {Frame(17, {3}), Frame(17, Cat({{3, 0, 0x34, 0x12, 37, 0x00, 9}, Text("NOTES.TXT")}))},
                    {Frame(17, {4}), Frame(17, Cat({{4, 0, 0x17, 0x5A, 0x80, 0x00, 14}, kCyrillicName}))}}},
        AnswerCase{"EntryPastTheEndIsEmpty",
                   {{Frame(17, {5}), Frame(17, {5, 0, 0, 0, 0, 0, 0})},
                    {Frame(17, {255}), Frame(17, {255, 0, 0, 0, 0, 0, 0})}}},
        AnswerCase{"FreeMemory", {{{0x5C, 0x59, 0x53, 0x57, 0x01, 0x12, 0x8D}, Frame(18, Le16(kSampleFree))}}},
        AnswerCase{"FreeMemoryClampsAboveSixteenBits",
                   {{Frame(18), Frame(18, Le16(65535))}},
                   [](SimOptions& o) { o.capacity = 200000; }},
        AnswerCase{"FreeMemoryNeverBelowZero",
                   {{Frame(18), Frame(18, Le16(0))}},
                   [](SimOptions& o) { o.capacity = 1000; }},
        AnswerCase{"EraseAll",
                   {{Frame(19), Frame(19)}, {Frame(16), Frame(16, {0})}, {Frame(18), Frame(18, Le16(65535))}}},
        AnswerCase{"DeleteMovesLaterFilesDown",
                   {{{0x5C, 0x59, 0x53, 0x57, 0x02, 0x14, 0x02, 0x88}, Frame(20)},
                    {Frame(16), Frame(16, {4})},
                    {Frame(17, {2}), Frame(17, Cat({{2, 0, 0x34, 0x12, 37, 0x00, 9}, Text("NOTES.TXT")}))},
                    {Frame(17, {3}), Frame(17, Cat({{3, 0, 0x17, 0x5A, 0x80, 0x00, 14}, kCyrillicName}))},
                    {Frame(18), Frame(18, Le16(kSampleFree + 135))}}},
        AnswerCase{"DeletePastTheEndKeepsEverything",
                   {{Frame(20, {5}), Frame(20)}, {Frame(16), Frame(16, {5})}}},
        AnswerCase{"CreateWriteList",
                   {{kCreateNew, Frame(21)},
                    {Chunk(14, Counting(0x40, 32)), Frame(22)},
                    {Chunk(46, Counting(0x60, 8)), Frame(22)},
                    {Frame(16), Frame(16, {6})},
                    {Frame(17, {5}), Frame(17, Cat({{5, 0, 0x17, 0x5A, 40, 0, 7}, kNewName}))},
                    {Frame(18), Frame(18, Le16(kSampleFree - 74))}},
                   nullptr,
                   [](const SimDevice& d) {
                       // A new file goes to the end of the list. Offset 14 fills data bytes 0 to
                       // 31 and offset 46 fills 32 to 39, which completes the 40 announced bytes.
                       EXPECT_EQ(d.Files().back(), (SimFile{0x5A17, kNewName, Cat({Counting(0x40, 32), Counting(0x60, 8)})}));
                   }},
        AnswerCase{"SameChunkTwiceWritesOnce",
                   {{kCreateNew, Frame(21)},
                    {Chunk(14, Counting(0x40, 32)), Frame(22)},
                    {Chunk(14, Counting(0x40, 32)), Frame(22)},
                    {Frame(18), Frame(18, Le16(kSampleFree - 74))}},
                   nullptr,
                   [](const SimDevice& d) {
                       // Data not yet written reads as 0xFF. The last 8 bytes staying 0xFF shows
                       // that the repeated chunk was put in the same place and not appended. Free
                       // space already fell by the full 74 at creation.
                       EXPECT_EQ(d.Files().back().data, Cat({Counting(0x40, 32), Bytes(8, 0xFF)}));
                   }},
        AnswerCase{"ChunkBytesOutsideTheDataAreDropped",
                   {{kCreateNew, Frame(21)},
                    {Chunk(10, Counting(0x40, 8)), Frame(22)},   // 4 bytes fall on the header
                    {Chunk(50, Counting(0x80, 8)), Frame(22)}},  // 4 bytes past the end
                   nullptr,
                   [](const SimDevice& d) {
                       // ASSERT stops here if the file was not created; otherwise back() would be
                       // a sample and the next comparison would mislead.
                       ASSERT_EQ(d.Files().size(), 6u);
                       // The chunk at offset 10 carries 0x40 to 0x47. Its first four bytes fall on
                       // offsets 10 to 13, so 0x44 becomes data byte 0. The chunk at offset 50
                       // keeps 0x80 to 0x83 for data bytes 36 to 39 and loses the rest, because
                       // the file ends at 54. The 32 bytes between stay 0xFF.
                       EXPECT_EQ(d.Files().back().data, Cat({Counting(0x44, 4), Bytes(32, 0xFF), Counting(0x80, 4)}));
                   }},
        AnswerCase{"RepeatedCreateMakesOneFile",
                   {{kCreateNew, Frame(21)}, {kCreateNew, Frame(21)}, {Frame(16), Frame(16, {6})}}},
        AnswerCase{"FileThatFitsExactly",
                   {{kCreateNew, Frame(21)}, {Frame(16), Frame(16, {6})}, {Frame(18), Frame(18, Le16(0))}},
                   [](SimOptions& o) { o.capacity = 1263 + 74; }},
        AnswerCase{"FileOneByteTooBigIsAnsweredButNotMade",
                   {{kCreateNew, Frame(21)},
                    {Chunk(14, Counting(0x40, 32)), Frame(22)},
                    {Frame(16), Frame(16, {5})},
                    {Frame(18), Frame(18, Le16(73))}},
                   [](SimOptions& o) { o.capacity = 1263 + 73; },
                   [](const SimDevice& d) { EXPECT_EQ(d.Files(), brimsel::sim::SampleFiles()); }},
        AnswerCase{"ProgramThenVerify",
                   {{ProgramChunk(1, 0x0100, Counting(0x10, 32)), Frame(1, {0x00, 0x01, 0x00})},
                    {ProgramChunk(2, 0x0100, Counting(0x10, 32)), Frame(2, {0x00, 0x01, 0x00})},
                    {ProgramChunk(2, 0x0100, Cat({Counting(0x10, 31), {0x00}})), Frame(2, {0x00, 0x01, 0x01})},
                    {ProgramChunk(2, 0x0200, Bytes(32, 0xFF)), Frame(2, {0x00, 0x02, 0x00})},
                    {ProgramChunk(2, 0x0200, Counting(0x10, 32)), Frame(2, {0x00, 0x02, 32})}}},
        AnswerCase{"VerifyErrorInjected",
                   {{ProgramChunk(1, 0x0100, Counting(0x10, 32)), Frame(1, {0x00, 0x01, 0x00})},
                    {ProgramChunk(2, 0x0100, Counting(0x10, 32)), Frame(2, {0x00, 0x01, 0x01})},
                    {ProgramChunk(1, 0x0120, Counting(0x30, 32)), Frame(1, {0x20, 0x01, 0x00})},
                    {ProgramChunk(2, 0x0120, Counting(0x30, 32)), Frame(2, {0x20, 0x01, 0x00})}},
                   [](SimOptions& o) { o.verifyErrorAddresses = {0x0100}; }},
        AnswerCase{"ProgramAtTheTopDoesNotWrap",
                   {{ProgramChunk(1, 0xFFF0, Counting(0x10, 32)), Frame(1, {0xF0, 0xFF, 0x00})},
                    {ProgramChunk(2, 0xFFF0, Cat({Counting(0x10, 16), Bytes(16, 0xFF)})), Frame(2, {0xF0, 0xFF, 0x00})}},
                   nullptr,
                   [](const SimDevice& d) { EXPECT_EQ(d.Image()[0], 0xFF); }}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// --- input the device cannot use ----------------------------------------------------------

struct SkipCase {
    const char* name;
    // A complete request in one piece. It must leave no bytes waiting in the receiver, since the
    // test sends a good command straight after it.
    Bytes request;
};

void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

class DeviceSkips : public testing::TestWithParam<SkipCase> {};

TEST_P(DeviceSkips, WithATraceLineAndNoAnswer) {
    std::vector<std::string> trace;
    SimOptions options = WithSamples();
    options.trace = true;
    // The sink holds a reference to the local vector. The vector is declared before the device and
    // so outlives it, which any reordering must preserve.
    options.traceSink = [&](const std::string& line) { trace.push_back(line); };
    SimDevice device(options);
    ASSERT_EQ(Feed(device, kCreateNew), Cat({Frame(21), kReady}));  // an open file for the data chunks
    // Six files are the five samples plus NEW.X0. Building the expected answer before the bad
    // request ties the final check to the state from before it.
    const Bytes listing = Cat({Frame(16, {6}), kReady});
    // Plain auto copies the value, so these remain snapshots even if the accessors return
    // references into the device.
    const auto files = device.Files();
    const auto image = device.Image();
    // Drops the lines produced by the create request, so that the check for a non-empty trace can
    // only be met by the bad request.
    trace.clear();

    // Empty means that not even a ready frame is sent, unlike a request that is understood but has
    // no effect, such as deleting past the end.
    EXPECT_TRUE(Feed(device, GetParam().request).empty());
    EXPECT_FALSE(trace.empty());
    EXPECT_EQ(device.Files(), files);
    EXPECT_EQ(device.Image(), image);
    // Nothing is left half-swallowed: the next command is answered at once.
    EXPECT_EQ(Feed(device, Frame(16)), listing);
}

// Each case breaks one rule. The wrong total says 55 where 14 header and 40 data bytes make 54;
// the short name announces 7 bytes but brings 3; data chunks must carry 1 to 32 bytes. The bad
// checksum is 0x8E where 0x8F would be right. Codes 0 and 3 are frames the device itself sends, so
// it does not accept them as requests.
INSTANTIATE_TEST_SUITE_P(
    Input, DeviceSkips,
    testing::Values(
        SkipCase{"EntryWithoutIndex", Frame(17)},
        SkipCase{"DeleteWithoutIndex", Frame(20)},
        SkipCase{"CreateTooShortForItsName", Frame(21, Cat({Le16(0x5A17), Le16(54), {7}, Text("NEW")}))},
        SkipCase{"CreateWithoutDataLength", Frame(21, Cat({Le16(0x5A17), Le16(54), {7}, kNewName}))},
        SkipCase{"CreateWithWrongTotal", Frame(21, Cat({Le16(0x5A17), Le16(55), {7}, kNewName, Le16(40)}))},
        SkipCase{"CreateWithoutHeader", Frame(21, {0x17, 0x5A})},
        SkipCase{"WriteOfZeroBytes", Frame(22, {14, 0, 0})},
        SkipCase{"WriteOfMoreThan32", Frame(22, Cat({{14, 0, 33}, Bytes(33, 1)}))},
        SkipCase{"WriteShorterThanItsCount", Frame(22, Cat({{14, 0, 8}, Bytes(4, 1)}))},
        SkipCase{"WriteWithoutCount", Frame(22, {14, 0})},
        SkipCase{"ProgramShorterThanItsCount", Frame(1, Cat({{0, 1, 32}, Bytes(10, 1)}))},
        SkipCase{"VerifyWithoutCount", Frame(2, {0, 1})},
        SkipCase{"ReadyFromTheProgram", Frame(0)},
        SkipCase{"ReportCodeFromTheProgram", Frame(3, {0, 1})},
        SkipCase{"UnknownCode", Frame(0x33, {1, 2, 3})},
        SkipCase{"BadChecksum", {0x5C, 0x59, 0x53, 0x57, 0x01, 0x10, 0x8E}},
        SkipCase{"ZeroLength", {0x5C, 0x59, 0x53, 0x57, 0x00, 0x10, 0x8F}}),
    [](const testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.name); });

// Each frame gives two trace lines, the hex bytes with an arrow for the direction and then the
// decoded meaning. One request therefore yields six lines: the request, its answer and the ready
// frame.
TEST(DeviceTrace, ShowsEveryFrameBothWaysInHexAndDecoded) {
    std::vector<std::string> trace;
    SimOptions options = WithSamples();
    options.trace = true;
    options.traceSink = [&](const std::string& line) { trace.push_back(line); };
    SimDevice device(options);
    Feed(device, Frame(16));
    EXPECT_EQ(trace, (std::vector<std::string>{"<- 5C 59 53 57 01 10 8F", "   directory request",
                                               "-> 5C 59 53 57 02 10 05 89", "   file count 5",
                                               "-> 5C 59 53 57 01 00 9F", "   ready"}));
    trace.clear();
    Feed(device, Frame(17, {4}));
    ASSERT_GE(trace.size(), 4u);
    // Index 3 is the decoded line of the answer, after two request lines and the answer's hex. The
    // stored 1251 bytes have to come out as readable Cyrillic text, and the size 0x80 as 128.
    EXPECT_EQ(trace[3], "   entry 4: type 0x5A17, 128 bytes, name \"\u041F\u0435\u0440\u0435\u043A\u0440\u0435\u0441\u0442\u043E\u043A.x1\"");
}

// --- the receiver -------------------------------------------------------------------------

const std::vector<Bytes> kRequests = {Frame(16), Frame(17, {4}), Frame(18), Chunk(14, Counting(1, 32)),
                                      ProgramChunk(2, 0x1000, Counting(0, 32))};

// Gives the reference output for a request that arrives whole, to compare with delivery in pieces.
Bytes AnswerOnAFreshDevice(const Bytes& request) {
    SimDevice device(WithSamples());
    return Feed(device, request);
}

TEST(DeviceReceiver, RequestSplitAtEveryByte) {
    for (const Bytes& request : kRequests) {
        const Bytes expected = AnswerOnAFreshDevice(request);
        ASSERT_FALSE(expected.empty());
        // Cuts run from 1 to size - 1, so both parts hold at least one byte. Byte 5 in the trace
        // is the command code, after four sync bytes and the length.
        for (std::size_t cut = 1; cut < request.size(); ++cut) {
            SCOPED_TRACE("code " + std::to_string(request[5]) + " cut at " + std::to_string(cut));
            // A new device for each cut keeps leftovers or changes from one split out of the next.
            SimDevice device(WithSamples());
            EXPECT_TRUE(Feed(device, Bytes(request.begin(), request.begin() + static_cast<long>(cut))).empty());
            EXPECT_EQ(Feed(device, Bytes(request.begin() + static_cast<long>(cut), request.end())), expected);
        }
    }
}

TEST(DeviceReceiver, RequestByteByByte) {
    for (const Bytes& request : kRequests) {
        SimDevice device(WithSamples());
        Bytes out;
        // The output gathers over all calls, so an answer sent too early or twice would also show
        // up in the comparison.
        for (std::uint8_t b : request) device.Receive(&b, 1, out);
        EXPECT_EQ(out, AnswerOnAFreshDevice(request)) << "code " << int(request[5]);
    }
}

TEST(DeviceReceiver, TrailingBytesWaitForTheRestOfTheirFrame) {
    SimDevice device(WithSamples());
    const Bytes second = Frame(18);
    EXPECT_EQ(Feed(device, Cat({Frame(16), Bytes(second.begin(), second.begin() + 3)})), Cat({Frame(16, {5}), kReady}));
    EXPECT_EQ(device.PendingInput(), 3u);
    EXPECT_EQ(Feed(device, Bytes(second.begin() + 3, second.end())), Cat({Frame(18, Le16(kSampleFree)), kReady}));
    EXPECT_EQ(device.PendingInput(), 0u);
}

// Each request gets its own answer and its own ready frame, in order of arrival, rather than one
// shared ready at the end.
TEST(DeviceReceiver, TwoRequestsInOneReadAreBothAnswered) {
    SimDevice device(WithSamples());
    EXPECT_EQ(Feed(device, Cat({Frame(16), Frame(18)})),
              Cat({Frame(16, {5}), kReady, Frame(18, Le16(kSampleFree)), kReady}));
}

TEST(DeviceReceiver, NoiseBeforeAFrameIsSkipped) {
    // Includes partial sync words, which must not make the receiver lose the real one.
    SimDevice device(WithSamples());
    // The last noise byte is 0x5C and the real frame begins with 0x5C too. A receiver that dropped
    // both after the failed match would lose the frame; it has to try again from the second one.
    // The count of 8 shows that nothing beyond the noise was thrown away.
    EXPECT_EQ(Feed(device, Cat({{0x00, 0x5C, 0x59, 0xFF, 0x5C, 0x59, 0x53, 0x5C}, Frame(16)})),
              Cat({Frame(16, {5}), kReady}));
    EXPECT_EQ(device.Counters().skippedBytes, 8u);
}

TEST(DeviceReceiver, BadChecksumCostsOneByteThenTheNextFrameIsFound) {
    SimDevice device(WithSamples());
    Bytes damaged = Frame(20, {0});
    // Flipping one bit of the last byte spoils only the checksum. The frame would otherwise delete
    // file 0, so five files at the end prove that it was not carried out.
    damaged.back() ^= 0x01;
    EXPECT_EQ(Feed(device, Cat({damaged, Frame(16)})), Cat({Frame(16, {5}), kReady}));
    EXPECT_EQ(device.Counters().badChecksums, 1u);
    EXPECT_EQ(device.Files().size(), 5u);
}

TEST(DeviceReceiver, DamagedLengthSwallowsFramesUntilTheChecksumFails) {
    // A length byte hit by noise makes the receiver wait for a long frame; the program's
    // repeats fill it up, the checksum fails and scanning finds the real frames inside.
    SimDevice device(WithSamples());
    // Length 0x20 announces 4 + 1 + 32 + 1 = 38 bytes. The false header and two requests bring
    // only 6 + 14 = 20, so the receiver has to wait without answering.
    EXPECT_TRUE(Feed(device, Cat({{0x5C, 0x59, 0x53, 0x57, 0x20, 0x10}, Frame(16), Frame(16)})).empty());
    // Three more requests raise the total to 41 bytes, past the 38 needed. The checksum fails, and
    // all five requests must then be found, including the two received earlier and the one that
    // straddles the end of the false frame.
    const Bytes out = Feed(device, Cat({Frame(16), Frame(16), Frame(16)}));
    EXPECT_EQ(Scan(out), Scan(Cat({Frame(16, {5}), kReady, Frame(16, {5}), kReady, Frame(16, {5}), kReady,
                                   Frame(16, {5}), kReady, Frame(16, {5}), kReady})));
}

TEST(DeviceReceiver, SurvivesRandomBytesAndRandomFrames) {
    SimDevice device(WithSamples());
    // A fixed seed makes every run the same. The raw generator output with a remainder is used
    // because the standard fixes the generator's numbers, while its distributions may differ
    // between libraries.
    std::mt19937 random(7);
    Bytes out;
    for (int i = 0; i < 2000; ++i) {
        Bytes input;
        if (i % 2 == 0) {
            input.resize(random() % 64);
            for (auto& b : input) b = static_cast<std::uint8_t>(random());
        } else {
            // Any code, any payload length: exercises every command's length checks.
            Bytes payload(random() % 60);
            for (auto& b : payload) b = static_cast<std::uint8_t>(random());
            // Code 19 is absent, so the frames built here do not wipe the whole store.
            const std::uint8_t codes[] = {1, 2, 16, 17, 18, 20, 21, 22, 0, 3, 99};
            input = Frame(codes[random() % std::size(codes)], payload);
        }
        // Delivered in random pieces.
        for (std::size_t pos = 0; pos < input.size();) {
            // Pieces are 1 to 9 bytes long and never reach past the input. An empty input skips
            // the loop.
            const std::size_t n = std::min<std::size_t>(input.size() - pos, 1 + random() % 9);
            device.Receive(input.data() + pos, n, out);
            pos += n;
        }
        out.clear();
    }
    // Whatever the stream did to the files, the device still listens.
    const Bytes answer = Feed(device, Cat({Bytes(300, 0x5C), Frame(16)}));
    const auto frames = Scan(answer);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].code, 16);
    // The number of files is not known in advance, so the answer is compared with the device's own
    // list.
    EXPECT_EQ(frames[0].payload, Bytes{static_cast<std::uint8_t>(device.Files().size())});
}

// --- faults -------------------------------------------------------------------------------

TEST(DeviceFaults, DropEveryThirdAnswer) {
    SimOptions options = WithSamples();
    options.dropEvery = 3;
    SimDevice device(options);
    for (int i = 1; i <= 6; ++i) {
        const Bytes out = Feed(device, Frame(16));
        if (i % 3 == 0) EXPECT_TRUE(out.empty()) << i;  // not even the ready: it comes when the repeat time runs out
        else EXPECT_EQ(out, Cat({Frame(16, {5}), kReady})) << i;
    }
    // Requests with a dropped answer are still counted as commands; only requests 3 and 6 lose
    // their answers.
    EXPECT_EQ(device.Counters().commands, 6u);
    EXPECT_EQ(device.Counters().droppedAnswers, 2u);
    Bytes ready;
    device.ReadyFrame(ready);
    EXPECT_EQ(ready, kReady);
}

// A program that hears nothing sends its request again, so every request here comes twice. The
// second delete of index 0 must be taken as a repeat: acting on it would remove CROSS01.X0, which
// has moved into that place.
TEST(DeviceFaults, LostAnswersDoNotDuplicateWhatTheProgramRepeats) {
    SimOptions options = WithSamples();
    options.dropEvery = 1;
    SimDevice device(options);
    const std::vector<Bytes> requests = {kCreateNew,     kCreateNew,     Chunk(14, Counting(0x40, 32)),
                                         Chunk(14, Counting(0x40, 32)), Frame(20, {0}), Frame(20, {0})};
    for (const Bytes& request : requests)
        EXPECT_TRUE(Feed(device, request).empty());
    ASSERT_EQ(device.Files().size(), 5u);  // one created, one deleted
    EXPECT_EQ(device.Files()[0].name, Text("CROSS01.X0"));
    EXPECT_EQ(device.Files().back().data, Cat({Counting(0x40, 32), Bytes(8, 0xFF)}));
}

TEST(DeviceFaults, SilenceAfterTwoCommands) {
    SimOptions options = WithSamples();
    options.silenceAfter = 2;
    SimDevice device(options);
    EXPECT_EQ(Feed(device, Frame(16)), Cat({Frame(16, {5}), kReady}));
    // The limit takes effect after the second answer and before its ready frame, so the output is
    // the answer alone.
    EXPECT_EQ(Feed(device, Frame(16)), Frame(16, {5}));  // answered, then nothing more
    EXPECT_TRUE(device.Silent());
    // Code 19 would erase everything, which makes the file count below a clear sign of whether a
    // silent device still acts.
    EXPECT_TRUE(Feed(device, Frame(19)).empty());
    Bytes out;
    device.ReadyFrame(out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(device.Files().size(), 5u);  // a silent device does not act either
    EXPECT_EQ(device.Counters().commands, 2u);
}

TEST(DeviceFaults, SilentFromTheStart) {
    SimOptions options;
    options.silenceAfter = 0;
    SimDevice device(options);
    Bytes out;
    device.ReadyFrame(out);
    // The temporary frame lives until the end of the full expression, so its pointer is valid
    // during the call. A frame without payload is 7 bytes: four sync bytes, length, code and
    // checksum.
    device.Receive(Frame(16).data(), 7, out);
    EXPECT_TRUE(out.empty());
}

TEST(DeviceFaults, HangupAfterOneCommandStillAnswersIt) {
    SimOptions options = WithSamples();
    options.hangupAfter = 1;
    SimDevice device(options);
    EXPECT_FALSE(device.HangupDue());
    // As with silence, the last answer goes out without a ready frame. The device only reports
    // that the hangup is due, and it ignores requests from then on.
    EXPECT_EQ(Feed(device, Frame(16)), Frame(16, {5}));
    EXPECT_TRUE(device.HangupDue());
    EXPECT_TRUE(Feed(device, Frame(16)).empty());
}

// Faults struck at the second of three directory requests: what the device sends for each
// request, parsed, and what it carries out.
struct MomentCase {
    const char* name;
    // Must set a fault for command 2, because the expected lists treat request 1 as normal.
    // Commands are counted from 1.
    std::function<void(SimOptions&)> strike;
    // Needs three entries, one for each request the test sends. An empty entry means that no
    // frames came out at all.
    std::vector<std::vector<Parsed>> answers;  // per request
    // True for faults that do not pass. The test then also expects ReadyFrame to add nothing.
    bool silentAfter = false;
};

void PrintTo(const MomentCase& c, std::ostream* os) { *os << c.name; }

class DeviceMoment : public ::testing::TestWithParam<MomentCase> {};

TEST_P(DeviceMoment, StrikesOnlyTheCommandNamed) {
    const MomentCase& c = GetParam();
    SimOptions options = WithSamples();
    c.strike(options);
    SimDevice device(options);
    for (std::size_t i = 0; i < 3; ++i) {
        std::size_t leftover = 0;
        const Bytes out = Feed(device, Frame(16));
        // The first request shows that the fault does not come early and the third that it does
        // not linger, unless the device has gone silent.
        EXPECT_EQ(Scan(out, &leftover), c.answers[i]) << "request " << i + 1;
        EXPECT_EQ(leftover, 0u);
    }
    EXPECT_EQ(device.Silent(), c.silentAfter);
    Bytes ready;
    device.ReadyFrame(ready);
    EXPECT_EQ(ready.empty(), c.silentAfter);
}

const Parsed kCount{16, {5}, true};
const Parsed kReadyFrame{0, {}, true};
// Code and payload are the same as in kCount and only the checksum is wrong, so the two compare
// unequal through the valid flag alone.
const Parsed kDamagedCount{16, {5}, false};

// A lost answer takes its ready frame with it, while a doubled answer is followed by just one
// ready. The damaged copy comes in addition to the good answer, not in its place.
INSTANTIATE_TEST_SUITE_P(
    AtCommandTwo, DeviceMoment,
    ::testing::Values(
        MomentCase{"LoseAnswer", [](SimOptions& o) { o.loseAnswer = 2; },
                   {{kCount, kReadyFrame}, {}, {kCount, kReadyFrame}}},
        MomentCase{"AnswerTwice", [](SimOptions& o) { o.answerTwice = 2; },
                   {{kCount, kReadyFrame}, {kCount, kCount, kReadyFrame}, {kCount, kReadyFrame}}},
        // Noise never holds a sync word, so the scan finds exactly the frames around it.
        MomentCase{"NoiseBeforeAnswer", [](SimOptions& o) { o.noiseBeforeAnswer = 2; },
                   {{kCount, kReadyFrame}, {kCount, kReadyFrame}, {kCount, kReadyFrame}}},
        MomentCase{"DamagedBeforeAnswer", [](SimOptions& o) { o.damagedBeforeAnswer = 2; },
                   {{kCount, kReadyFrame}, {kDamagedCount, kCount, kReadyFrame}, {kCount, kReadyFrame}}},
        MomentCase{"SilentAfterPull", [](SimOptions& o) { o.silentAfterPull = 2; },
                   {{kCount, kReadyFrame}, {}, {}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceFaults, NoiseBeforeAnswerPrecedesOnlyThatAnswer) {
    SimOptions options = WithSamples();
    options.noiseBeforeAnswer = 1;
    SimDevice device(options);
    const Bytes out = Feed(device, Frame(16));
    // The noise is 8 bytes long and comes only in front of the answer. Had any gone before the
    // ready frame, the size would not match.
    ASSERT_EQ(out.size(), 8 + Frame(16, {5}).size() + kReady.size());
    EXPECT_EQ(Bytes(out.begin() + 8, out.end()), Cat({Frame(16, {5}), kReady}));
    EXPECT_EQ(device.Counters().noiseBytes, 8u);
}

TEST(DeviceFaults, SilentAfterPullCarriesTheCommandOut) {
    // Switched off between doing the work and answering: the delete happened, no word of it.
    SimOptions options = WithSamples();
    options.silentAfterPull = 1;
    SimDevice device(options);
    EXPECT_TRUE(Feed(device, Frame(20, {0})).empty());
    ASSERT_EQ(device.Files().size(), 4u);
    EXPECT_EQ(device.Files()[0].name, Text("CROSS01.X0"));
    // The device is silent by now, so this delete is neither carried out nor counted. Four files
    // and one command remain.
    EXPECT_TRUE(Feed(device, Frame(20, {0})).empty());
    EXPECT_EQ(device.Files().size(), 4u);
    EXPECT_EQ(device.Counters().commands, 1u);
}

TEST(DeviceFaults, CommandEventsSayWhetherTheAnswerWentOut) {
    SimOptions options = WithSamples();
    options.loseAnswer = 2;
    SimDevice device(options);
    Bytes out;
    std::vector<brimsel::sim::CommandEvent> events;
    // Three requests in one call show that events are reported per command, in order. The argument
    // is the address for programming, the index for an entry request and 0 for erasing, which has
    // no payload.
    const Bytes input = Cat({ProgramChunk(1, 0x1234, Counting(0, 4)), Frame(17, {3}), Frame(19)});
    device.Receive(input.data(), input.size(), out, &events);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].code, 1);
    EXPECT_EQ(events[0].arg, 0x1234);
    EXPECT_TRUE(events[0].answered);
    EXPECT_EQ(events[1].code, 17);
    EXPECT_EQ(events[1].arg, 3);
    EXPECT_FALSE(events[1].answered);
    EXPECT_EQ(events[2].arg, 0);
    EXPECT_TRUE(events[2].answered);
}

// One round puts three frames into the output: a ready frame, the answer and the ready frame after
// it. Indexes run from 0 to 6, so with five sample files both filled and empty entries occur.
Bytes Exchanges(SimDevice& device, int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) {
        device.ReadyFrame(out);
        const Bytes request = Frame(17, {static_cast<std::uint8_t>(i % 7)});
        device.Receive(request.data(), request.size(), out);
    }
    return out;
}

TEST(DeviceFaults, CorruptionDamagesOnlyTheChecksum) {
    SimOptions options = WithSamples();
    options.corruptRate = 1.0;
    SimDevice corrupted(options);
    SimDevice clean(WithSamples());
    const auto damaged = Scan(Exchanges(corrupted, 20));
    const auto good = Scan(Exchanges(clean, 20));
    // Equal counts are needed before the loop indexes both lists together. They also show that
    // damaged frames are still sent and can still be located.
    ASSERT_EQ(damaged.size(), good.size());
    for (std::size_t i = 0; i < good.size(); ++i) {
        EXPECT_TRUE(good[i].valid);
        EXPECT_FALSE(damaged[i].valid) << i;  // what the program's receiver checks
        EXPECT_EQ(damaged[i].code, good[i].code);
        EXPECT_EQ(damaged[i].payload, good[i].payload);
    }
}

TEST(DeviceFaults, CorruptionRateIsRoughlyKept) {
    SimOptions options = WithSamples();
    options.corruptRate = 0.3;
    SimDevice device(options);
    const auto frames = Scan(Exchanges(device, 300));  // 900 frames
    const auto bad = std::count_if(frames.begin(), frames.end(), [](const Parsed& f) { return !f.valid; });
    EXPECT_EQ(static_cast<std::uint64_t>(bad), device.Counters().corruptedFrames);
    // About 0.3 * 900 = 270 damaged frames are expected. With independent choices the standard
    // deviation is near 14, so limits 90 away on each side leave ample room for chance.
    EXPECT_GT(bad, 180);
    EXPECT_LT(bad, 360);
}

TEST(DeviceFaults, NoiseGoesBetweenFramesOnly) {
    SimOptions options = WithSamples();
    options.noiseRate = 1.0;
    SimDevice noisy(options);
    SimDevice clean(WithSamples());
    const Bytes noisyOut = Exchanges(noisy, 20);
    const Bytes cleanOut = Exchanges(clean, 20);
    // Everything beyond the undisturbed output must be counted noise, so noise is added to the
    // stream and replaces nothing.
    EXPECT_EQ(noisyOut.size(), cleanOut.size() + noisy.Counters().noiseBytes);
    // At a rate of 1.0 each frame sent brings at least one noise byte.
    EXPECT_GE(noisy.Counters().noiseBytes, noisy.Counters().framesSent);
    // Noise can imitate the start of a frame; the program's receiver then loses at most what
    // a real line would. Here: every frame still arrives intact, in order.
    EXPECT_EQ(Scan(noisyOut), Scan(cleanOut));
}

TEST(DeviceFaults, SameSeedSameFaults) {
    SimOptions options = WithSamples();
    options.noiseRate = 0.5;
    options.corruptRate = 0.5;
    options.seed = 1234;
    // Both devices get the same options and the same requests, so equal output shows that the
    // faults depend on the seed and not on anything shared or on the clock.
    SimDevice a(options), b(options);
    EXPECT_EQ(Exchanges(a, 50), Exchanges(b, 50));
    options.seed = 1235;
    SimDevice c(options), d(options);
    EXPECT_NE(Exchanges(c, 50), Exchanges(a, 50));
}

TEST(DeviceReports, FollowProgramAndVerifyAnswersWhenAsked) {
    SimOptions options;
    options.eepromReports = true;
    options.verifyErrorAddresses = {0x0140};
    SimDevice device(options);
    // The report follows the answer and comes before the ready frame. Programming still answers 0
    // at an address listed for verify errors; the injected error appears only in the verify answer
    // and its report, as a count of 1.
    EXPECT_EQ(Feed(device, ProgramChunk(1, 0x0140, Counting(0, 32))),
              Cat({Frame(1, {0x40, 0x01, 0}), Frame(3, {0x40, 0x01}), kReady}));
    EXPECT_EQ(Feed(device, ProgramChunk(2, 0x0140, Counting(0, 32))),
              Cat({Frame(2, {0x40, 0x01, 1}), Frame(4, {0x40, 0x01, 1}), kReady}));
    EXPECT_EQ(device.Counters().reports, 2u);
}

// Queued reports need no request and no eepromReports option. The next ready frame sends them
// first, in the order they were queued, and leaves the queue empty.
TEST(DeviceReports, QueuedByCallGoOutBeforeTheNextReady) {
    SimDevice device(SimOptions{});
    device.QueueEepromProgramReport(0x1234);
    device.QueueEepromVerifyReport(0x1234, 7);
    Bytes out;
    device.ReadyFrame(out);
    EXPECT_EQ(out, Cat({Frame(3, {0x34, 0x12}), Frame(4, {0x34, 0x12, 7}), kReady}));
    EXPECT_FALSE(device.HasPendingReports());
}

TEST(DeviceStore, AddFileRefusesWhatTheDeviceCannotHold) {
    SimOptions options;
    options.capacity = 100;
    SimDevice device(options);
    EXPECT_TRUE(device.AddFile({1, Text("A"), Bytes(72, 0)}));   // cost 8 + 72 + 20 = 100
    // Even an empty file with a one-letter name costs 8 + 0 + 20 = 28, so it is refused when
    // nothing is free.
    EXPECT_FALSE(device.AddFile({1, Text("B"), Bytes(0, 0)}));   // no room left
    EXPECT_EQ(device.FreeSpace(), 0);
    device.EraseFiles();
    EXPECT_FALSE(device.AddFile({1, Bytes(248, 'n'), {}}));      // name too long for an entry
}

}  // namespace
