#include "shell/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <climits>
#include <exception>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dialogs/modal_seam.h"
#include "look.h"
#include "shell/file_drop.h"
#include "shell/settings_dialog.h"
#include "shell/network_trouble_text.h"
#include "shell/slow_adapter_text.h"
#include "shell/transfer_bar.h"
#include "actions/technician_actions.h"
#include "store/listed_files.h"
#include "window_words/cut_write_words.h"
#include "window_words/device_words.h"
#include "window_words/filled_text.h"
#include "window_words/listing_words.h"
#include "window_words/main_window_words.h"
#include "window_words/outcome_words.h"
#include "window_words/warning_caption.h"

// Resources of a static library are registered by hand, outside any namespace.
static void RegisterIcons() { Q_INIT_RESOURCE(brimsel_icons); }

namespace brimsel {
namespace {

constexpr int kToolBarHeight = 28;
constexpr int kStatusBarHeight = 19;
constexpr int kButtonWidth = 23;
constexpr int kButtonHeight = 22;
constexpr int kButtonTop = 2;

// The bottom row, in the window's pixels: the queue's caption, the progress bar and the
// queue counter side by side above the status bar. The labels take their own size.
namespace bottom_row {
constexpr int kTop = 464;
constexpr int kCaptionLeft = 8;
constexpr int kProgressLeft = 120;
constexpr int kProgressWidth = 577;
constexpr int kProgressHeight = 16;
constexpr int kCounterLeft = 704;
}  // namespace bottom_row

QString FromUtf8(const char* text) { return QString::fromUtf8(text); }

// A toolbar button reached with Tab is pressed by Enter as well as by Space.
class EnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button == nullptr || (key != Qt::Key_Return && key != Qt::Key_Enter)) return false;
        button->click();
        return true;
    }
};

// The device buttons are pressed only by ChooseDevice; a click must not check one first,
// or the handler would find the device already chosen. Releasing stays: it is how the
// exclusive group lets go of the button pressed before.
class DeviceButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void nextCheckState() override {
        if (isChecked()) setChecked(false);
    }
};

// Each column's share of the table's width in percent, in the listing's column order; the
// four leave 1 % over.
constexpr int kColumnShares[kListingColumns] = {4, 50, 38, 7};

}  // namespace

static_assert(std::string_view(main_window_words::kDeleteQuestion.In(Language::Russian))
                  .starts_with(main_window_text::kDeleteQuestion),
              "the delete question's opening is the question's own");

std::string CloseQuestion(const RunningWrite& write, Language language) {
    return RunningWriteText(write, language) + "\n\r" + main_window_words::kCloseQuestion.In(language);
}

std::string SettingsQuestion(const RunningWrite& write, Language language) {
    return RunningWriteText(write, language) + "\n\r" + main_window_words::kSettingsQuestion.In(language);
}

std::string DeviceQuestion(const RunningWrite& write, DeviceProfile device, Language language) {
    return RunningWriteText(write, language) + "\n\r" +
           Filled(main_window_words::kDeviceQuestion.In(language), WordsOf(device).name.In(language));
}

std::string StopQuestion(const RunningWrite& write, Language language) {
    if (!write.UnderWay()) return main_window_words::kStopQuestion.In(language);
    return RunningWriteText(write, language) + "\n\r" + main_window_words::kStopQuestion.In(language);
}

std::string DeleteQuestion(const std::string& number, const std::string& name, Language language) {
    return Filled(main_window_words::kDeleteQuestion.In(language), number, name);
}

std::string ErrorText(const std::exception& error, Language language) {
    if (const auto* port = dynamic_cast<const PortError*>(&error)) return PortFailureText(port->Failure(), language);
    return error.what();
}

