#pragma once
// What the technician sees of the command queue: the counter always shows its length, and
// the progress bar runs down from the length a stage of the work started with (a listing,
// an image's passes) to the length left.
#include <cstddef>

#include "link/link_display.h"

namespace brimsel {

class QueueProgress {
public:
    explicit QueueProgress(ILinkDisplay& display) noexcept : display_(display) {}

    // A command joined or left: the counter follows.
    void Counted(std::size_t length) { display_.SetQueueCounter(length); }
    // A new stage: the bar full at the queue's length.
    void Restarted(std::size_t length) {
        display_.SetProgressMax(length);
        display_.SetProgressPosition(length);
    }
    // The head left: the bar shows what is left.
    void Left(std::size_t length) { display_.SetProgressPosition(length); }

private:
    ILinkDisplay& display_;
};

}  // namespace brimsel
