#include "platform/dialogs/modal_seam.h"

#include <QDialog>
#include <utility>

namespace brimsel {
namespace {

ModalAnswer& InstalledAnswer() {
    static ModalAnswer answer;
    return answer;
}

}  // namespace

int RunModal(QDialog& dialog) {
    // Copied so that an answer may install another one for the dialogs it opens itself.
    if (ModalAnswer answer = InstalledAnswer()) return answer(dialog);
    return dialog.exec();
}

ScopedModalAnswer::ScopedModalAnswer(ModalAnswer answer)
    : previous_(std::exchange(InstalledAnswer(), std::move(answer))) {}

ScopedModalAnswer::~ScopedModalAnswer() { InstalledAnswer() = std::move(previous_); }

}  // namespace brimsel
