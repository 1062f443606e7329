#pragma once
#include <gtest/gtest.h>

#include <chrono>

#include "fakes.h"

namespace brimsel::testing {

// Hooks that record every call, with the answer's fields, the command handed over as the
// one it completes, and the queue length at that moment.
class RecordingHandlers : public ILinkHandlers {
public:
    explicit RecordingHandlers(const DeviceLink& link) : link_(link) {}
    void ShowDirectoryHeader(const DirectoryCount& c, const CompletedCommand& done) override {
        Add("ShowDirectoryHeader", {c.files}, &done);
    }
    bool ShowDirectoryEntry(const DirectoryEntryAnswer& e, const CompletedCommand& done) override {
        Add("ShowDirectoryEntry", {e.index, e.type, e.size}, &done, e.name);
        return acceptEntries;
    }
    bool acceptEntries = true;
    void ShowFreeSpace(const FreeSpaceAnswer& f, const CompletedCommand& done) override {
        Add("ShowFreeSpace", {f.bytes}, &done);
    }
    void CreateAnswered(const CompletedCommand& done) override { Add("CreateAnswered", {}, &done); }
    void EraseAnswered(const CompletedCommand& done) override { Add("EraseAnswered", {}, &done); }
    // The entry index the deletion named.
    void DeleteAnswered(const CompletedCommand& done) override {
        Add("DeleteAnswered", {done.command.payload[0]}, &done);
    }
    void ReportProgram(const ChunkReport& r, const CompletedCommand* done) override {
        Add("ReportProgram", Fields(r), done);
    }
    void ReportVerify(const ChunkReport& r, const CompletedCommand* done) override { Add("ReportVerify", Fields(r), done); }
    void ReportEepromProgram(const ChunkReport& r, const CompletedCommand* done) override {
        Add("ReportEepromProgram", Fields(r), done);
    }
    void ReportEepromVerify(const ChunkReport& r, const CompletedCommand* done) override {
        Add("ReportEepromVerify", Fields(r), done);
    }

    std::vector<Call> calls;

private:
    static std::vector<std::uint32_t> Fields(const ChunkReport& r) { return {r.address, r.verifyError}; }
    void Add(const char* name, std::vector<std::uint32_t> fields, const CompletedCommand* done, Bytes text = {}) {
        Call call;
        call.name = name;
        call.fields = std::move(fields);
        call.text.assign(text.begin(), text.end());
        call.queueLength = link_.Queue().size();
        if (done != nullptr) {
            call.serial = done->serial;
            call.code = done->command.code;
            call.payload.assign(done->command.payload, done->command.payload + done->command.length - 1);
            call.queuedBehind = link_.QueuedBehind(done->serial);
        }
        calls.push_back(std::move(call));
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
    // The serial number the link gave the command.
    std::uint64_t Queue(CommandCode code, std::vector<std::uint8_t> payload = {}) {
        const std::optional<std::uint64_t> serial =
            link.QueueCommand(code, payload.data(), static_cast<std::uint8_t>(payload.size() + 1));
        EXPECT_TRUE(serial.has_value()) << "refused";
        return serial.value_or(0);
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
