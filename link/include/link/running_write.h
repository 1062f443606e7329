#pragma once
// A write under way, which stopping now would leave incomplete: an upload or an image
// write the command queue is part-way through (DeviceLink::DescribeRunning), or an erase
// waiting in the queue. A listing or a delete cut short leaves nothing incomplete, so a
// program that ends drops them unasked.
#include <string>
#include <vector>

#include "link/device_link.h"
#include "link/outcome.h"

namespace brimsel {

struct RunningWrite {
    CutWrite cut;
    bool erasing = false;
    // The uploads queued behind it that stopping keeps from beginning, as the outcome
    // names them (ILinkHandlers::DescribeNotStarted); the link cannot reach the feature
    // that queued them, so whoever holds the feature fills them in.
    std::vector<std::string> notStarted;

    bool UnderWay() const noexcept { return cut.Cut() || erasing; }
};

// The write `link`'s queue holds now, if any; its notStarted left empty.
RunningWrite RunningWriteOf(const DeviceLink& link);

}  // namespace brimsel
