#pragma once
// The box that says why a network port (socket://, rfc2217://) did not open or lost its
// line, beside the status line's outcome (the port not opened, or no connection). The words
// are window_words/network_trouble_words.h.
#include <string>

#include "platform/network/network_trouble.h"
#include "window_words/language.h"

namespace brimsel {

std::string NetworkTroubleText(const NetworkTrouble& trouble, Language language = Language::Russian);

}  // namespace brimsel
