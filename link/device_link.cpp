// The link: the command queue and the progress it shows, the received bytes becoming
// frames for the dispatcher, and the port with its watchdog.
//
// The connection lasts while the operation moves on; 20 seconds after the last command
// answered (or the last ready frame with nothing queued) everything queued is dropped. A
// device that keeps sending frames but never the answer the head asks for would otherwise
// be sent the same command for ever; a line at the wrong rate delivers a steady stream of
// bytes that never form a frame at all.
#include "link/device_link.h"

#include <algorithm>
#include <cstring>

#include "link/dispatcher.h"

namespace brimsel {

DeviceLink::DeviceLink(ISerialPort& port, IWatchdogTimer& watchdog, ILinkDisplay& display,
                       std::function<std::string()> portName)
    : port_(port), watchdog_(watchdog), display_(display), progress_(display), portName_(std::move(portName)) {}

void DeviceLink::SetHandlers(ILinkHandlers* handlers) noexcept {
    handlers_ = handlers != nullptr ? handlers : &defaultHandlers_;
}

// --- the command queue and its progress ---

std::optional<std::uint64_t> DeviceLink::QueueCommand(CommandCode code, const std::uint8_t* payload,
                                                      std::uint8_t length) {
    // A command the device could not parse as a frame must never reach the line.
    if (length == 0 || length > kMaxSendLength) return std::nullopt;
    // A command into an empty queue begins an operation, whose first exchanges are measured.
    if (queue_.empty()) turnarounds_.Reset();
    const bool answersWaitingReady = queue_.empty() && readyWaiting_;
    QueuedCommand& record = queue_.push_back();
    record.code = code;
    record.length = length;
    if (length > 1) std::memcpy(record.payload, payload, length - 1u);
    const std::uint64_t serial = nextSerial_++;
    progress_.Counted(queue_.size());
    if (answersWaitingReady) SendHead();
    return serial;
}

void DeviceLink::SendHead() {
    // A stopping operation sends nothing more: the device is left with the command it has.
    if (queue_.empty() || stopping_) return;
    readyWaiting_ = false;
    std::uint8_t frame[kMaxSendFrame];
    const std::size_t size = BuildFrame(&queue_.head().length, frame);
    // A send the port refused leaves on the line what an earlier send of this head put there.
    if (port_.SendBytes(frame, static_cast<std::uint16_t>(size))) {
        headOnLine_ = true;
        headWentOut_ = true;
        turnarounds_.Sent(chunkTime_, size, received_);
    }
    ++sendCount_;
    const std::int64_t rate = port_.BaudRate() > 0 ? port_.BaudRate() : 1;
    // Its answer may be to any copy: the line's turnaround is timed from the first.
    if (!headSent_) headFirstSentAt_ = chunkTime_;
    headSent_ = true;
    headSentAt_ = chunkTime_;
    headLineTime_ = std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(static_cast<std::int64_t>(size) * kBitsPerByte * 1'000'000'000 / rate));
}

void DeviceLink::AnswerReady() {
    if (queue_.empty()) {
        progressed_ = true;
        // On a port kept open between operations the device waits on this ready, and may
        // never repeat it: the next operation's first command answers it (QueueCommand).
        readyWaiting_ = keepOpenWhenDone_;
    }
    // A ready that crossed the head on the line pulls nothing, and says nothing of how fast
    // the line turns.
    if (HeadInFlight()) return;
    if (headAnswered_) {
        headAnswered_ = false;
        // A few integer steps over eight numbers: nothing allocated, nothing that waits.
        recentTurns_[nextTurn_] = std::min<Clock::duration>(chunkTime_ - headFirstSentAt_, kMaxCrossing);
        nextTurn_ = (nextTurn_ + 1) % recentTurns_.size();
        crossing_ = *std::max_element(recentTurns_.begin(), recentTurns_.end());
    }
    turnarounds_.Ready(chunkTime_, received_, port_.BaudRate(), kBitsPerByte);
    SendHead();
}

bool DeviceLink::HeadInFlight() const noexcept {
    // Only a head this opening of the port put on the line can be crossed on it.
    return headSent_ && headOnLine_ && chunkTime_ < headSentAt_ + headLineTime_ + crossing_;
}

void DeviceLink::CompleteHead() {
    headAnswered_ = headSent_;
    if (!queue_.empty()) {
        queue_.pop_front();
        ++headSerial_;
        lastAnswerAt_ = chunkTime_;
        progressed_ = true;
    }
    headSent_ = false;
    headOnLine_ = false;
    headWentOut_ = false;
    if (endAfterHead_) {
        Outcome outcome = std::move(*endAfterHead_);
        endAfterHead_.reset();
        EndOperation(std::move(outcome));
        return;
    }
    if (queue_.empty()) {
        stopping_ = false;
        if (keepOpenWhenDone_) watchdog_.SetEnabled(false);
        else CloseLink();
        Outcome done;
        done.adapterDelay = TakeAdapterDelay();
        handlers_->CompleteOutcome(done);
        display_.ShowOutcome(done);
    }
    progress_.Left(queue_.size());
    progress_.Counted(queue_.size());
}

QueuedCommand* DeviceLink::Waiting(std::uint64_t serial) noexcept {
    if (serial <= headSerial_ || serial - headSerial_ >= queue_.size()) return nullptr;
    return &queue_.at(static_cast<std::size_t>(serial - headSerial_));
}

void DeviceLink::AbortQueue() {
    stopping_ = false;
    if (!queue_.empty()) handlers_->QueueDropping();
    queue_.clear();
    headSerial_ = nextSerial_;
    headSent_ = false;
    headOnLine_ = false;
    headWentOut_ = false;
    endAfterHead_.reset();
    progress_.Left(0);
    progress_.Counted(0);
    CloseLink();
}

void DeviceLink::EndAfterHead(Outcome outcome) { endAfterHead_ = std::move(outcome); }

CutWrite DeviceLink::DescribeRunning() const {
    CutWrite cut;
    if (!queue_.empty()) handlers_->DescribeCut(cut);
    return cut;
}

Transfer DeviceLink::CurrentTransfer() const {
    Transfer transfer;
    if (!queue_.empty()) handlers_->DescribeTransfer(transfer);
    return transfer;
}

std::optional<std::chrono::milliseconds> DeviceLink::TakeAdapterDelay() noexcept {
    const auto delay = turnarounds_.SlowLine();
    turnarounds_.Reset();
    return delay;
}

void DeviceLink::EndOperation(Outcome outcome) {
    outcome.cut = DescribeRunning();
    outcome.adapterDelay = TakeAdapterDelay();
    if (!queue_.empty()) handlers_->DescribeNotStarted(outcome.notStarted);
    handlers_->CompleteOutcome(outcome);
    AbortQueue();
    display_.ShowOutcome(outcome);
}

void DeviceLink::ResetProgress() { progress_.Restarted(queue_.size()); }

void DeviceLink::ShowQueueLength() {
    progress_.Restarted(queue_.size());
    progress_.Counted(queue_.size());
}

// --- received bytes ---

void DeviceLink::OnBytesReceived(const std::uint8_t* buffer, std::size_t bufferLength,
                                    Clock::time_point now) {
    chunkTime_ = now;
    received_ += bufferLength;
    // A chunk larger than the free room goes in pieces, each parsed before the next.
    while (bufferLength > 0) {
        const std::size_t taken = assembler_.Append(buffer, bufferLength);
        buffer += taken;
        bufferLength -= taken;
        for (auto body = assembler_.Next(); !body.empty(); body = assembler_.Next()) {
            // Sent by the device after it could have read the head: it works on, and the
            // head is still unanswered (or this frame answers it, and the watchdog restarts).
            if (headSent_ && !HeadInFlight()) {
                answering_ = true;
                answeringAt_ = now;
            }
            DispatchFrame(*this, *handlers_, body);
        }
    }
    if (progressed_) RestartWatchdog();
    progressed_ = false;
    // The command on the line has been answered: the stop takes effect now, with what the
    // answer left.
    if (stopping_ && !headOnLine_) EndOperation(Outcome::Of(Outcome::Kind::Interrupted));
}

void DeviceLink::StopAfterHead() {
    if (queue_.empty() && !port_.IsOpen()) return;
    stopping_ = true;
    if (!port_.IsOpen() || !headOnLine_) EndOperation(Outcome::Of(Outcome::Kind::Interrupted));
}

// --- the port and the watchdog ---

bool DeviceLink::ActivateComm() {
    if (!port_.IsOpen()) {
        const std::string name = portName_ ? portName_() : std::string();
        // Another port or rate is another line: how fast it turns is learnt again.
        if (name != lineName_ || port_.BaudRate() != lineRate_) {
            lineName_ = name;
            lineRate_ = port_.BaudRate();
            recentTurns_.fill(Clock::duration::zero());
            crossing_ = Clock::duration::zero();
        }
        port_.SetPortName(name);
        port_.SetParity(Parity::Odd);
        try {
            port_.OpenPort();
            turnarounds_.SetFloor(port_.SlowLineFloor());
            display_.ShowStatus(Status{Status::Kind::PortOpened, 0});
            assembler_.Clear();
            // Nothing of this opening is on the line yet; an answer to what an earlier one
            // sent completes nothing.
            ++openings_;
            headOnLine_ = false;
            headAnswered_ = false;
            port_.SetDtr(true);
        } catch (const PortError& error) {
            openingFailure_ = error.Failure();
            Outcome outcome = Outcome::Of(Outcome::Kind::PortNotOpened);
            outcome.port = error.Failure();
            display_.ShowOutcome(outcome);
            return false;
        } catch (const std::exception&) {
            openingFailure_ = PortFailure::CannotOpen;
            display_.ShowOutcome(Outcome::Of(Outcome::Kind::PortNotOpened));
            return false;
        }
    }
    RestartWatchdog();
    return true;
}

void DeviceLink::CloseLink() {
    readyWaiting_ = false;
    if (port_.IsOpen()) port_.ClosePort();
    watchdog_.SetEnabled(false);
}

void DeviceLink::RestartWatchdog() {
    if (!port_.IsOpen()) return;
    watchdog_.SetEnabled(false);
    watchdog_.SetEnabled(true);
    answering_ = false;
}

void DeviceLink::OnWatchdogExpired(Clock::time_point now) {
    Outcome outcome = Outcome::Of(Outcome::Kind::NoConnection);
    // The device went on sending after the head went out, up to the last seconds, and
    // none of it moved the queue on: it is there and does something else than answer.
    if (answering_ && now - answeringAt_ <= kAnswerWindow && !queue_.empty()) {
        outcome.kind = Outcome::Kind::NoAnswer;
        outcome.command = queue_.head().code;
        outcome.commandArg = queue_.head().payload[0];
    }
    answering_ = false;
    EndOperation(std::move(outcome));
    watchdog_.SetEnabled(false);
}

void DeviceLink::OnLineLost() {
    // Nothing to end when no operation holds the port.
    if (!port_.IsOpen() && queue_.empty()) return;
    EndOperation(Outcome::Of(Outcome::Kind::LineLost));
    watchdog_.SetEnabled(false);
}

}  // namespace brimsel
