#pragma once
// The window's progress bar. It counts the queue's commands as a plain QProgressBar does,
// and while a write runs it carries the words it is given, drawn exactly as set: Qt's own
// format would read "%p", "%v" or "%m" in a file's name as its placeholders.
#include <QProgressBar>
#include <QString>

namespace brimsel {

class TransferBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;

    // Shows `words` over the bar; an empty text hides the text, as the bar looks between
    // writes.
    void SetWords(const QString& words);
    QString text() const override { return words_; }
    // How much of the bar shows from its top: the window's status bar covers its last
    // pixels in the window's fixed layout, and the words are centred in what shows.
    void SetShownHeight(int height);

protected:
    // The style would place the words by its own rules, which set them low in a bar this
    // thin and dark over the part done: they are drawn here, centred, in the highlighted
    // text's colour over the part done and the text's over the rest.
    void paintEvent(QPaintEvent* event) override;

private:
    QString words_;
    int shownHeight_ = -1;  // all of it
};

}  // namespace brimsel
