#pragma once
// Stands between the device work and the widgets. The link and the features change the
// status line, the queue counter, the progress bar and the listing on every exchange,
// thousands of times in one write; laying out and painting each change would hold up
// the answer to the device's next ready frame. The presenter only records the changes
// and applies the latest state to the widgets at most kFrameInterval apart, and on the
// next event-loop turn once an operation has ended, so what the technician finally
// sees is exact and a slow line still shows every text in its turn.
//
// Some endings must be seen whole, not only as a status line the window's width cuts off
// and the next operation overwrites: a write cut part-way, uploads never begun, a file the
// device did not store, a listing that is not what a change must leave, and a refusal made
// while another operation runs (whose success would overwrite it unseen). The presenter
// keeps their texts; once it has applied the ending it tells the window on the event
// loop's next turn (onWarnings), never from inside the receive path, and each text is
// taken once (TakeWarnings). An ending that found the serial adapter slow is told the same
// way (TakeAdapterDelay).
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/link_display.h"
#include "session/device_session.h"
#include "store/directory_listing.h"
#include "window_words/language.h"

class QLabel;

namespace brimsel {

class FileTable;
class TransferBar;

class DisplayPresenter : public QObject, public ILinkDisplay, public IListingView {
public:
    static constexpr std::chrono::milliseconds kFrameInterval{33};

    struct Widgets {
        QLabel* status = nullptr;
        QLabel* queueCounter = nullptr;
        TransferBar* progress = nullptr;
        FileTable* files = nullptr;
    };

    DisplayPresenter();
    // The widgets come after the device work has been wired to the presenter.
    void Attach(const Widgets& widgets);

    // The language of the texts it gives the values it records.
    void SetLanguage(Language language) { language_ = language; }
    // The window's own word on the status line, until the next.
    void SetStatusText(std::string_view text);

    // ILinkDisplay
    void ShowStatus(const Status& status) override;
    void ShowNotice(const Notice& notice) override;
    void SetQueueCounter(std::size_t length) override;
    void SetProgressMax(std::size_t value) override;
    void SetProgressPosition(std::size_t value) override;
    void ShowOutcome(const Outcome& outcome) override;

    // IListingView: the listing is only noted; the table shows it when the rest is applied.
    void ListingChanged(const DirectoryListing& listing) override;

    // Applies everything recorded at once. For user actions, which wait for nobody.
    void Flush();
    // After the link has handled a chunk from the device; `commandSent` when it answered
    // a ready frame in it. A due painting is done then, while the device is busy.
    void AfterLineTurn(bool commandSent);
    // Changes are recorded that the widgets do not show yet, or an ending's box is still
    // to be handed out.
    bool Pending() const {
        return timer_.isActive() || !warnings_.empty() || adapterDelay_.has_value() || portEnded_;
    }
    // How many times recorded changes were applied to the widgets.
    std::size_t Applied() const noexcept { return applied_; }

    // The texts of the endings that must be seen in a box, oldest first; each is handed
    // out once.
    std::vector<std::string> TakeWarnings() { return std::exchange(warnings_, {}); }
    // How much the serial adapter delayed each exchange of the last ending that found it
    // slow; handed out once.
    std::optional<std::chrono::milliseconds> TakeAdapterDelay() { return std::exchange(adapterDelay_, std::nullopt); }
    // An operation ended because the port did not open or its line was lost: the window
    // asks the wiring whether the network said why. Once.
    bool TakePortEnded() { return std::exchange(portEnded_, false); }
    // Called on the event loop's turn after such an ending was applied. Set it once.
    std::function<void()> onWarnings;
    // What the write under way has done, asked on every frame (never on the receive path)
    // for the words over the progress bar. Set it once; without it the bar has none.
    std::function<DeviceSession::Progress()> progressSource;

private:
    void Changed();
    void FrameDue();
    void ApplyProgress();
    // The bar's words for the write under way, fitted to its width; none outside a write.
    void ApplyProgressWords();

    Widgets widgets_;
    QTimer timer_;
    std::chrono::steady_clock::time_point lastApplied_{};
    std::size_t applied_ = 0;
    bool due_ = false;  // a frame's time has passed; painting waits for the line's gap

    Language language_ = Language::Russian;
    std::string status_;
    // A status comes as a value on the device's path and gets its words when painted.
    std::optional<Status> statusValue_;
    bool statusDirty_ = false;
    std::size_t counter_ = 0;
    bool counterDirty_ = false;
    std::size_t progressMax_ = 100;
    std::size_t progressPosition_ = 0;
    bool progressDirty_ = true;

    std::vector<std::string> warnings_;
    std::optional<std::chrono::milliseconds> adapterDelay_;
    bool portEnded_ = false;

    const DirectoryListing* listing_ = nullptr;  // the store's, which outlives the presenter's use
    bool listingDirty_ = false;
};

}  // namespace brimsel
