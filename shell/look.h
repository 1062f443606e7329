#pragma once
// What both windows share of their look. Sizes are pixels and stay pixels whatever the
// screen's resolution: the layout was drawn for an 11-pixel "MS Sans Serif" and the
// controls sit at fixed places. On a scaled screen Qt enlarges the whole window by the
// screen's factor, so these are the window's pixels, not the screen's.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QSize>

class QWidget;

namespace brimsel::look {

inline constexpr QColor kPaleYellow{0xFF, 0xFF, 0xD5};    // main window, table cells
inline constexpr QColor kLavender{0xD5, 0xD5, 0xFF};      // tool bar, status bar
inline constexpr QColor kPink{0xFF, 0xD5, 0xD5};          // headings and fixed column of the file table
inline constexpr QColor kPaleGreen{0xD7, 0xFF, 0xD7};     // settings dialog

// "MS Sans Serif" 11 px where it exists; otherwise the closest sans-serif face at the same
// pixel size, so the texts still fit their fixed places.
QFont WindowFont(bool bold = false);

// Paints the widget's own background in `colour`.
void FillBackground(QWidget& widget, const QColor& colour);

// Puts a top-level window in the middle of the screen it is on.
void CentreOnScreen(QWidget& window);

// Window flags of a fixed-size window whose title bar has a close box only.
Qt::WindowFlags FixedWindowFlags(Qt::WindowType kind);

// The program's icon at every size it is drawn in (shell/resources/draw_program_icon.py),
// so no size is scaled from another. Its resources must be registered (the main window
// does that).
QIcon ProgramIcon();

// A toolbar button's icon area, in the window's pixels.
inline constexpr QSize kToolBarIconSize{16, 16};
// The sizes each toolbar picture is drawn in (shell/resources/draw_icons.py): the icon area
// at 100 %, 150 %, 200 % and 300 % scaling.
inline constexpr int kToolBarPictureSizes[] = {16, 24, 32, 48};

// The toolbar picture `name` at every size it is drawn in, so a scaled screen gets the
// picture drawn for its pixels rather than the 16-pixel one enlarged.
QIcon ToolBarIcon(const char* name);

}  // namespace brimsel::look
