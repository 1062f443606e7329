// Files kept in a store directory survive a restart of the device.
#include <gtest/gtest.h>

#include <fstream>

#include "sim_test_support.h"
#include "sim/sim_device.h"

namespace {

using namespace simtest;
using brimsel::sim::SampleFiles;
using brimsel::sim::SimDevice;
using brimsel::sim::SimFile;
using brimsel::sim::SimOptions;

// Plays a restart by building one SimDevice after another on the same store directory. Each test
// changes files or the image through request frames or AddFile, or damages the store from outside,
// then compares what a later device loads. Most first devices live in a block of their own, so
// that they are gone before the next one opens the store.
class StoreDir : public testing::Test {
protected:
    // A restarted device is built without samples, because loading them would replace the very
    // files the test wants to find.
    SimOptions Options(bool samples = false) const {
        SimOptions options;
        // The tests never create this subdirectory; that is left to the device.
        options.storeDir = dir.path() + "/store";
        options.samples = samples;
        return options;
    }
    // Delivers one whole request and checks that the first answer repeats its code, which is byte
    // 5, after four sync bytes and the length. The payload is not looked at, so tests judge the
    // outcome by the files or the image.
    static void Feed(SimDevice& device, const Bytes& request) {
        Bytes out;
        device.Receive(request.data(), request.size(), out);
        ASSERT_EQ(Scan(out).front().code, request[5]);
    }

