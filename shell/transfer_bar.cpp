#include "shell/transfer_bar.h"

namespace brimsel {

void TransferBar::SetWords(const QString& words) {
    if (words == words_) return;
    words_ = words;
    setTextVisible(!words_.isEmpty());
    update();
}

}  // namespace brimsel
