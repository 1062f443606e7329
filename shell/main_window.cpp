#include "shell/main_window.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QCloseEvent>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>
#include <climits>
#include <exception>
#include <utility>

#include "platform/modal_seam.h"
#include "shell/look.h"
#include "shell/settings_dialog.h"

// Resources of a static library are registered by hand, outside any namespace.
static void RegisterIcons() { Q_INIT_RESOURCE(brimsel_icons); }

namespace brimsel {
namespace {

constexpr int kToolBarHeight = 28;
constexpr int kStatusBarHeight = 19;
constexpr int kButtonWidth = 23;
constexpr int kButtonHeight = 22;
constexpr int kButtonTop = 2;

QString FromUtf8(const char* text) { return QString::fromUtf8(text); }

// The device buttons stay pressed only by ToolButton12Click; a click must not toggle them
// first, or the handler would find its sender already pressed.
class TDeviceButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void nextCheckState() override {}
};

struct DeviceProfile {
    QToolButton* TForm1::*button;
    std::int32_t baudRate;
};

// dpConsole, dpOrbis19200, dpOrbis9600.
constexpr DeviceProfile kProfiles[] = {
    {&TForm1::ToolButton12, 1000000},
    {&TForm1::ToolButton13, 19200},
    {&TForm1::ToolButton14, 9600},
};

struct GridColumn {
    const char* heading;
    int share;  // percent of the grid's width; the four leave 1 % over
};

constexpr GridColumn kColumns[TStringGrid::kColumns] = {
    {"№№", 4}, {"Название файла", 50}, {"Тип файла", 38}, {"Размер", 7}};

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, look::FixedWindowFlags(Qt::Window)),
      StringGrid1(new TStringGrid(this)),
      Dialogs(this),
      session(Comm321, Timer1, presenter, presenter, Dialogs, [this] { return PortNameSetting(); }) {
    RegisterIcons();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(FromUtf8(form1_text::kTitle));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(look::WindowFont());
    look::FillBackground(*this, look::kPaleYellow);
    setToolTip(FromUtf8(form1_text::kWindowHint));

    BuildToolBar();
    StringGrid1->setToolTip(FromUtf8(form1_text::kGridHint));
    BuildBottomRow();

    Timer1.SetInterval(kWatchdogIntervalMs);
    Timer1.SetEnabled(false);

    presenter.Attach({statusPanel_, Label4, ProgressBar1, StringGrid1});
    WireSignals();
    // The window's size was just set, which lays it out, as it will again when shown.
    PlaceDockedControls();
    FormResize();
}

TForm1::~TForm1() {
    // A chunk or an expiry that arrives while the members go away has nobody to serve it.
    Comm321.OnReceiveData = nullptr;
    Comm321.OnLineLost = nullptr;
    Timer1.OnTimer = nullptr;
}

