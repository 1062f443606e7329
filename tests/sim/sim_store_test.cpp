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

class StoreDir : public testing::Test {
protected:
    SimOptions Options(bool samples = false) const {
        SimOptions options;
        options.storeDir = dir.path() + "/store";
        options.samples = samples;
        return options;
    }
    static void Feed(SimDevice& device, const Bytes& request) {
        Bytes out;
        device.Receive(request.data(), request.size(), out);
        ASSERT_EQ(Scan(out).front().code, request[5]);
    }

    TempDir dir;
};

TEST_F(StoreDir, EveryChangeSurvivesARestart) {
    const Bytes name = {0xCF, 0xEB, 0xE0, 0xED, '.', 'Y', 'P', 'L', ' '};  // "План.YPL "
    std::vector<SimFile> expected;
    {
        SimDevice device(Options(true));
        Feed(device, Frame(21, Cat({Le16(0x0001), Le16(16 + 20), {9}, name, Le16(20)})));
        Feed(device, Frame(22, Cat({Le16(16), {12}, Bytes(12, 0x42)})));
        Feed(device, Frame(20, {1}));
        Feed(device, Frame(22, Cat({Le16(28), {8}, Bytes(8, 0x43)})));  // the open file moved to index 4
        expected = device.Files();
    }
    ASSERT_EQ(expected.size(), 5u);
    EXPECT_EQ(expected[4], (SimFile{0x0001, name, Cat({Bytes(12, 0x42), Bytes(8, 0x43)})}));
    SimDevice restarted(Options());
    EXPECT_EQ(restarted.Files(), expected);

    Feed(restarted, Frame(19));
    SimDevice afterErase(Options());
    EXPECT_TRUE(afterErase.Files().empty());
}

TEST_F(StoreDir, TheProgrammedImageSurvivesARestartAndIsReadableAsAFile) {
    {
        SimDevice device(Options());
        Feed(device, Frame(1, Cat({Le16(0x0040), {3}, {0x11, 0x22, 0x33}})));
        Feed(device, Frame(1, Cat({Le16(0xFFFE), {2}, {0x44, 0x55}})));
    }
    std::ifstream in(dir.path() + "/store/image", std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(file.size(), 65536u);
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
    SimDevice restarted(Options());
    EXPECT_EQ(restarted.Files(), SampleFiles());
}

TEST_F(StoreDir, DamagedIndexLinesAreDroppedTheRestKept) {
    {
        SimDevice device(Options(true));
    }
    {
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
    EXPECT_THROW(SimDevice{options}, std::runtime_error);
}

}  // namespace
