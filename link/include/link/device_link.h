#pragma once
// Theory of operation
// -------------------
// The device drives the line. It sends ready frames (code 0); each one is answered with
// the command at the head of CommandQueue (SendHead). The device answers every command
// with a frame of the same code; the dispatcher (dispatcher.h) decodes the answer
// (answers.h), hands it with the command it completes to the feature that owns the code
// and removes the head (CompleteHead). When the queue runs empty the operation is over:
// Outcome::Kind::Done, and the port is closed (CloseLink).
//
// Everything here is fed from outside: received chunks (OnBytesReceived), the
// watchdog's expiry (OnWatchdogExpired) and the features' calls. Nothing blocks, sleeps or
// allocates on the receive path: the FrameAssembler collects bytes in one fixed buffer and
// each valid frame is dispatched as a view into it.
//
// The port stays open while the operation makes progress: a command answered, or a ready
// frame while nothing is queued, restarts the 20-second watchdog. Silence, a line of
// garbage, or a device that answers everything but the command at the head aborts the
// whole queue when it expires (Outcome::NoConnection, or Outcome::NoAnswer naming the
// command).
//
// Which of the two: "no answer" (Outcome::Kind::NoAnswer) only when the device
// kept sending after the command went out. A valid frame counts as such a sign when it
// arrives after the head was sent and its bytes had time to reach the device (so not the
// ready that pulled it, nor a ready that crossed it on the line: both were sent before
// the device could have read it), and it counts only when it came within the last
// kAnswerWindow before the watchdog expired. A device switched off right after it pulled
// the command, or one that answered other things for a while and then fell silent, a
// port closed under the operation: all these are "no connection"
// (Outcome::Kind::NoConnection).
//
// An answer completes only the command on the line: the head once the port has taken its
// frame, until its answer came. An answer while the head has not gone out (a repeated
// answer to the command before, an answer from an earlier opening of the port) completes
// nothing, whatever its code; chunk answers must moreover carry the head's address tag.
//
// Every operation ends with an Outcome given to ILinkDisplay::ShowOutcome: when the queue
// runs empty (Done), or when it is dropped (EndOperation, or EndAfterHead for a feature
// that finds, while it handles an answer, that nothing queued behind may run), with what a
// write cut part-way left on the device (ILinkHandlers::DescribeCut) and the uploads that
// never began (ILinkHandlers::DescribeNotStarted).
//
// The outcome also says when the line turned the operation's first exchanges round far
// slower than its rate needs (Outcome::adapterDelay; see turnaround_meter.h): a serial
// adapter holding the device's bytes back, which the program can tell about but not mend.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "link/answers.h"
#include "link/command_queue.h"
#include "link/frame_assembler.h"
#include "link/link_display.h"
#include "link/link_handlers.h"
#include "link/outcome.h"
#include "link/queue_progress.h"
#include "link/serial_port.h"
#include "link/transfer.h"
#include "link/turnaround_meter.h"
#include "link/watchdog_timer.h"
#include "link/wire_frame.h"

namespace brimsel {

class DeviceLink {
public:
    using Clock = std::chrono::steady_clock;
    // Bits a byte takes on the line: start, 8 data, parity, stop.
    static constexpr int kBitsPerByte = 11;

    // `portName` yields the port name setting anew for every opening.
    DeviceLink(ISerialPort& port, IWatchdogTimer& watchdog, ILinkDisplay& display,
               std::function<std::string()> portName);
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // Feature handlers called by the dispatcher; null means none (the default no-ops).
    void SetHandlers(ILinkHandlers* handlers) noexcept;

