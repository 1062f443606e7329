#pragma once
#include <gtest/gtest.h>

#include <chrono>

#include "fakes.h"

namespace brimsel::testing {

// Hooks that record every call, with the answer's fields and the queue length at that moment.
class RecordingHandlers : public ILinkHandlers {
public:
    explicit RecordingHandlers(const DeviceLink& link) : link_(link) {}
    void ShowDirectoryHeader(const DirectoryCount& c) override { Add("ShowDirectoryHeader", {c.files}); }
    bool ShowDirectoryEntry(const DirectoryEntryAnswer& e) override {
        Add("ShowDirectoryEntry", {e.index, e.type, e.size}, e.name);
        return acceptEntries;
    }
    bool acceptEntries = true;
    void ShowFreeSpace(const FreeSpaceAnswer& f) override { Add("ShowFreeSpace", {f.bytes}); }
    void CreateAnswered() override { Add("CreateAnswered", {}); }
    void EraseAnswered() override { Add("EraseAnswered", {}); }
    void DeleteAnswered(std::uint8_t index) override { Add("DeleteAnswered", {index}); }
    void ReportProgram(const ChunkReport& r) override { Add("ReportProgram", Fields(r)); }
    void ReportVerify(const ChunkReport& r) override { Add("ReportVerify", Fields(r)); }
    void ReportEepromProgram(const ChunkReport& r) override { Add("ReportEepromProgram", Fields(r)); }
    void ReportEepromVerify(const ChunkReport& r) override { Add("ReportEepromVerify", Fields(r)); }

    std::vector<Call> calls;

private:
    static std::vector<std::uint32_t> Fields(const ChunkReport& r) { return {r.address, r.verifyError}; }
    void Add(const char* name, std::vector<std::uint32_t> fields, Bytes text = {}) {
        calls.push_back({name, std::move(fields), {text.begin(), text.end()}, link_.Queue().size()});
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
    // The device pulls the head with a ready frame and answers it with `answer`, as a
    // device does: an answer completes only a command that went out.
    void AnswerHead(const Frame& answer) {
        Feed(ReadyFrame());
        Feed(answer);
    }
    void Queue(CommandCode code, std::vector<std::uint8_t> payload = {}) {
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
