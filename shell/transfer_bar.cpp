/*
 * Draws a progress bar with its words centred over it in two colours. The style paints the bar
 * without text, then the same words are drawn once clipped to the done part and once to the rest,
 * so a letter across the edge changes colour midway. The setters repaint only on a real change.
 */
#include "shell/transfer_bar.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionProgressBar>
#include <QStylePainter>

#include <algorithm>
#include <utility>

namespace brimsel {

void TransferBar::SetWords(const QString& words) {
    if (words == words_) return;
    words_ = words;
    setTextVisible(!words_.isEmpty());
    update();
}

void TransferBar::SetShownHeight(int height) {
    if (height == shownHeight_) return;
    shownHeight_ = height;
    update();
}

void TransferBar::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    option.textVisible = false;
    painter.drawControl(QStyle::CE_ProgressBar, option);
    if (words_.isEmpty()) return;

    // Inside the bar's one-pixel frame, as far down as the bar shows.
    QRect inside = rect().adjusted(1, 1, -1, -1);
    // A negative height means no limit. QRect's bottom is inclusive, hence the minus one: a shown
    // height of 10 ends at row 9.
    if (shownHeight_ >= 0) inside.setBottom(std::min(inside.bottom(), shownHeight_ - 1));
    const qint64 steps = qint64(maximum()) - minimum();
    // Widened to 64 bits so the product cannot overflow: 50 of 0 to 200 over 120 pixels gives 30.
    // An empty range counts as all done, which also avoids dividing by zero.
    const int doneWidth =
        steps > 0 ? int(qint64(inside.width()) * (qint64(value()) - minimum()) / steps) : inside.width();
    const QRect done(inside.left(), inside.top(), doneWidth, inside.height());
    const QRect rest(inside.left() + doneWidth, inside.top(), inside.width() - doneWidth, inside.height());
    // A font whose lines are taller than what shows is made smaller until they fit.
    QFont words = font();
    while (QFontMetrics(words).height() > inside.height() && words.pointSizeF() > 6) words.setPointSizeF(words.pointSizeF() - 0.5);
    painter.setFont(words);
    for (const auto& [part, role] : {std::pair{done, QPalette::HighlightedText}, std::pair{rest, QPalette::Text}}) {
        if (part.isEmpty()) continue;
        painter.setClipRect(part);
        painter.setPen(palette().color(role));
        painter.drawText(inside, Qt::AlignCenter, words_);
    }
}

}  // namespace brimsel
