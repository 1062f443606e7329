/*
 * Describes the write under way: what DescribeRunning reports, and whether a ClearAll is still
 * among the queued commands.
 */
#include "link/running_write.h"

#include <cstddef>

namespace brimsel {

RunningWrite RunningWriteOf(const DeviceLink& link) {
    RunningWrite write;
    write.cut = link.DescribeRunning();
    const CommandQueue& queue = link.Queue();
    for (std::size_t i = 0; i < queue.size() && !write.erasing; ++i)
        write.erasing = queue[i].code == CommandCode::ClearAll;
    return write;
}

}  // namespace brimsel
