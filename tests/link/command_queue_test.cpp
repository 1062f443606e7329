/*
 * Runs CommandQueue beside a std::deque through the same pushes and pops and compares heads, sizes
 * and, at intervals, the whole contents. A second test checks that reserve keeps the order when
 * the head has already moved.
 */
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "link/command_queue.h"

namespace brimsel {
namespace {

// The ring must behave exactly like a plain FIFO through growth and wrap-around.
TEST(CommandQueue, BehavesLikeAFifoThroughGrowthAndWrap) {
    CommandQueue queue;
    std::deque<std::uint32_t> model;
    std::mt19937 random(7);
    std::uint32_t next = 0;
    // Three payload bytes hold the push number, enough to keep all pushes of the 20000 steps
    // distinct.
    auto tag = [](const QueuedCommand& c) {
        return static_cast<std::uint32_t>(c.payload[0] | c.payload[1] << 8 | c.payload[2] << 16);
    };
    for (int step = 0; step < 20000; ++step) {
        // Pushing a little more often than popping makes the queue grow while its head keeps
        // moving; an empty model forces a push.
        const bool push = model.empty() || random() % 100 < 55;
        if (push) {
            QueuedCommand& c = queue.push_back();
            EXPECT_EQ(c.length, 0);  // a fresh record is all zero
            c.payload[0] = next & 0xFF;
            c.payload[1] = (next >> 8) & 0xFF;
            c.payload[2] = (next >> 16) & 0xFF;
            model.push_back(next++);
        } else {
            ASSERT_EQ(tag(queue.head()), model.front());
            queue.pop_front();
            model.pop_front();
        }
        ASSERT_EQ(queue.size(), model.size());
        if (step % 997 == 0) {
            for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(tag(queue[i]), model[i]);
        }
    }
    queue.clear();
    EXPECT_TRUE(queue.empty());
    queue.pop_front();  // harmless on an empty queue
    EXPECT_EQ(queue.size(), 0u);
}

TEST(CommandQueue, ReserveKeepsOrder) {
    CommandQueue queue;
    for (int i = 0; i < 10; ++i) queue.push_back().code = static_cast<CommandCode>(i);
    // Five pops move the head, so reserve must carry over records 5 to 19, fifteen in all.
    for (int i = 0; i < 5; ++i) queue.pop_front();
    for (int i = 10; i < 20; ++i) queue.push_back().code = static_cast<CommandCode>(i);
    queue.reserve(5000);
    ASSERT_EQ(queue.size(), 15u);
    for (std::size_t i = 0; i < queue.size(); ++i) EXPECT_EQ(queue[i].code, static_cast<CommandCode>(i + 5));
}

}  // namespace
}  // namespace brimsel
