#pragma once
// Form1, the main window. It owns everything the device work needs for the whole run (the
// serial component, the watchdog, the file grid and the DeviceSession that joins them)
// and turns the operator's clicks into calls on the session. The controls are public, as
// on a form, so the settings dialog and the tests reach them by their names.
#include <cstddef>
#include <string>

#include <QWidget>

#include "link/link_display.h"
#include "platform/comm32.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_watchdog_timer.h"
#include "shell/device_session.h"
#include "shell/display_presenter.h"
#include "shell/string_grid.h"

class QLabel;
class QProgressBar;
class QStatusBar;
class QToolButton;

namespace brimsel {

class TForm2;

namespace form1_text {
inline constexpr const char* kTitle = "ЛУМ-9. Менеджер файлов";
// Follows the chosen device's hint in the title.
inline constexpr const char* kTitleAfterDevice = ". Менеджер файлов.";
// The window's own hint, shown by every part of it that has none.
inline constexpr const char* kWindowHint = "Записать основную программу";
inline constexpr const char* kGridHint = "Удаление-двойной клик";
inline constexpr const char* kSettingsSaved = "Измененные настройки сохранены";
}  // namespace form1_text

class TForm1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 735;
    static constexpr int kClientHeight = 496;

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The settings dialog whose port box names the port; TForm2 attaches itself while it
    // lives. Without one the port name is empty and no port opens.
    void AttachSettingsDialog(TForm2* form2) { Form2 = form2; }
    std::string PortNameSetting() const;

    // A message of the window's own, shown at once.
    void SetStatusText(std::string_view text);
    QString StatusText() const;

    // The device choice with `Sender` as the clicked button (ToolButton12, 13 or 14); any
    // other sender changes nothing.
    void ToolButton12Click(QObject* Sender);

public slots:
    void FormShow();
    void FormResize();
    void ToolButton4Click();
    void ToolButton1Click();
    // The one slot of the three device buttons; tells them apart by sender().
    void ToolButton12Click();
    void ToolButton8Click();
    void ToolButton6Click();
    void ToolButton10Click();
    void StringGrid1DblClick(int row);

protected:
    void showEvent(QShowEvent* event) override;
    // The settings are saved while the window is still there to carry a failure's box.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public:
    QWidget* ToolBar1 = nullptr;
    QWidget* ToolButton11 = nullptr;  // separators: ToolButton11, 2, 3, 5, 9, 7
    QToolButton* ToolButton12 = nullptr;
    QToolButton* ToolButton13 = nullptr;
    QToolButton* ToolButton14 = nullptr;
    QWidget* ToolButton2 = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QWidget* ToolButton3 = nullptr;
    QToolButton* ToolButton4 = nullptr;
    QWidget* ToolButton5 = nullptr;
    QToolButton* ToolButton10 = nullptr;
    QWidget* ToolButton9 = nullptr;
    QToolButton* ToolButton6 = nullptr;
    QWidget* ToolButton7 = nullptr;
    QToolButton* ToolButton8 = nullptr;
    TStringGrid* StringGrid1;
    QLabel* Label3 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label4 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    QtDialogs Dialogs;  // OpenDialog1, OpenDialog2 and the error box
    TComm32 Comm321;
    QtWatchdogTimer Timer1;
    // What the device work shows goes through here to the widgets.
    DisplayPresenter presenter;
    DeviceSession session;
    TForm2* Form2 = nullptr;

private:
    void BuildToolBar();
    void BuildBottomRow();
    // Toolbar and status bar keep to their edges, as docked controls do.
    void PlaceDockedControls();
    void WireSignals();
    // Runs a handler; a failure it lets through reaches the operator in the error box,
    // which is where the application's default handler put it.
    template <class Handler>
    void Guarded(Handler&& handler);
    // A handler of the technician's: guarded, and its outcome shown at once.
    template <class Handler>
    void UserAction(Handler&& handler);

    QLabel* statusPanel_ = nullptr;  // the status bar's one panel
    bool shown_ = false;
};

}  // namespace brimsel
