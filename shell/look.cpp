/*
 * Builds the shared font, background, placement, window flags and icons; each function stands
 * alone and keeps no state between calls.
 */
#include "look.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace brimsel::look {

QFont WindowFont(bool bold) {
    QFont font;
    // Windows maps "MS Sans Serif" to "Microsoft Sans Serif" where the bitmap face is gone.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

void FillBackground(QWidget& widget, const QColor& colour) {
    // Works on a copy of the widget's own palette, so its other colours stay as they were.
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    // Without this a child widget would not paint its Window colour, and its parent would show
    // through.
    widget.setAutoFillBackground(true);
}

void CentreOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // Uses the window's size at this moment, so it must have its final size first; the available
    // geometry leaves out task bars.
    window.move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(), screen->availableGeometry())
                    .topLeft());
}

Qt::WindowFlags FixedWindowFlags(Qt::WindowType kind) {
    // CustomizeWindowHint turns off the default title bar buttons, so only the hints named here
    // apply.
    return kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
           Qt::MSWindowsFixedSizeDialogHint;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/brimsel-%1.png").arg(size), QSize(size, size));
    return icon;
}

QIcon ToolBarIcon(const char* name) {
    QIcon icon;
    for (const int size : kToolBarPictureSizes)
        icon.addFile(QStringLiteral(":/icons/%1-%2.png").arg(QLatin1String(name)).arg(size), QSize(size, size));
    return icon;
}

}  // namespace brimsel::look
