#pragma once
// Every modal window of the program (the settings dialog, questions, error boxes, file
// dialogs) opens through RunModal. A test installs an answer that plays the operator's
// part on the dialog object and returns its result, so nothing waits for a person and no
// nested event loop is started where none can end (a real QFileDialog under the offscreen
// platform never returns).
#include <functional>

class QDialog;

namespace brimsel {

using ModalAnswer = std::function<int(QDialog&)>;

// dialog.exec(), or the installed answer's result.
int RunModal(QDialog& dialog);

// Installs `answer` for its lifetime; the previous one comes back afterwards.
class ScopedModalAnswer {
public:
    explicit ScopedModalAnswer(ModalAnswer answer);
    ~ScopedModalAnswer();
    ScopedModalAnswer(const ScopedModalAnswer&) = delete;
    ScopedModalAnswer& operator=(const ScopedModalAnswer&) = delete;

private:
    ModalAnswer previous_;
};

}  // namespace brimsel