void TForm1::BuildToolBar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    look::FillBackground(*bar, look::kLavender);
    bar->setToolTip(FromUtf8(form1_text::kWindowHint));
    ToolBar1 = bar;

    struct Slot {
        const char* name;
        int width;                     // separators only; buttons are kButtonWidth
        const char* icon;              // null for a separator
        const char* hint;              // null: the window's hint
        bool device;
    };
    const Slot toolbar[] = {
        {"ToolButton11", 8, nullptr, nullptr, false},
        {"ToolButton12", 0, ":/icons/console.png", "Пульт ЛУМ-9", true},
        {"ToolButton13", 0, ":/icons/timer.png", "Орбис-5 (19200)", true},
        {"ToolButton14", 0, ":/icons/timer.png", "Орбис-5 (9600)", true},
        {"ToolButton2", 51, nullptr, nullptr, false},
        {"ToolButton1", 0, ":/icons/settings.png", "Настройки", false},
        {"ToolButton3", 50, nullptr, nullptr, false},
        {"ToolButton4", 0, ":/icons/refresh.png", "Обновить информацию", false},
        {"ToolButton5", 57, nullptr, nullptr, false},
        {"ToolButton10", 0, ":/icons/write_program.png", nullptr, false},
        {"ToolButton9", 8, nullptr, nullptr, false},
        {"ToolButton6", 0, ":/icons/clear.png", "Очистить пульт", false},
        {"ToolButton7", 9, nullptr, nullptr, false},
        {"ToolButton8", 0, ":/icons/add_file.png", "Добавить файл", false},
    };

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
            QToolButton* button = slot.device ? new TDeviceButton(bar) : new QToolButton(bar);
            button->setIcon(QIcon(QString::fromLatin1(slot.icon)));
            button->setIconSize(QSize(16, 16));
            button->setAutoRaise(true);
            button->setFocusPolicy(Qt::NoFocus);
            button->setCheckable(slot.device);
            button->setGeometry(left, kButtonTop, kButtonWidth, kButtonHeight);
            control = button;
        }
        control->setObjectName(QString::fromLatin1(slot.name));
        control->setToolTip(FromUtf8(slot.hint ? slot.hint : form1_text::kWindowHint));
        left += control->width();
    }

    const auto find = [bar](const char* name) { return bar->findChild<QWidget*>(QString::fromLatin1(name)); };
    const auto button = [bar](const char* name) { return bar->findChild<QToolButton*>(QString::fromLatin1(name)); };
    ToolButton11 = find("ToolButton11");
    ToolButton12 = button("ToolButton12");
    ToolButton13 = button("ToolButton13");
    ToolButton14 = button("ToolButton14");
    ToolButton2 = find("ToolButton2");
    ToolButton1 = button("ToolButton1");
    ToolButton3 = find("ToolButton3");
    ToolButton4 = button("ToolButton4");
    ToolButton5 = find("ToolButton5");
    ToolButton10 = button("ToolButton10");
    ToolButton9 = find("ToolButton9");
    ToolButton6 = button("ToolButton6");
    ToolButton7 = find("ToolButton7");
    ToolButton8 = button("ToolButton8");
}

void TForm1::BuildBottomRow() {
    const QString windowHint = FromUtf8(form1_text::kWindowHint);

    Label3 = new QLabel(QStringLiteral("Очередь команд:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(look::WindowFont(true));
    Label3->setToolTip(windowHint);
    Label3->move(8, 464);
    Label3->adjustSize();

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(120, 464, 577, 16);
    ProgressBar1->setTextVisible(false);
    // One smooth bar on every style, never a row of blocks.
    ProgressBar1->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #808080; background: white; }"
                                               " QProgressBar::chunk { background-color: palette(highlight); }"));
    ProgressBar1->setToolTip(windowHint);

    Label4 = new QLabel(QStringLiteral("0"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setFont(look::WindowFont(true));
    Label4->setToolTip(windowHint);
    Label4->move(704, 464);
    Label4->adjustSize();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setStyleSheet(QStringLiteral("QStatusBar { background-color: %1; } QStatusBar::item { border: none; }")
                                  .arg(look::kLavender.name()));
    StatusBar1->setToolTip(windowHint);
    statusPanel_ = new QLabel(StatusBar1);
    statusPanel_->setObjectName(QStringLiteral("StatusPanel"));
    statusPanel_->setToolTip(windowHint);
    statusPanel_->setMinimumWidth(0);
    // The panel spans the bar whatever it says, so a new text never sets off a relayout
    // (and a second painting) of the status bar.
    statusPanel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusBar1->addWidget(statusPanel_, 1);
}

void TForm1::WireSignals() {
    for (const DeviceProfile& profile : kProfiles) {
        connect(this->*profile.button, &QToolButton::clicked, this, qOverload<>(&TForm1::ToolButton12Click));
    }
    connect(ToolButton1, &QToolButton::clicked, this, &TForm1::ToolButton1Click);
    connect(ToolButton4, &QToolButton::clicked, this, &TForm1::ToolButton4Click);
    connect(ToolButton10, &QToolButton::clicked, this, &TForm1::ToolButton10Click);
    connect(ToolButton6, &QToolButton::clicked, this, &TForm1::ToolButton6Click);
    connect(ToolButton8, &QToolButton::clicked, this, &TForm1::ToolButton8Click);
    connect(StringGrid1, &TStringGrid::DblClick, this, &TForm1::StringGrid1DblClick);
    Comm321.OnReceiveData = [this](const std::uint8_t* buffer, std::uint16_t length) {
        const std::uint64_t sent = session.link.SendCount();
        Guarded([&] { session.link.Comm321ReceiveData(buffer, length); });
        presenter.AfterLineTurn(session.link.SendCount() != sent);
    };
    Timer1.OnTimer = [this] { Guarded([&] { session.link.Timer1Timer(); }); };
    Comm321.OnLineLost = [this] { Guarded([&] { session.link.OnLineLost(); }); };
}

template <class Handler>
void TForm1::Guarded(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        Dialogs.ShowError(error.what());
    }
}

template <class Handler>
void TForm1::UserAction(Handler&& handler) {
    Guarded(std::forward<Handler>(handler));
    // The technician waits for the answer to a click; the device does not.
    presenter.Flush();
}

std::string TForm1::PortNameSetting() const { return Form2 ? Form2->PortName().toStdString() : std::string(); }

void TForm1::SetStatusText(std::string_view text) {
    presenter.SetStatusText(text);
    presenter.Flush();
}

QString TForm1::StatusText() const { return statusPanel_->text(); }

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    look::CentreOnScreen(*this);
    // The main window is shown once per run; its showing starts the first listing.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (Form2) Form2->SaveSettings();
    QWidget::closeEvent(event);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceDockedControls();
    FormResize();
}