MainWindow::MainWindow(Settings settings, SettingsSaver save, QWidget* parent)
    : QWidget(parent, look::FixedWindowFlags(Qt::Window)),
      language_(settings.language),
      fileTable_(new FileTable(this)),
      dialogs_(this),
      wiring_(presenter_, presenter_,
              [this](const std::exception& error) { dialogs_.ShowError(ErrorText(error, language_)); },
              [this] { return PortNameSetting(); }) {
    RegisterIcons();
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(FromUtf8(main_window_words::kTitle.In(language_)));
    setWindowIcon(look::ProgramIcon());
    setFixedSize(kClientWidth, kClientHeight);
    setFont(look::WindowFont());
    look::FillBackground(*this, look::kPaleYellow);
    setToolTip(FromUtf8(main_window_words::kWindowHint.In(language_)));

    BuildToolBar();
    fileTable_->SetLanguage(language_);
    fileTable_->setToolTip(FromUtf8(main_window_words::kTableHint.In(language_)));
    BuildBottomRow();

    presenter_.SetLanguage(language_);
    presenter_.Attach({statusLine_, queueCounter_, progressBar_, fileTable_});
    WireSignals();
    // The window's size was just set, which lays it out, as it will again when shown.
    PlaceDockedControls();
    LayOutFileTable();

    // The loaded settings: the port every opening uses from now on, and the device.
    port_ = std::move(settings.port);
    addFileFolder_ = std::move(settings.addFileFolder);
    imageFolder_ = std::move(settings.imageFolder);
    saveSettings_ = std::move(save);
    if (settings.device) ChooseDevice(*settings.device);
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildToolBar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("toolBar"));
    look::FillBackground(*bar, look::kLavender);
    bar->setToolTip(FromUtf8(main_window_words::kWindowHint.In(language_)));
    toolBar_ = bar;

    struct Slot {
        QString name;
        int width;                     // separators only; buttons are kButtonWidth
        const char* icon;              // the picture's name; null for a separator
        const char* hint;              // null: the window's hint
        bool device;
    };
    std::vector<Slot> toolbar = {{QStringLiteral("gapBeforeDevices"), 8, nullptr, nullptr, false}};
    for (const DeviceRow& device : kDevices) {
        const QString name = QString::fromUtf8(device.word.data(), qsizetype(device.word.size())) + QStringLiteral("Button");
        const DeviceWords& words = WordsOf(device.profile);
        toolbar.push_back({name, 0, words.icon, words.hint.In(language_), true});
    }
    using namespace main_window_words;
    toolbar.insert(toolbar.end(), {
        {"gapAfterDevices", 51, nullptr, nullptr, false},
        {"settingsButton", 0, "settings", kSettingsHint.In(language_), false},
        {"gapAfterSettings", 50, nullptr, nullptr, false},
        {"refreshButton", 0, "refresh", kRefreshHint.In(language_), false},
        {"gapAfterRefresh", 57, nullptr, nullptr, false},
        {"writeImageButton", 0, "write_program", nullptr, false},
        {"gapAfterWriteImage", 8, nullptr, nullptr, false},
        {"eraseAllButton", 0, "clear", kEraseAllHint.In(language_), false},
        {"gapAfterEraseAll", 9, nullptr, nullptr, false},
        {"addFileButton", 0, "add_file", kAddFileHint.In(language_), false},
    });

    // The device buttons join the group in the rows' order, so a button's id is its row.
    deviceGroup_ = new QButtonGroup(this);
    deviceGroup_->setExclusive(true);
    int left = 0;
    for (const Slot& slot : toolbar) {
        QWidget* control = nullptr;
        if (slot.icon == nullptr) {
            auto* separator = new QFrame(bar);
            separator->setFrameShape(QFrame::VLine);
            separator->setFrameShadow(QFrame::Sunken);
            separator->setGeometry(left, kButtonTop, slot.width, kButtonHeight);
            control = separator;
        } else {
            QToolButton* button = slot.device ? new DeviceButton(bar) : new QToolButton(bar);
            button->setIcon(look::ToolBarIcon(slot.icon));
            button->setIconSize(look::kToolBarIconSize);
            button->setAutoRaise(true);
            button->setFocusPolicy(Qt::NoFocus);
            button->setCheckable(slot.device);
            button->setGeometry(left, kButtonTop, kButtonWidth, kButtonHeight);
            if (slot.device) deviceGroup_->addButton(button, int(deviceGroup_->buttons().size()));
            control = button;
        }
        control->setObjectName(slot.name);
        control->setToolTip(FromUtf8(slot.hint ? slot.hint : kWindowHint.In(language_)));
        left += control->width();
    }

    const auto button = [bar](const char* name) { return bar->findChild<QToolButton*>(QString::fromLatin1(name)); };
    settingsButton_ = button("settingsButton");
    refreshButton_ = button("refreshButton");
    writeImageButton_ = button("writeImageButton");
    eraseAllButton_ = button("eraseAllButton");
    addFileButton_ = button("addFileButton");
}

