#pragma once
// Fakes of the window, port and timer, for driving the core without a display or a port.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/device_link.h"
#include "link/wire_frame.h"
#include "window_words/outcome_words.h"

namespace brimsel::testing {

using Frame = std::vector<std::uint8_t>;

inline Frame MakeFrame(std::uint8_t code, std::vector<std::uint8_t> payload = {}) {
    Frame frame(payload.size() + 7);
    frame.resize(BuildFrame(code, payload.data(), payload.size(), frame.data()));
    return frame;
}

inline Frame MakeFrame(CommandCode code, std::vector<std::uint8_t> payload = {}) {
    return MakeFrame(static_cast<std::uint8_t>(code), std::move(payload));
}

inline const Frame& ReadyFrame() {
    static const Frame ready = MakeFrame(CommandCode::Ready);
    return ready;
}

class FakePort : public ISerialPort {
public:
    bool IsOpen() const override { return open; }
    void OpenPort() override {
        ++opens;
        openedNames.push_back(name);
        if (open) throw PortError(PortFailure::AlreadyOpen);
        if (failOpen) throw PortError(failure);
        open = true;
        dtr = false;
    }
    void ClosePort() override {
        if (open) ++closes;
        open = false;
    }
    std::chrono::milliseconds SlowLineFloor() const override { return slowLineFloor; }
    std::chrono::milliseconds slowLineFloor = TurnaroundMeter::kFloor;
    bool SendBytes(const std::uint8_t* data, std::uint16_t count) override {
        if (!open) {
            ++refusedSends;
            return false;
        }
        sent.emplace_back(data, data + count);
        return true;
    }
    void SetDtr(bool raised) override { dtr = raised; }
    void SetBaudRate(std::int32_t rate) override { baud = rate; }
    std::int32_t BaudRate() const override { return baud; }
    void SetParity(Parity p) override { parity = p; }
    void SetPortName(const std::string& n) override { name = n; }
    std::string PortName() const override { return name; }

    bool open = false;
    bool failOpen = false;
    PortFailure failure = PortFailure::CannotOpen;  // why, when failOpen
    bool dtr = false;
    int opens = 0;
    int closes = 0;
    int refusedSends = 0;
    std::int32_t baud = 9600;
    Parity parity = Parity::None;
    std::string name = "COM2";
    std::vector<std::string> openedNames;
    std::vector<Frame> sent;
};

class FakeWatchdog : public IWatchdogTimer {
public:
    void SetEnabled(bool e) override {
        if (e && !enabled) ++starts;
        enabled = e;
    }
    bool Enabled() const override { return enabled; }
    bool enabled = false;
    int starts = 0;
};

class FakeDisplay : public ILinkDisplay {
public:
    // The status line as the window says it (Russian), for the tests that read it.
    virtual void SetStatusText(std::string_view text) {
        status = text;
        statusHistory.emplace_back(text);
    }
    void ShowStatus(const Status& s) override {
        statuses.push_back(s);
        SetStatusText(StatusText(s));
    }
    void SetQueueCounter(std::size_t n) override { counter = std::to_string(n); }
    void SetProgressMax(std::size_t v) override { progressMax = v; }
    void SetProgressPosition(std::size_t v) override { progressPosition = v; }
    void ShowOutcome(const Outcome& o) override {
        outcomes.push_back(o);
        SetStatusText(OutcomeText(o));
    }
    void ShowNotice(const Notice& n) override {
        notices.push_back(n);
        SetStatusText(NoticeText(n));
    }

    std::vector<Outcome> outcomes;
    std::vector<Status> statuses;
    std::vector<Notice> notices;
    std::string status;
    std::vector<std::string> statusHistory;
    std::string counter = "0";
    std::size_t progressMax = 0;
    std::size_t progressPosition = 0;
};

// A handler call as the recording hooks note it: the answer's decoded fields, in their
// declared order, and a directory entry's name; the command the hook was given as the one
// the answer completes (none for a report that completes none): its serial, code and
// payload as queued, and whether anything was queued behind it then.
struct Call {
    std::string name;
    std::vector<std::uint32_t> fields;
    std::vector<std::uint8_t> text;
    std::size_t queueLength = 0;
    std::optional<std::uint64_t> serial;
    CommandCode code = CommandCode::Ready;
    std::vector<std::uint8_t> payload;
    bool queuedBehind = false;
    bool operator==(const Call&) const = default;
};

}  // namespace brimsel::testing
