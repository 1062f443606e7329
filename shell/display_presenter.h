#pragma once
// Stands between the device work and the widgets. The link and the features change the
// status line, the queue counter, the progress bar and the file rows on every exchange,
// thousands of times in one write; laying out and painting each change would hold up
// the answer to the device's next ready frame. The presenter only records the changes
// and applies the latest state to the widgets at most kFrameInterval apart, and on the
// next event-loop turn once an operation has ended, so what the technician finally
// sees is exact and a slow line still shows every text in its turn.
#include <QObject>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "link/link_display.h"
#include "store/file_grid.h"

class QLabel;
class QProgressBar;

namespace brimsel {

class FileTable;

class DisplayPresenter : public QObject, public ILinkDisplay, public IFileGrid {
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

    // IFileGrid: the rows as the device work last wrote them, applied or not.
    int RowCount() const override { return static_cast<int>(rows_.size()) + 1; }
    void SetRowCount(int rows) override;
    void SetCell(int column, int row, const std::string& text) override;
    std::string Cell(int column, int row) const override;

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
    using Row = std::array<std::string, 4>;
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

    std::vector<Row> rows_ = std::vector<Row>(1);  // grid rows 1.., the heading is the window's
    std::vector<bool> rowDirty_ = std::vector<bool>(1);
    bool rowCountDirty_ = false;
};

}  // namespace brimsel
