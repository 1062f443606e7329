#pragma once
#include <gtest/gtest.h>

#include <chrono>

#include <string>
#include <vector>

#include "fake_listing_view.h"
#include "fakes.h"
#include "session/device_session.h"

namespace brimsel::testing {

// The whole core as the window holds it, over fakes.
class SessionFixture : public ::testing::Test {
protected:
    // Each chunk comes a second after the one before, so a ready always finds the head's
    // bytes long gone; FeedAt dates a chunk exactly.
    void Feed(const Frame& bytes) { FeedAt(bytes, now + std::chrono::seconds(1)); }
    void FeedAt(const Frame& bytes, DeviceLink::Clock::time_point at) {
        now = at;
        session.link.OnBytesReceived(bytes.data(), bytes.size(), at);
    }
    DeviceLink::Clock::time_point now{};
    // The device pulls the head with a ready frame and answers it with `answer`, as a
    // device does: an answer completes only a command that went out.
    void AnswerHead(const Frame& answer) {
        Feed(ReadyFrame());
        Feed(answer);
    }
    // A listing of no files with this much free memory, which uploads are measured against.
    void SetFreeSpace(std::uint16_t value) {
        ASSERT_TRUE(session.store.QueueListing().Queued());
        AnswerHead(MakeFrame(CommandCode::Directory, {0}));
        AnswerHead(MakeFrame(CommandCode::FreeSpace, {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)}));
        ASSERT_EQ(session.store.FreeSpace(), value);
        ASSERT_TRUE(session.link.Queue().empty());
    }
    void Open() {
        session.link.ActivateComm();
        ASSERT_TRUE(port.open);
    }
    // The queue as (code, payload) pairs.
    std::vector<std::pair<CommandCode, Frame>> Queued() const {
        std::vector<std::pair<CommandCode, Frame>> out;
        const auto& q = session.link.Queue();
        for (std::size_t i = 0; i < q.size(); ++i)
            out.emplace_back(q[i].code, Frame(q[i].payload, q[i].payload + q[i].length - 1));
        return out;
    }
    FakePort port;
    FakeWatchdog watchdog;
    FakeDisplay display;
    FakeListingView table;
    DeviceSession session{port, watchdog, display, table, [] { return std::string("/dev/ttyFAKE"); }};
};

}  // namespace brimsel::testing