    // --- command queue ---
    // Appends a command and returns the serial number it gave it; refuses (returns none,
    // queues nothing) when L is 0 or above 250. Every command gets the next number, never
    // one used before, so a feature knows its own commands by the numbers it was given.
    std::optional<std::uint64_t> QueueCommand(CommandCode code, const std::uint8_t* payload, std::uint8_t length);
    void SendHead();
    // The device sent a ready frame: the head goes out, unless the ready crossed it on the
    // line and so asks for nothing new. With nothing queued the device waiting is all
    // there is to wait for, and counts as the operation moving on.
    void AnswerReady();
    void CompleteHead();
    void AbortQueue();
    void ResetProgress();
    // Sets the progress bar and counter to the queue length (used after a bulk queueing).
    void ShowQueueLength();
    const CommandQueue& Queue() const noexcept { return queue_; }
    // The serial number of the head; the command at position i has HeadSerial() + i.
    std::uint64_t HeadSerial() const noexcept { return headSerial_; }
    // A command queued after the one numbered `serial` still waits, whether or not that
    // one has been removed yet: the operation goes on past it.
    bool QueuedBehind(std::uint64_t serial) const noexcept { return !queue_.empty() && nextSerial_ > serial + 1; }
    // The head went out on this opening of the port (the port took its frame) and its
    // answer has not come yet: only now can an answer complete it.
    bool HeadOnLine() const noexcept { return headOnLine_; }
    // The port took the head's frame at least once, on this opening or an earlier one: the
    // device may have it.
    bool HeadWentOut() const noexcept { return headWentOut_; }
    // How many times ActivateComm has opened the port: a listing read on another opening
    // may be of another device, or of one changed meanwhile.
    std::uint64_t Openings() const noexcept { return openings_; }
    // Commands handed to the port so far, repeats included.
    std::uint64_t SendCount() const noexcept { return sendCount_; }
    void ReserveQueue(std::size_t n) { queue_.reserve(n); }
    // The command queued as `serial`, while it waits behind the head (never the head, which
    // may be on the line): a feature that learns more plans it again. Null when it is not
    // waiting.
    QueuedCommand* Waiting(std::uint64_t serial) noexcept;

    // --- receive assembler ---
    // `now` is when the chunk came in; it dates the commands sent in answer to it.
    void OnBytesReceived(const std::uint8_t* buffer, std::size_t bufferLength,
                            Clock::time_point now = Clock::now());
    // Received bytes not yet part of a whole frame.
    std::size_t BytesHeld() const noexcept { return assembler_.Held().size(); }


    // --- port connection ---
    // True when the port is open afterwards. An operation whose opening failed queues
    // nothing: its commands would otherwise run at some later opening, unasked.
    bool ActivateComm();
    // Why the last opening ActivateComm tried failed, for the operation it kept from the queue.
    PortFailure OpeningFailure() const noexcept { return openingFailure_; }
    void CloseLink();
    // A program that runs several operations one after the other on the same device
    // (brimsel-cli's listing, then its uploads) keeps the port open when a queue runs empty,
    // so the next one goes out on the same opening and the listing just read still numbers
    // the files; it closes the port itself (CloseLink) once it is done. A dropped queue
    // closes the port as always. A ready that found the queue empty meanwhile is answered
    // by the first command queued after it, at once, dated as that ready's chunk: a device
    // need not repeat its ready between two operations.
    void KeepOpenWhenDone(bool keep) noexcept { keepOpenWhenDone_ = keep; }
    void RestartWatchdog();
    // `now` is when the watchdog expired, on the clock of OnBytesReceived.
    void OnWatchdogExpired(Clock::time_point now = Clock::now());
    // How recent a sign of the device working on after the head went out must be, when the
    // watchdog expires, for the ending to be "no answer" rather than "no connection".
    static constexpr std::chrono::seconds kAnswerWindow{5};
    // The adapter reports the line gone (cable pulled, adapter unplugged): the operation
    // ends at once, as the watchdog would end it.
    void OnLineLost();