void MainWindow::BuildBottomRow() {
    const QString windowHint = FromUtf8(main_window_words::kWindowHint.In(language_));

    queueCaption_ = new QLabel(FromUtf8(main_window_words::kQueueCaption.In(language_)), this);
    queueCaption_->setObjectName(QStringLiteral("queueCaption"));
    queueCaption_->setFont(look::WindowFont(true));
    queueCaption_->setToolTip(windowHint);
    queueCaption_->move(bottom_row::kCaptionLeft, bottom_row::kTop);
    queueCaption_->adjustSize();

    progressBar_ = new TransferBar(this);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setGeometry(bottom_row::kProgressLeft, bottom_row::kTop, bottom_row::kProgressWidth,
                             bottom_row::kProgressHeight);
    progressBar_->setTextVisible(false);
    progressBar_->setAlignment(Qt::AlignCenter);
    // One smooth bar on every style, never a row of blocks.
    progressBar_->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #808080; background: white; }"
                                               " QProgressBar::chunk { background-color: palette(highlight); }"));
    progressBar_->setToolTip(windowHint);

    queueCounter_ = new QLabel(QStringLiteral("0"), this);
    queueCounter_->setObjectName(QStringLiteral("queueCounter"));
    queueCounter_->setFont(look::WindowFont(true));
    queueCounter_->setToolTip(windowHint);
    queueCounter_->move(bottom_row::kCounterLeft, bottom_row::kTop);
    queueCounter_->adjustSize();

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("statusBar"));
    statusBar_->setSizeGripEnabled(false);
    statusBar_->setStyleSheet(QStringLiteral("QStatusBar { background-color: %1; } QStatusBar::item { border: none; }")
                                  .arg(look::kLavender.name()));
    statusBar_->setToolTip(windowHint);
    statusLine_ = new QLabel(statusBar_);
    statusLine_->setObjectName(QStringLiteral("statusLine"));
    statusLine_->setToolTip(windowHint);
    statusLine_->setMinimumWidth(0);
    // The panel spans the bar whatever it says, so a new text never sets off a relayout
    // (and a second painting) of the status bar.
    statusLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar_->addWidget(statusLine_, 1);
}

void MainWindow::WireSignals() {
    connect(deviceGroup_, &QButtonGroup::idClicked, this, [this](int id) { PressDevice(kDevices[id].profile); });
    connect(settingsButton_, &QToolButton::clicked, this, &MainWindow::OpenSettings);
    connect(refreshButton_, &QToolButton::clicked, this, &MainWindow::Refresh);
    connect(writeImageButton_, &QToolButton::clicked, this, &MainWindow::WriteImage);
    connect(eraseAllButton_, &QToolButton::clicked, this, &MainWindow::EraseAll);
    connect(addFileButton_, &QToolButton::clicked, this, &MainWindow::AddFile);
    connect(fileTable_, &FileTable::RowDoubleClicked, this, &MainWindow::DeleteFile);
    // The wiring hands chunks, a lost line and the watchdog's expiry to the link, and what a
    // handler lets through to the error box; a due painting waits for a command gone out.
    wiring_.afterEvent = [this](bool commandSent) { presenter_.AfterLineTurn(commandSent); };
    presenter_.onWarnings = [this] { ShowWarnings(); };
    presenter_.progressSource = [this] { return session_.TransferProgress(); };
    new FileDrop(*this, [this](const std::vector<DroppedItem>& items) { AddDroppedFiles(items); });
    WireKeys();
}