    // Outlives the devices, which are locals of the test bodies, so the directory is removed only
    // after they are gone.
    TempDir dir;
};

TEST_F(StoreDir, EveryChangeSurvivesARestart) {
    const Bytes name = {0xCF, 0xEB, 0xE0, 0xED, '.', 'Y', 'P', 'L', ' '};  // "План.YPL "
    std::vector<SimFile> expected;
    {
        SimDevice device(Options(true));
        // 16 is the length of what precedes the data: 2 + 2 + 1 + 9 name bytes + 2. With 20 bytes
        // of data the whole is 36, and writes count their offsets from the start of that whole.
        Feed(device, Frame(21, Cat({Le16(0x0001), Le16(16 + 20), {9}, name, Le16(20)})));
        // Writes 12 of the 20 bytes at offset 16, so the next write starts at 28 and ends at 36.
        Feed(device, Frame(22, Cat({Le16(16), {12}, Bytes(12, 0x42)})));
        // Deletes a file in front of the unfinished one, which slides from index 5 to 4.
        Feed(device, Frame(20, {1}));
        Feed(device, Frame(22, Cat({Le16(28), {8}, Bytes(8, 0x43)})));  // the open file moved to index 4
        expected = device.Files();
    }
    // Five samples, one added, one deleted.
    ASSERT_EQ(expected.size(), 5u);
    EXPECT_EQ(expected[4], (SimFile{0x0001, name, Cat({Bytes(12, 0x42), Bytes(8, 0x43)})}));
    SimDevice restarted(Options());
    EXPECT_EQ(restarted.Files(), expected);

    Feed(restarted, Frame(19));
    // The erasing device is still alive here, so the empty directory must already be in the store
    // and not wait for its destructor.
    SimDevice afterErase(Options());
    EXPECT_TRUE(afterErase.Files().empty());
}

TEST_F(StoreDir, TheProgrammedImageSurvivesARestartAndIsReadableAsAFile) {
    {
        SimDevice device(Options());
        Feed(device, Frame(1, Cat({Le16(0x0040), {3}, {0x11, 0x22, 0x33}})));
        // The two bytes fill the last addresses, 0xFFFE and 0xFFFF, the upper edge of the image.
        Feed(device, Frame(1, Cat({Le16(0xFFFE), {2}, {0x44, 0x55}})));
    }
    std::ifstream in(dir.path() + "/store/image", std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(file.size(), 65536u);
    // The file holds the whole image with offsets equal to addresses; bytes never programmed read
    // 0xFF.
    Bytes expected(65536, 0xFF);
    expected[0x40] = 0x11;
    expected[0x41] = 0x22;
    expected[0x42] = 0x33;
    expected[0xFFFE] = 0x44;
    expected[0xFFFF] = 0x55;
    EXPECT_EQ(file, expected);
    SimDevice again(Options());
    EXPECT_TRUE(std::equal(again.Image().begin(), again.Image().end(), expected.begin()));
}

TEST_F(StoreDir, SamplesReplaceWhatTheStoreHeld) {
    {
        SimDevice device(Options());
        ASSERT_TRUE(device.AddFile({7, Text("OLD"), {1, 2, 3}}));
    }
    SimDevice withSamples(Options(true));
    EXPECT_EQ(withSamples.Files(), SampleFiles());
    // A third device, without samples, shows that the replacement reached the store and not only
    // memory.
    SimDevice restarted(Options());
    EXPECT_EQ(restarted.Files(), SampleFiles());
}

TEST_F(StoreDir, DamagedIndexLinesAreDroppedTheRestKept) {
    {
        SimDevice device(Options(true));
    }
    {
        // Append mode keeps the good lines written by the device, which has already been
        // destroyed.
        std::ofstream index(Options().storeDir + "/index", std::ios::app);
        index << "zz not a line\n"
              << "0001 file-999.dat 41\n"   // its data file is missing
              << "0001 file-1.dat 4\n";     // odd hex
    }
    SimDevice restarted(Options());
    EXPECT_EQ(restarted.Files(), SampleFiles());
}

TEST_F(StoreDir, APathThatIsAFileIsRefused) {
    const std::string path = dir.path() + "/plain";
    std::ofstream(path) << "x";
    SimOptions options;
    options.storeDir = path;
    // The braces are needed: with parentheses the statement would declare a variable called
    // options instead of building a device from the one above.
    EXPECT_THROW(SimDevice{options}, std::runtime_error);
}

// A device that fills a deleted file's place with its last file: only the last file moves,
// and the order holds across a restart; a file being written that moves keeps its data.
struct FillCase {
    const char* name;
    std::size_t deleted;
    std::vector<std::size_t> order;  // the sample files left, by their first index
};
// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the case.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class FillDeletedPlace : public StoreDir, public testing::WithParamInterface<FillCase> {};

TEST_P(FillDeletedPlace, TheLastFileTakesTheDeletedOnesPlace) {
    const FillCase& c = GetParam();
    const std::vector<SimFile> samples = SampleFiles();
    std::vector<SimFile> expected;
    for (const std::size_t i : c.order) expected.push_back(samples[i]);
    // Both passes use the same directory; loading the samples anew wipes out what the pass before
    // left.
    for (const bool fill : {false, true}) {
        SCOPED_TRACE(fill ? "filling" : "closing the gap");
        SimOptions options = Options(true);
        options.fillDeletedPlace = fill;
        std::vector<SimFile> held;
        {
            SimDevice device(options);
            Feed(device, Frame(20, {static_cast<std::uint8_t>(c.deleted)}));
            held = device.Files();
        }
        if (fill) {
            EXPECT_EQ(held, expected);
        } else {
            // Closing the gap is what vector erase does. Deleting index 2 leaves 0, 1, 3, 4 here,
            // but 0, 1, 4, 3 when filling.
            std::vector<SimFile> closed = samples;
            closed.erase(closed.begin() + static_cast<std::ptrdiff_t>(c.deleted));
            EXPECT_EQ(held, closed);
        }
        // Restarts without the filling option, so the order has to come from the store.
        SimDevice restarted(Options());
        EXPECT_EQ(restarted.Files(), held);
    }
}

INSTANTIATE_TEST_SUITE_P(Store, FillDeletedPlace,
                         testing::Values(FillCase{"First", 0, {4, 1, 2, 3}}, FillCase{"Middle", 2, {0, 1, 4, 3}},
                                         FillCase{"Last", 4, {0, 1, 2, 3}}),
                         [](const testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

TEST_F(StoreDir, AFileBeingWrittenThatFillsAPlaceKeepsItsData) {
    const Bytes name = {'N', 'E', 'W', '.', 'Y', 'P', 'L'};
    SimOptions options = Options(true);
    options.fillDeletedPlace = true;
    std::vector<SimFile> held;
    {
        SimDevice device(options);
        // The name has 7 bytes here, so the data starts at 2 + 2 + 1 + 7 + 2 = 14, and the second
        // write below at 14 + 12 = 26.
        Feed(device, Frame(21, Cat({Le16(0x0001), Le16(14 + 20), {7}, name, Le16(20)})));
        Feed(device, Frame(22, Cat({Le16(14), {12}, Bytes(12, 0x42)})));
        Feed(device, Frame(20, {1}));                                    // the new file moves to 1
        Feed(device, Frame(22, Cat({Le16(26), {8}, Bytes(8, 0x43)})));  // and is still written
        held = device.Files();
    }
    ASSERT_EQ(held.size(), 5u);
    EXPECT_EQ(held[1], (SimFile{0x0001, name, Cat({Bytes(12, 0x42), Bytes(8, 0x43)})}));
    // The last sample keeps its index, since only the new file, last at index 5, was moved.
    EXPECT_EQ(held[4], SampleFiles()[4]);
    EXPECT_EQ(SimDevice(Options()).Files(), held);
}

}  // namespace
