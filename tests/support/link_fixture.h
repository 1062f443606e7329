#pragma once
#include <gtest/gtest.h>

#include <chrono>

#include "fakes.h"

namespace brimsel::testing {

// Hooks that record every call together with the queue length at that moment.
class RecordingHandlers : public ILinkHandlers {
public:
    explicit RecordingHandlers(const DeviceLink& link) : link_(link) {}
    void ShowDirectoryHeader(Bytes p) override { Add("ShowDirectoryHeader", p); }
    void ShowDirectoryEntry(Bytes p) override { Add("ShowDirectoryEntry", p); }
    void ShowFreeSpace(Bytes p) override { Add("ShowFreeSpace", p); }
    void RequestDirectory() override { Add("RequestDirectory", {}); }
    void ReportProgram(Bytes b) override { Add("ReportProgram", b); }
    void ReportVerify(Bytes b) override { Add("ReportVerify", b); }
    void ReportEepromProgram(Bytes b) override { Add("ReportEepromProgram", b); }
    void ReportEepromVerify(Bytes b) override { Add("ReportEepromVerify", b); }

    std::vector<Call> calls;

private:
    void Add(const char* name, Bytes b) {
        calls.push_back({name, {b.begin(), b.end()}, link_.Queue().size()});
    }
    const DeviceLink& link_;
};

class LinkFixture : public ::testing::Test {
protected:
    LinkFixture() { link.SetHandlers(&handlers); }

    // Each chunk comes a second after the one before, so a ready always finds the head's
    // bytes long gone; FeedAt dates a chunk exactly.
    void Feed(const Frame& bytes) { FeedAt(bytes, now + std::chrono::seconds(1)); }
    void FeedAt(const Frame& bytes, DeviceLink::Clock::time_point at) {
        now = at;
        link.OnBytesReceived(bytes.data(), bytes.size(), at);
    }
    DeviceLink::Clock::time_point now{};
    void Queue(std::uint8_t code, std::vector<std::uint8_t> payload = {}) {
        ASSERT_TRUE(link.QueueCommand(code, payload.data(),
                                      static_cast<std::uint8_t>(payload.size() + 1)));
    }
    void Open() {
        link.ActivateComm();
        ASSERT_TRUE(port.open);
    }

    FakePort port;
    FakeWatchdog watchdog;
    FakeDisplay display;
    std::string portName = "/dev/ttyFAKE";
    DeviceLink link{port, watchdog, display, [this] { return portName; }};
    RecordingHandlers handlers{link};
};

}  // namespace brimsel::testing