void MainWindow::WireKeys() {
    // The window's own shortcuts; none acts while a modal dialog is up, whatever window
    // the system counts as active.
    const auto key = [this](const QKeySequence& sequence, void (MainWindow::*handler)()) {
        connect(new QShortcut(sequence, this), &QShortcut::activated, this, [this, handler] {
            if (QApplication::activeModalWidget() == nullptr) (this->*handler)();
        });
    };
    key(QKeySequence(Qt::Key_F5), &MainWindow::Refresh);
    key(QKeySequence(Qt::Key_Delete), &MainWindow::DeleteCurrentFile);
    key(QKeySequence(Qt::Key_Insert), &MainWindow::AddFile);
    key(QKeySequence(Qt::CTRL | Qt::Key_O), &MainWindow::AddFile);
    key(QKeySequence(Qt::Key_Escape), &MainWindow::StopOperation);

    // Tab reaches the toolbar's buttons; a click leaves the focus where it was, so a mouse
    // user sees no focus frame on a button.
    auto* enter = new EnterPresses(this);
    for (QToolButton* button : toolBar_->findChildren<QToolButton*>()) {
        button->setFocusPolicy(Qt::TabFocus);
        button->installEventFilter(enter);
    }
    // Tab goes along the toolbar as it reads, then to the table, and out of it again: the
    // arrows move within the grid.
    fileTable_->setTabKeyNavigation(false);
    QWidget* previous = nullptr;
    for (QAbstractButton* device : deviceGroup_->buttons()) {
        if (previous != nullptr) setTabOrder(previous, device);
        previous = device;
    }
    for (QWidget* next : std::initializer_list<QWidget*>{settingsButton_, refreshButton_, writeImageButton_,
                                                         eraseAllButton_, addFileButton_, fileTable_}) {
        if (previous != nullptr) setTabOrder(previous, next);
        previous = next;
    }
}

template <class Handler>
void MainWindow::Guarded(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        dialogs_.ShowError(ErrorText(error, language_));
    }
}

template <class Handler>
void MainWindow::UserAction(Handler&& handler) {
    Guarded(std::forward<Handler>(handler));
    // The technician waits for the answer to a click; the device does not.
    presenter_.Flush();
    ReportDeniedPort();
}

std::string PortAccessDeniedText(const std::string& port, const std::string& group, Language language) {
    using namespace main_window_words;
    const std::string text = Filled(kNoAccessToPort.In(language), port);
    if (group.empty()) return text + kNoRights.In(language);
    return text + Filled(kNotInGroup.In(language), group) + "\n\n" + kJoinGroup.In(language) + "\n\nsudo usermod -aG " +
           group + " $USER";
}

void MainWindow::ShowWarnings() {
    for (const std::string& text : presenter_.TakeWarnings())
        if (!closing_) dialogs_.ShowWarning(kWarningCaption.In(language_), text);
    if (presenter_.TakePortEnded()) {
        const auto trouble = wiring_.TakeNetworkTrouble();
        if (trouble && !closing_) dialogs_.ShowError(NetworkTroubleText(*trouble, language_));
    }
    if (const auto delay = presenter_.TakeAdapterDelay(); delay && !adapterTold_ && !closing_) {
        adapterTold_ = true;
        dialogs_.ShowWarning(kWarningCaption.In(language_),
                             SlowAdapterText(*delay, CauseOfSlowLine(port_, wiring_.NetworkPort().RoundTrip()), language_));
    }
}

void MainWindow::ReportDeniedPort() {
    // The status line already says the port did not open.
    if (const auto denied = wiring_.TakeOpenDenied())
        dialogs_.ShowError(PortAccessDeniedText(denied->port, denied->group, language_));
}

Settings MainWindow::settings() const { return {port_, ChosenDevice(), addFileFolder_, imageFolder_, language_}; }

bool MainWindow::SaveSettings(const Settings& settings) {
    if (!saveSettings_) return true;
    try {
        saveSettings_(settings);
        return true;
    } catch (const std::exception& error) {
        dialogs_.ShowError(error.what());
        return false;
    }
}

void MainWindow::SetStatusText(std::string_view text) {
    presenter_.SetStatusText(text);
    presenter_.Flush();
}

