/*
 * Queues firmware images of chosen sizes and checks the resulting commands, the outcome and the
 * display. An accepted image becomes one Program command per 32-byte chunk, then Verify commands
 * for the same chunks in the same order, then one Directory request. Sizes outside 1 to 65535
 * bytes, and a port that does not open, must leave the queue empty and put the reason in the
 * status line.
 */
#include "session_fixture.h"
#include "upload_data.h"

namespace brimsel::testing {
namespace {

using ImageTransfer = SessionFixture;

TEST_F(ImageTransfer, BothPassesCarryTheSameChunksPaddedWithErasedFlash) {
    for (std::size_t size : {1u, 32u, 100u, 65504u, 65535u}) {
        // Drops the commands of the previous size, so that the indices into q below start at this
        // image's first chunk.
        session.link.AbortQueue();
        const Frame image = Image(size);
        session.firmware.QueueImage(image);
        const auto q = Queued();
        // Rounds up to whole chunks: 100 bytes give 131 / 32 = 4, so 9 commands in all.
        const std::size_t chunks = (size + 31) / 32;
        ASSERT_EQ(q.size(), 2 * chunks + 1) << size;
        EXPECT_EQ(q.back().first, CommandCode::Directory);
        for (std::size_t pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i < chunks; ++i) {
                const auto& [code, payload] = q[pass * chunks + i];
                const std::size_t address = i * 32;
                ASSERT_EQ(code, pass == 0 ? CommandCode::Program : CommandCode::Verify);
                // The record's length is one more than the 35 payload bytes, which are a two-byte
                // address, a count and 32 data bytes.
                ASSERT_EQ(session.link.Queue()[pass * chunks + i].length, 36);
                ASSERT_EQ(payload.size(), 35u);
                ASSERT_EQ(payload[0] | payload[1] << 8, address);
                ASSERT_EQ(payload[2], 32);
                for (std::size_t k = 0; k < 32; ++k) {
                    // At size 100 the last chunk starts at 96: four bytes come from the image and
                    // the other 28 must be 0xFF.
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
    struct Case { std::size_t size; RefusalReason reason; const char* status; };
    for (const Case c : {Case{65536, RefusalReason::ImageTooBig, "Файл слишком большой!"},
                         Case{200000, RefusalReason::ImageTooBig, "Файл слишком большой!"},
                         Case{0, RefusalReason::ImageEmpty, "Файл пуст"}}) {
        const QueueOutcome outcome = session.firmware.QueueImage(Image(c.size));
        EXPECT_EQ(outcome.Refusal(), c.reason) << c.size;
        EXPECT_EQ(NotQueuedText(outcome), c.status) << c.size;
        EXPECT_EQ(display.status, c.status) << c.size;
        EXPECT_TRUE(session.link.Queue().empty()) << c.size;
        EXPECT_EQ(port.opens, 0) << c.size;
    }
}

TEST_F(ImageTransfer, FullImageQueues4097CommandsBehindWhatWasQueued) {
    session.store.RequestDirectory();
    session.firmware.QueueImage(Image(65535));
    const auto q = Queued();
    // 65535 bytes make 2048 chunks. Behind the earlier Directory at index 0, Program takes 1 to
    // 2048 and Verify starts at 2049.
    ASSERT_EQ(q.size(), 1u + 4097u);
    EXPECT_EQ(q.front().first, CommandCode::Directory);
    EXPECT_EQ(q[2048].first, CommandCode::Program);
    EXPECT_EQ(q[2048].second[0] | q[2048].second[1] << 8, 0xFFE0);
    EXPECT_EQ(q[2049].first, CommandCode::Verify);
    EXPECT_EQ(q.back().first, CommandCode::Directory);
    EXPECT_EQ(display.counter, "4098");
    EXPECT_EQ(display.progressMax, 4098u);
}

TEST_F(ImageTransfer, UnopenablePortQueuesNothing) {
    port.failOpen = true;
    const QueueOutcome outcome = session.firmware.QueueImage(Image(64));
    EXPECT_TRUE(outcome.PortNotOpened());
    // A port that fails to open is an outcome of its own, not a refusal of the image.
    EXPECT_FALSE(outcome.Refusal());
    EXPECT_EQ(display.status, "Невозможно открыть порт!");
    EXPECT_TRUE(session.link.Queue().empty());
}

}  // namespace
}  // namespace brimsel::testing
