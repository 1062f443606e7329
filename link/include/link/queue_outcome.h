#pragma once
// What became of an operation handed to the file store or the firmware writer: queued
// behind whatever waits, or not queued, with the outcome that ended it there: refused for
// its data (which opens no port; the reason is the outcome's) or the port would not open.
// Either way the display has been shown that outcome, and nothing was queued.
#include <optional>
#include <string>

#include "link/link_display.h"
#include "link/outcome.h"

namespace brimsel {

struct QueueOutcome {
    // Empty: queued. Else Refused (with its RefusalReason) or PortNotOpened.
    std::optional<Outcome> notQueued;
    // Nothing queued because there was nothing to do: the display has shown this notice.
    std::optional<Notice> noticed;

    bool Queued() const noexcept { return !notQueued && !noticed; }
    bool PortNotOpened() const noexcept { return notQueued && notQueued->kind == Outcome::Kind::PortNotOpened; }
    // The reason of a refusal for the data; none when queued or the port would not open.
    std::optional<RefusalReason> Refusal() const noexcept {
        if (!notQueued || notQueued->kind != Outcome::Kind::Refused) return std::nullopt;
        return notQueued->refusal;
    }
    static QueueOutcome Ended(Outcome outcome) { return {std::move(outcome), std::nullopt}; }
    static QueueOutcome Told(Notice notice) { return {std::nullopt, std::move(notice)}; }
};

// Refuses an operation for its data: the display shows the refusal, the caller gets it.
inline QueueOutcome Refuse(ILinkDisplay& display, RefusalReason reason) {
    Outcome outcome = Outcome::Of(Outcome::Kind::Refused);
    outcome.refusal = reason;
    display.ShowOutcome(outcome);
    return QueueOutcome::Ended(std::move(outcome));
}

// The port would not open (ActivateComm has shown it): nothing queued.
inline QueueOutcome PortNotOpened(PortFailure failure) {
    Outcome outcome = Outcome::Of(Outcome::Kind::PortNotOpened);
    outcome.port = failure;
    return QueueOutcome::Ended(std::move(outcome));
}

}  // namespace brimsel
