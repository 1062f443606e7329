#pragma once
// Theory of operation
// -------------------
// The device drives the line. It sends ready frames (code 0); each one is answered with
// the command at the head of CommandQueue (SendHead). The device answers every command
// with a frame of the same code; the dispatcher (dispatcher.h) decodes the answer
// (answers.h), hands it to the feature that owns the code and removes the head
// (CompleteHead). When the queue runs empty the operation is over: "Операция успешно
// завершена." and the port is closed (CloseLink).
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
// Every operation ends with an Outcome given to ILinkDisplay::ShowOutcome: when the queue
// runs empty (Done, or what a feature armed: Programmed, NotStored), or when it is dropped
// (EndOperation), with what a write cut part-way left on the device (ILinkHandlers::DescribeCut).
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
#include "link/watchdog_timer.h"
#include "link/wire_frame.h"

namespace brimsel {

namespace link_text {
inline constexpr const char* kDone = "Операция успешно завершена.";
inline constexpr const char* kPortOpened = "Порт открыт";
inline constexpr const char* kCannotOpen = "Невозможно открыть порт!";
inline constexpr const char* kNoConnection = "Нет связи с устройством!";
}  // namespace link_text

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
    // Appends a command; refuses (returns false, queues nothing) when L is 0 or above 250.
    bool QueueCommand(CommandCode code, const std::uint8_t* payload, std::uint8_t length);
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
    // Every command queued gets the next serial number, so a feature can tell its own
    // commands in the queue: the head's is HeadSerial(), the one at position i HeadSerial() + i.
    std::uint64_t HeadSerial() const noexcept { return headSerial_; }
    std::uint64_t LastQueuedSerial() const noexcept { return nextSerial_ - 1; }
    // The serial of the command the last CompleteHead removed; none before the first.
    std::optional<std::uint64_t> LastCompletedSerial() const noexcept { return lastCompleted_; }
    // The head went out (the port took its frame) and its answer has not come yet.
    bool HeadOnLine() const noexcept { return headOnLine_; }
    // Commands handed to the port so far, repeats included.
    std::uint64_t SendCount() const noexcept { return sendCount_; }
    void ReserveQueue(std::size_t n) { queue_.reserve(n); }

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
    void CloseLink();
    void RestartWatchdog();
    void OnWatchdogExpired();
    // The adapter reports the line gone (cable pulled, adapter unplugged): the operation
    // ends at once, as the watchdog would end it.
    void OnLineLost();

    // Drops the queue and ends the operation with `outcome`, to which the features add
    // what a write cut part-way left on the device.
    void EndOperation(Outcome outcome);
    // What the queue holds now would leave on the device if it were dropped.
    CutWrite DescribeRunning() const;

    // The outcome the operation ends with when the queue next runs empty, in place of Done;
    // dropped when the queue is aborted. A file the device did not store outweighs a
    // verified write.
    void ArmCompletion(Outcome outcome);

private:
    bool HeadInFlight() const noexcept;

    ISerialPort& port_;
    IWatchdogTimer& watchdog_;
    ILinkDisplay& display_;
    QueueProgress progress_;
    std::function<std::string()> portName_;
    ILinkHandlers defaultHandlers_;
    ILinkHandlers* handlers_ = &defaultHandlers_;

    CommandQueue queue_;
    // When the head last went out and how long its bytes take on the line. A ready frame
    // handled before that time has passed was sent by the device before it could have
    // read the head, so it must not send the head again.
    bool headSent_ = false;
    bool headOnLine_ = false;
    std::uint64_t sendCount_ = 0;
    Clock::time_point headSentAt_{};
    Clock::duration headLineTime_{};
    Clock::time_point chunkTime_{};
    std::optional<Outcome> completion_;
    std::uint64_t headSerial_ = 0;
    std::uint64_t nextSerial_ = 0;
    std::optional<std::uint64_t> lastCompleted_;
    // Since the watchdog last restarted: a valid frame came (the device is there), and in
    // this chunk: the operation moved on.
    bool framesSinceProgress_ = false;
    bool progressed_ = false;
    FrameAssembler assembler_;
};

}  // namespace brimsel
