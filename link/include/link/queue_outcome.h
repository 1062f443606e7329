#pragma once
// What became of an operation handed its data: queued behind whatever waits, or refused
// before anything happened. A refusal queues nothing, and one for the data opens no port;
// its reason is the text the status line shows.
#include <string>

#include "link/link_display.h"
#include "link/outcome.h"

namespace brimsel {

enum class Refusal {
    None,      // queued
    NoRoom,    // the device's free memory cannot take it
    BadInput,  // the data itself is not acceptable (size limit, empty, wrong format)
    NoPort,    // the data was fine but the port could not be opened
};

struct QueueOutcome {
    Refusal refusal = Refusal::None;
    std::string reason;

    bool Queued() const noexcept { return refusal == Refusal::None; }
    static QueueOutcome Refused(Refusal kind, std::string text) { return {kind, std::move(text)}; }
};

// Refuses an operation for its data: the display shows the refusal, the caller gets it.
inline QueueOutcome Refuse(ILinkDisplay& display, Refusal kind, RefusalReason reason) {
    Outcome outcome = Outcome::Of(Outcome::Kind::Refused);
    outcome.refusal = reason;
    display.ShowOutcome(outcome);
    return QueueOutcome::Refused(kind, OutcomeText(outcome));
}

}  // namespace brimsel
