#pragma once
// The three places of the main window where the link reports: the status line,
// the queue counter and the progress bar; and how each operation ended.
#include <cstddef>
#include <string_view>

#include "link/outcome.h"

namespace brimsel {

class ILinkDisplay {
public:
    virtual ~ILinkDisplay() = default;
    // Replaces the whole status line; text is UTF-8 and valid only during the call.
    virtual void SetStatusText(std::string_view text) = 0;
    // The queue counter shows `length` in decimal.
    virtual void SetQueueCounter(std::size_t length) = 0;
    virtual void SetProgressMax(std::size_t value) = 0;
    virtual void SetProgressPosition(std::size_t value) = 0;
    // An operation ended (or was refused, or its port would not open). By default the
    // status line shows the outcome's text; a caller that acts on outcomes reads the value.
    virtual void ShowOutcome(const Outcome& outcome) { SetStatusText(OutcomeText(outcome)); }
    // A word that ends nothing (a file already being deleted); by default the status line.
    virtual void ShowNotice(const Notice& notice) { SetStatusText(NoticeText(notice)); }
};

}  // namespace brimsel
