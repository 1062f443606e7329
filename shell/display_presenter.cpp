#include "shell/display_presenter.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <climits>

#include "shell/file_table.h"
#include "shell/progress_text.h"
#include "shell/transfer_bar.h"
#include "window_words/outcome_words.h"

namespace brimsel {

namespace {
// Long enough for every status text without reallocating on the device's path.
constexpr std::size_t kStatusCapacity = 256;
// Kept clear of the text on either side within the bar: its border and a little air.
constexpr int kBarTextMargin = 4;

// The ending leaves the device other than the technician asked, or says so of an operation
// the status line no longer shows once the running one ends.
bool MustBeSeen(const Outcome& outcome, bool othersRunning) {
    switch (outcome.kind) {
        case Outcome::Kind::NotStored:
        case Outcome::Kind::ListingMismatch: return true;
        case Outcome::Kind::Refused: return othersRunning;
        default: return outcome.cut.Cut() || !outcome.notStarted.empty();
    }
}
}  // namespace

DisplayPresenter::DisplayPresenter() {
    status_.reserve(kStatusCapacity);
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &DisplayPresenter::FrameDue);
}

void DisplayPresenter::Attach(const Widgets& widgets) {
    widgets_ = widgets;
    statusDirty_ = counterDirty_ = progressDirty_ = listingDirty_ = true;
    Flush();
}

void DisplayPresenter::FrameDue() {
    // While an operation runs, the widgets are painted right after a command has gone
    // out: the device then needs the command's whole line time before it can ask again.
    // A line that stays quiet for a whole frame gets its painting all the same.
    if (counter_ > 0 && !due_) {
        due_ = true;
        timer_.start(kFrameInterval);
        return;
    }
    Flush();
}

void DisplayPresenter::AfterLineTurn(bool commandSent) {
    if (due_ && commandSent) Flush();
}

void DisplayPresenter::Changed() {
    if (timer_.isActive()) return;
    const auto since = std::chrono::steady_clock::now() - lastApplied_;
    const auto wait = std::max<std::chrono::steady_clock::duration>(kFrameInterval - since, {});
    timer_.start(std::chrono::ceil<std::chrono::milliseconds>(wait));
}

void DisplayPresenter::SetStatusText(std::string_view text) {
    status_.assign(text);
    statusValue_.reset();
    statusDirty_ = true;
    Changed();
}

void DisplayPresenter::ShowStatus(const Status& status) {
    statusValue_ = status;
    statusDirty_ = true;
    Changed();
}

void DisplayPresenter::ShowNotice(const Notice& notice) { SetStatusText(NoticeText(notice, language_)); }

void DisplayPresenter::SetQueueCounter(std::size_t length) {
    counter_ = length;
    counterDirty_ = true;
    if (length == 0) {
        // The operation is over and the port closed: nothing waits for the line, so the
        // final state goes up on the next turn, after the rest of this chunk's news.
        timer_.start(0);
        return;
    }
    Changed();
}

void DisplayPresenter::SetProgressMax(std::size_t value) {
    progressMax_ = value;
    progressPosition_ = std::min(progressPosition_, progressMax_);
    progressDirty_ = true;
    Changed();
}

void DisplayPresenter::SetProgressPosition(std::size_t value) {
    progressPosition_ = std::min(value, progressMax_);
    progressDirty_ = true;
    Changed();
}

void DisplayPresenter::ShowOutcome(const Outcome& outcome) {
    std::string text = OutcomeText(outcome, language_);
    SetStatusText(text);
    // A refusal queues nothing: the counter still shows what the operation before it left.
    if (MustBeSeen(outcome, counter_ > 0)) warnings_.push_back(std::move(text));
    if (outcome.adapterDelay) adapterDelay_ = outcome.adapterDelay;
    if (outcome.kind == Outcome::Kind::PortNotOpened || outcome.kind == Outcome::Kind::LineLost) portEnded_ = true;
}

void DisplayPresenter::ListingChanged(const DirectoryListing& listing) {
    listing_ = &listing;
    listingDirty_ = true;
    Changed();
}

void DisplayPresenter::Flush() {
    timer_.stop();
    due_ = false;
    lastApplied_ = std::chrono::steady_clock::now();
    if (widgets_.status == nullptr) return;
    ++applied_;
    if (statusDirty_) {
        if (statusValue_) status_ = StatusText(*std::exchange(statusValue_, std::nullopt), language_);
        widgets_.status->setText(QString::fromUtf8(status_.data(), qsizetype(status_.size())));
        statusDirty_ = false;
    }
    if (counterDirty_) {
        widgets_.queueCounter->setText(QString::number(qulonglong(counter_)));
        widgets_.queueCounter->adjustSize();
        counterDirty_ = false;
    }
    if (progressDirty_) {
        ApplyProgress();
        progressDirty_ = false;
    }
    // The rate and the time left move on even when the count has not.
    ApplyProgressWords();
    if (listingDirty_) {
        if (listing_ != nullptr) widgets_.files->ShowListing(*listing_);
        listingDirty_ = false;
    }
    if ((!warnings_.empty() || adapterDelay_ || portEnded_) && onWarnings) QTimer::singleShot(0, this, [this] { onWarnings(); });
}

void DisplayPresenter::ApplyProgress() {
    QProgressBar& bar = *widgets_.progress;
    // QProgressBar repaints at once for a step it judges big enough to see, and never
    // for a smaller one; with a long queue every step is smaller, and the bar would stand
    // full until the very end. Held back here, it paints once, in the next paint pass.
    bar.setUpdatesEnabled(false);
    // A range of 0..0 would make Qt draw a busy bar; an empty bar is what it means here.
    const int maximum = int(std::min<std::size_t>(progressMax_, INT_MAX));
    bar.setRange(0, std::max(maximum, 1));
    bar.setValue(int(std::min<std::size_t>(progressPosition_, INT_MAX)));
    bar.setUpdatesEnabled(true);
    bar.update();
}

void DisplayPresenter::ApplyProgressWords() {
    if (!progressSource) return;
    TransferBar& bar = *widgets_.progress;
    const ProgressWords words = ProgressTextOf(progressSource(), language_);
    if (words.Empty()) {
        bar.SetWords({});
        return;
    }
    // A long name gives way in its middle, so the figures always show whole.
    const QFontMetrics metrics(bar.font());
    const QString figures = QString::fromStdString(words.figures);
    const int room = bar.width() - 2 * kBarTextMargin - metrics.horizontalAdvance(figures);
    const QString subject = metrics.elidedText(QString::fromStdString(words.subject), Qt::ElideMiddle, std::max(room, 0));
    bar.SetWords(subject + figures);
}

}  // namespace brimsel