void TForm1::PlaceDockedControls() {
    ToolBar1->setGeometry(0, 0, width(), kToolBarHeight);
    StatusBar1->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
}

void TForm1::FormShow() {
    FormResize();
    // The window must come up whatever the port does; ActivateComm reports its own outcome.
    try {
        if (session.link.ActivateComm()) session.store.RequestDirectory();
    } catch (...) {
    }
    presenter.Flush();
}

void TForm1::FormResize() {
    // Between the toolbar and the progress bar, one pixel clear of each.
    const int top = ToolBar1->y() + ToolBar1->height() + 1;
    const int bottom = ProgressBar1->y() - 1;
    StringGrid1->setGeometry(0, top, width(), bottom - top);
    for (int column = 0; column < TStringGrid::kColumns; ++column) {
        StringGrid1->setColumnWidth(column, StringGrid1->width() * kColumns[column].share / 100);
        StringGrid1->SetCellText(column, 0, FromUtf8(kColumns[column].heading));
    }
}

void TForm1::ToolButton4Click() {
    UserAction([this] {
        if (session.link.ActivateComm()) session.store.RequestDirectory();
    });
}

void TForm1::ToolButton1Click() {
    if (!Form2) return;
    if (RunModal(*Form2) == QDialog::Accepted) SetStatusText(form1_text::kSettingsSaved);
}

void TForm1::ToolButton12Click() { ToolButton12Click(sender()); }

void TForm1::ToolButton12Click(QObject* Sender) {
    const auto chosen = std::find_if(std::begin(kProfiles), std::end(kProfiles),
                                     [&](const DeviceProfile& profile) { return this->*profile.button == Sender; });
    if (chosen == std::end(kProfiles)) return;
    QToolButton* const button = this->*chosen->button;

    if (!button->isChecked()) {
        button->setChecked(true);
        button->setEnabled(false);
        for (const DeviceProfile& other : kProfiles) {
            if (&other == chosen) continue;
            (this->*other.button)->setChecked(false);
            (this->*other.button)->setEnabled(true);
        }
        Comm321.SetBaudRate(chosen->baudRate);
    }
    setWindowTitle(button->toolTip() + FromUtf8(form1_text::kTitleAfterDevice));

    // A running operation goes on at the new rate. Only the port is cycled: the status
    // line, DTR, the receive buffer and the watchdog stay as they are.
    if (Comm321.PortOpen()) {
        Comm321.ClosePort();
        Guarded([this] { Comm321.OpenPort(); });
    }
}

void TForm1::ToolButton8Click() {
    UserAction([this] { session.store.ToolButton8Click(); });
}

void TForm1::ToolButton6Click() {
    UserAction([this] { session.store.ToolButton6Click(); });
}

void TForm1::ToolButton10Click() {
    UserAction([this] { session.firmware.ToolButton10Click(); });
}

void TForm1::StringGrid1DblClick(int row) {
    UserAction([this, row] { session.store.DeleteFile(row); });
}

}  // namespace brimsel