QString MainWindow::StatusText() const { return statusLine_->text(); }

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    look::CentreOnScreen(*this);
    // The main window is shown once per run; its showing starts the first listing.
    if (!shown_) {
        shown_ = true;
        StartFirstListing();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Asked once; a line already being closed has had its question.
    if (!closing_ && !wiring_.Stopping()) {
        const RunningWrite write = wiring_.WriteUnderWay();
        if (write.UnderWay() && !dialogs_.AskWarningYesNo(kWarningCaption.In(language_), CloseQuestion(write, language_))) {
            event->ignore();
            return;
        }
    }
    closing_ = true;
    if (!lineClosed_) {
        StopLine([this] {
            lineClosed_ = true;
            // The wiring waited for the command on the line: the window closes from the
            // event loop, not from inside the handler that heard the answer.
            if (waitingForLine_) QTimer::singleShot(0, this, &MainWindow::close);
        });
        if (!lineClosed_) {
            waitingForLine_ = true;
            event->ignore();
            return;
        }
    }
    lineClosed_ = waitingForLine_ = false;
    // What the window last shows is how the operation ended.
    presenter_.Flush();
    SaveSettings(settings());
    QWidget::closeEvent(event);
}

void MainWindow::CloseWithoutAsking() {
    closing_ = true;
    close();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceDockedControls();
    LayOutFileTable();
}

void MainWindow::PlaceDockedControls() {
    toolBar_->setGeometry(0, 0, width(), kToolBarHeight);
    statusBar_->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
    if (progressBar_ != nullptr) progressBar_->SetShownHeight(statusBar_->y() - progressBar_->y());
}

void MainWindow::StartFirstListing() {
    LayOutFileTable();
    // The window must come up whatever the port does; ActivateComm reports its own outcome.
    try {
        session_.store.QueueListing();
    } catch (...) {
    }
    presenter_.Flush();
    ReportDeniedPort();
}

void MainWindow::LayOutFileTable() {
    // Between the toolbar and the progress bar, one pixel clear of each.
    const int top = toolBar_->y() + toolBar_->height() + 1;
    const int bottom = progressBar_->y() - 1;
    fileTable_->setGeometry(0, top, width(), bottom - top);
    for (int column = 0; column < kListingColumns; ++column)
        fileTable_->setColumnWidth(column, fileTable_->width() * kColumnShares[column] / 100);
}

void MainWindow::Refresh() {
    UserAction([this] { session_.store.QueueListing(); });
}

void MainWindow::OpenSettings() {
    // The probe takes the port from under a running write, which would then end by the
    // watchdog with the device holding an incomplete file or program: the technician
    // decides first, and a write stopped is stopped as an interruption is, naming what it
    // cut, before the dialog opens.
    if (!WriteStoppedFirst([this](const RunningWrite& write) { return SettingsQuestion(write, language_); })) return;
    // The probe opens ports of its own, the one this window was using among them. Only the
    // port is closed: a running operation keeps its queue and its watchdog, which ends it
    // if the device is not heard from again.
    wiring_.ReleasePort();

    SettingsDialog dialog(settings(), probe_, this);
    // A failed save keeps the dialog open: closed with OK, it would report the settings saved.
    dialog.onConfirm = [this](const Settings& chosen) { return SaveSettings(chosen); };
    const int result = RunModal(dialog);
    // The port is what the port box reads as the dialog goes, OK or not, as it always was;
    // OK has stored it already, the close box leaves that to the next save.
    port_ = dialog.settings().port;
    if (result == QDialog::Accepted) SetStatusText(main_window_words::kSettingsSaved.In(language_));
}

bool MainWindow::WriteStoppedFirst(const std::function<std::string(const RunningWrite&)>& question) {
    const RunningWrite write = wiring_.WriteUnderWay();
    if (!write.UnderWay()) return true;
    if (!dialogs_.AskWarningYesNo(kWarningCaption.In(language_), question(write))) return false;
    // The write may have ended on its own while the question was open.
    wiring_.StopNow();
    presenter_.Flush();
    ShowWarnings();
    return true;
}

