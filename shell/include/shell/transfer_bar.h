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

private:
    QString words_;
};

}  // namespace brimsel
