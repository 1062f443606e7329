#pragma once
// The three places of the main window where the link reports: the status line,
// the queue counter and the progress bar; and how each operation ended. Everything comes
// as a value: the display gives it words.
#include <cstddef>

#include "link/outcome.h"
#include "link/status.h"

namespace brimsel {

class ILinkDisplay {
public:
    virtual ~ILinkDisplay() = default;
    // What the status line says now, until the next status or outcome.
    virtual void ShowStatus(const Status& status) = 0;
    // The queue counter shows `length` in decimal.
    virtual void SetQueueCounter(std::size_t length) = 0;
    virtual void SetProgressMax(std::size_t value) = 0;
    virtual void SetProgressPosition(std::size_t value) = 0;
    // An operation ended (or was refused, or its port would not open).
    virtual void ShowOutcome(const Outcome& outcome) = 0;
    // A word that ends nothing (a file already being deleted).
    virtual void ShowNotice(const Notice& notice) = 0;
};

}  // namespace brimsel
