#include "session_fixture.h"

namespace brimsel::testing {
namespace {

Frame Image(std::size_t size) {
    Frame image(size);
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>((i * 131) >> 3);
    return image;
}

class ImageTransfer : public SessionFixture {
protected:
    // Named in Cyrillic letters, as images on a Russian technician's disk are.
    std::string ImageFile(std::size_t size) { return Utf8(TempFile("образ.fwb", Image(size))); }
};

TEST_F(ImageTransfer, BothPassesCarryTheSameChunksPaddedWithErasedFlash) {
    for (std::size_t size : {1u, 32u, 100u, 65504u, 65535u}) {
        session.link.AbortQueue();
        const Frame image = Image(size);
        WriteImageFile(dialogs, session.firmware, ImageFile(size));
        const auto q = Queued();
        const std::size_t chunks = (size + 31) / 32;
        ASSERT_EQ(q.size(), 2 * chunks + 1) << size;
        EXPECT_EQ(q.back().first, cmdDirectory);
        for (std::size_t pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i < chunks; ++i) {
                const auto& [code, payload] = q[pass * chunks + i];
                const std::size_t address = i * 32;
                ASSERT_EQ(code, pass == 0 ? cmdProgram : cmdVerify);
                ASSERT_EQ(session.link.Queue()[pass * chunks + i].length, 36);
                ASSERT_EQ(payload.size(), 35u);
                ASSERT_EQ(payload[0] | payload[1] << 8, address);
                ASSERT_EQ(payload[2], 32);
                for (std::size_t k = 0; k < 32; ++k) {
                    const std::uint8_t expected = address + k < size ? image[address + k] : 0xFF;
                    ASSERT_EQ(payload[3 + k], expected) << size << " @" << address + k;
                }
            }
        }
        EXPECT_EQ(display.progressMax, q.size());
        EXPECT_EQ(display.progressPosition, q.size());
        EXPECT_EQ(display.counter, std::to_string(q.size()));
        if (size == 65535) {
            EXPECT_EQ(q[chunks - 1].second[1], 0xFF);  // last chunk at FFE0h
        }
    }
}

TEST_F(ImageTransfer, OversizedAndEmptyImagesAreRefusedBeforeThePortOpens) {
    struct Case { std::size_t size; const char* status; };
    for (const Case c : {Case{65536, "Файл слишком большой!"}, Case{200000, "Файл слишком большой!"},
                         Case{0, "Файл пуст"}}) {
        dialogs.chosenFile = ImageFile(c.size);
        WriteImage(dialogs, session.firmware);
        EXPECT_EQ(display.status, c.status) << c.size;
        EXPECT_TRUE(session.link.Queue().empty()) << c.size;
        EXPECT_EQ(port.opens, 0) << c.size;

        const QueueOutcome outcome = session.firmware.QueueImage(Image(c.size));
        EXPECT_EQ(outcome.refusal, Refusal::BadInput) << c.size;
        EXPECT_EQ(outcome.reason, c.status) << c.size;
        EXPECT_TRUE(session.link.Queue().empty()) << c.size;
        EXPECT_EQ(port.opens, 0) << c.size;
    }
}

TEST_F(ImageTransfer, AnImageThatIsNoRegularFileIsRefusedWithoutWaitingOnIt) {
    for (const auto& path : NotRegularFiles(".fwb")) {
        dialogs.errors.clear();
        dialogs.chosenFile = Utf8(path);
        WriteImage(dialogs, session.firmware);
        ASSERT_EQ(dialogs.errors.size(), 1u) << path;
        EXPECT_NE(dialogs.errors[0].find(Utf8(path)), std::string::npos);
        EXPECT_NE(dialogs.errors[0].find("not a regular file"), std::string::npos) << dialogs.errors[0];
        EXPECT_TRUE(session.link.Queue().empty());
        EXPECT_EQ(port.opens, 0);
    }
}

TEST_F(ImageTransfer, FullImageQueues4097CommandsBehindWhatWasQueued) {
    session.store.RequestDirectory();
    dialogs.chosenFile = ImageFile(65535);
    WriteImage(dialogs, session.firmware);
    const auto q = Queued();
    ASSERT_EQ(q.size(), 1u + 4097u);
    EXPECT_EQ(q.front().first, cmdDirectory);
    EXPECT_EQ(q[2048].first, cmdProgram);
    EXPECT_EQ(q[2048].second[0] | q[2048].second[1] << 8, 0xFFE0);
    EXPECT_EQ(q[2049].first, cmdVerify);
    EXPECT_EQ(q.back().first, cmdDirectory);
    EXPECT_EQ(display.counter, "4098");
    EXPECT_EQ(display.progressMax, 4098u);
}

TEST_F(ImageTransfer, ConfirmationComesFirstAndNoOrCancelTouchesNothing) {
    display.status = "untouched";
    dialogs.answerYes = false;
    dialogs.chosenFile = ImageFile(64);
    WriteImage(dialogs, session.firmware);
    EXPECT_TRUE(dialogs.fileRequests.empty());
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].second, "Все данные в пульте будут утеряны!\x0A\x0DПодтвердите операцию");

    dialogs.answerYes = true;
    dialogs.chosenFile.reset();
    WriteImage(dialogs, session.firmware);
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].filters.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].filters[0].description, "Зашифрованные прошивки");
    EXPECT_EQ(dialogs.fileRequests[0].filters[0].patterns, "*.fwb");
    EXPECT_EQ(dialogs.fileRequests[0].defaultExtension, "fwb");

    EXPECT_EQ(port.opens, 0);
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_EQ(display.status, "untouched");
}

TEST_F(ImageTransfer, UnreadableImageIsReportedAndNothingIsQueued) {
    dialogs.chosenFile = "/nonexistent/main.fwb";
    WriteImage(dialogs, session.firmware);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_NE(dialogs.errors[0].find("/nonexistent/main.fwb"), std::string::npos);
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_EQ(port.opens, 0);
}

TEST_F(ImageTransfer, UnopenablePortQueuesNothing) {
    port.failOpen = true;
    dialogs.chosenFile = ImageFile(64);
    WriteImage(dialogs, session.firmware);
    EXPECT_EQ(display.status, "Невозможно открыть порт!");
    EXPECT_TRUE(session.link.Queue().empty());
}

}  // namespace
}  // namespace brimsel::testing
