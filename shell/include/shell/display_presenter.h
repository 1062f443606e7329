#pragma once
// Stands between the device work and the widgets. The link and the features change the
// status line, the queue counter, the progress bar and the listing on every exchange,
// thousands of times in one write; laying out and painting each change would hold up
// the answer to the device's next ready frame. The presenter only records the changes
// and applies the latest state to the widgets at most kFrameInterval apart, and on the
// next event-loop turn once an operation has ended, so what the technician finally
// sees is exact and a slow line still shows every text in its turn.
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "link/link_display.h"
#include "store/directory_listing.h"

class QLabel;
class QProgressBar;

namespace brimsel {

class FileTable;

class DisplayPresenter : public QObject, public ILinkDisplay, public IListingView {
public:
    static constexpr std::chrono::milliseconds kFrameInterval{33};

    struct Widgets {
        QLabel* status = nullptr;
        QLabel* queueCounter = nullptr;
        QProgressBar* progress = nullptr;
        FileTable* files = nullptr;
    };

    DisplayPresenter();
    // The widgets come after the device work has been wired to the presenter.
    void Attach(const Widgets& widgets);

    // ILinkDisplay
    void SetStatusText(std::string_view text) override;
    void SetQueueCounter(std::size_t length) override;
    void SetProgressMax(std::size_t value) override;
    void SetProgressPosition(std::size_t value) override;

    // IListingView: the listing is only noted; the table shows it when the rest is applied.
    void ListingChanged(const DirectoryListing& listing) override;

    // Applies everything recorded at once. For user actions, which wait for nobody.
    void Flush();
    // After the link has handled a chunk from the device; `commandSent` when it answered
    // a ready frame in it. A due painting is done then, while the device is busy.
    void AfterLineTurn(bool commandSent);
    // Changes are recorded that the widgets do not show yet.
    bool Pending() const { return timer_.isActive(); }
    // How many times recorded changes were applied to the widgets.
    std::size_t Applied() const noexcept { return applied_; }

private:
    void Changed();
    void FrameDue();
    void ApplyProgress();

    Widgets widgets_;
    QTimer timer_;
    std::chrono::steady_clock::time_point lastApplied_{};
    std::size_t applied_ = 0;
    bool due_ = false;  // a frame's time has passed; painting waits for the line's gap

    std::string status_;
    bool statusDirty_ = false;
    std::size_t counter_ = 0;
    bool counterDirty_ = false;
    std::size_t progressMax_ = 100;
    std::size_t progressPosition_ = 0;
    bool progressDirty_ = true;

    const DirectoryListing* listing_ = nullptr;  // the store's, which outlives the presenter's use
    bool listingDirty_ = false;
};

}  // namespace brimsel