void MainWindow::PressDevice(DeviceProfile profile) {
    // Another rate on the line cuts the write under way as surely as the probe does. A No
    // leaves the button pressed before as it was: a click never presses one by itself.
    if (!WriteStoppedFirst([this, profile](const RunningWrite& write) { return DeviceQuestion(write, profile, language_); }))
        return;
    ChooseDevice(profile);
}

void MainWindow::ChooseDevice(DeviceProfile profile) {
    QAbstractButton* const button = deviceGroup_->button(int(profile));
    if (button == nullptr) return;

    if (ChosenDevice() != profile) {
        // The group releases the button pressed before.
        button->setChecked(true);
        for (QAbstractButton* other : deviceGroup_->buttons()) other->setEnabled(other != button);
        // Each device button keeps a stop of its own in Tab's way: Qt leaves an exclusive
        // group one stop, its pressed button, which is the disabled one here.
        for (QAbstractButton* other : deviceGroup_->buttons()) other->setFocusPolicy(Qt::TabFocus);
    }
    setWindowTitle(FromUtf8(WordsOf(profile).name.In(language_)) + FromUtf8(main_window_words::kTitleAfterDevice.In(language_)));
    wiring_.SetDevice(profile);
}

std::optional<DeviceProfile> MainWindow::ChosenDevice() const {
    const int id = deviceGroup_->checkedId();
    if (id < 0) return std::nullopt;
    return kDevices[id].profile;
}

void MainWindow::AddFile() {
    UserAction([this] { brimsel::AddFile(dialogs_, session_.store, &addFileFolder_, language_); });
}

void MainWindow::EraseAll() {
    UserAction([this] { brimsel::EraseAll(dialogs_, session_.store, language_); });
}

void MainWindow::WriteImage() {
    UserAction([this] { brimsel::WriteImage(dialogs_, session_.firmware, &imageFolder_, language_); });
}

void MainWindow::AddDroppedFiles(const std::vector<DroppedItem>& items) {
    UserAction([this, &items] { AddDropped(dialogs_, session_.store, session_.firmware, items, language_); });
}

void MainWindow::DeleteFile(int row) {
    // The file the technician pointed at is the one the table shows in that row, which the
    // store finds by its identity wherever the device now holds it.
    if (row < 0) return;
    const DirectoryEntry* file = ListedFile(fileTable_->Shown(), std::size_t(row));
    if (file == nullptr) return;
    const DirectoryEntry seen = *file;
    UserAction([this, &seen] { session_.store.DeleteFile(seen); });
}

void MainWindow::DeleteCurrentFile() {
    const int row = fileTable_->currentIndex().row();
    if (row < 0) return;
    // The table shows what the store lists once the presenter has applied it.
    presenter_.Flush();
    const DirectoryEntry* file = ListedFile(fileTable_->Shown(), std::size_t(row));
    if (file == nullptr) return;
    const DirectoryEntry seen = *file;
    const QAbstractItemModel& shown = *fileTable_->model();
    const std::string question = DeleteQuestion(shown.index(row, kNumberColumn).data().toString().toStdString(),
                                                ShownName(seen.name), language_);
    if (!dialogs_.AskWarningYesNo(kWarningCaption.In(language_), question)) return;
    // A listing that came in while the question was open may have moved the file or put
    // another in its row: the file asked about is the one deleted, or said to be gone.
    UserAction([this, &seen] { session_.store.DeleteFile(seen); });
}

void MainWindow::StopLine(std::function<void()> done) { wiring_.Close(std::move(done)); }

void MainWindow::StopOperation() {
    // A stop already under way (its answer awaited) has had its question.
    if (session_.link.Queue().empty() || wiring_.Stopping()) return;
    if (!dialogs_.AskWarningYesNo(kWarningCaption.In(language_), StopQuestion(wiring_.WriteUnderWay(), language_))) return;
    // The operation may have ended on its own while the question was open.
    if (session_.link.Queue().empty() || wiring_.Stopping()) return;
    // The outcome names what was cut; its box comes from the presenter, as any ending's.
    StopLine([this] { presenter_.Flush(); });
    presenter_.Flush();
}

}  // namespace brimsel
