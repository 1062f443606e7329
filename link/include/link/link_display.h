#pragma once
// The three places of the main window where the link reports: the status line,
// the queue counter and the progress bar.
#include <cstddef>
#include <string_view>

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
};

}  // namespace brimsel