    // Drops the queue and ends the operation with `outcome`, to which the features add
    // what a write cut part-way left on the device.
    void EndOperation(Outcome outcome);
    // Stops the operation after the command on the line: nothing more is sent, and the
    // operation ends as interrupted (with what it cut) once that command is answered, at
    // once when none is on the line. An operation that ends meanwhile ends as it would have.
    void StopAfterHead();
    // A stop asked for has not yet ended the operation.
    bool Stopping() const noexcept { return stopping_; }
    // What the queue holds now would leave on the device if it were dropped.
    CutWrite DescribeRunning() const;
    // What the operation under way has done: the stage and how far (see transfer.h).
    Transfer CurrentTransfer() const;
    // When the answer that last completed a command came in, on the clock of
    // OnBytesReceived: the time a transfer's count last moved on.
    Clock::time_point LastAnswerAt() const noexcept { return lastAnswerAt_; }

    // Called by a feature while it handles the answer to the head: once the head is removed,
    // the operation ends with `outcome` and everything queued behind is dropped.
    void EndAfterHead(Outcome outcome);

private:
    bool HeadInFlight() const noexcept;
    // The operation ends: what its turnarounds tell of the line, and a fresh count.
    std::optional<std::chrono::milliseconds> TakeAdapterDelay() noexcept;

    ISerialPort& port_;
    IWatchdogTimer& watchdog_;
    ILinkDisplay& display_;
    QueueProgress progress_;
    std::function<std::string()> portName_;
    ILinkHandlers defaultHandlers_;
    ILinkHandlers* handlers_ = &defaultHandlers_;

    CommandQueue queue_;
    // When the head last went out and how long its bytes take on the line. A ready frame
    // handled before that time has passed, and before the line's recent turnaround on top
    // of it, was sent by the device before it could have read the head, so it must not send
    // the head again: on a line that holds bytes back (a USB adapter's latency timer, a
    // device server's buffering, a network) a ready the device sent just before the head
    // reached it comes in well after the head's own line time, as late as the slowest
    // way back the line has lately taken.
    bool headSent_ = false;
    bool headOnLine_ = false;
    std::uint64_t sendCount_ = 0;
    Clock::time_point headSentAt_{};
    Clock::duration headLineTime_{};
    // The last eight times on this line (the port's name and rate) from a command first
    // handed to the port to the ready that followed its answer, each at most kMaxCrossing,
    // and the longest of them (crossing_): how late a ready crossing the head may come;
    // zero until an exchange was seen. The slowest, not the fastest: a latency timer holds
    // bytes back by anything up to its period, and a ready held for the whole period must
    // still be known for what it is. Capped, so that one exchange held up on a busy machine
    // does not keep a command the device lost from going again for long. Kept from one
    // opening to the next, since every operation opens the port again and its first
    // command (a deletion, say) must not go twice. A head answered since it went out is what
    // the next ready is timed against.
    static constexpr std::chrono::milliseconds kMaxCrossing{100};
    std::array<Clock::duration, 8> recentTurns_{};
    std::size_t nextTurn_ = 0;
    Clock::duration crossing_{};
    Clock::time_point headFirstSentAt_{};
    bool headAnswered_ = false;
    std::string lineName_;
    std::int32_t lineRate_ = 0;
    Clock::time_point chunkTime_{};
    bool headWentOut_ = false;
    std::uint64_t openings_ = 0;
    PortFailure openingFailure_ = PortFailure::CannotOpen;
    std::optional<Outcome> endAfterHead_;
    std::uint64_t headSerial_ = 0;
    std::uint64_t nextSerial_ = 0;
    Clock::time_point lastAnswerAt_{};
    // Since the watchdog last restarted: a valid frame came after the head went out (see
    // the theory above), and when the last one came; in this chunk: the operation moved on.
    bool answering_ = false;
    Clock::time_point answeringAt_{};
    bool progressed_ = false;
    bool keepOpenWhenDone_ = false;
    // A ready came while nothing was queued on a port kept open, and nothing has gone out
    // since: the device waits for a command, until the port closes.
    bool readyWaiting_ = false;
    bool stopping_ = false;
    // Bytes received on every opening, for the turnarounds' line time.
    std::uint64_t received_ = 0;
    TurnaroundMeter turnarounds_;
    FrameAssembler assembler_;
};

}  // namespace brimsel
