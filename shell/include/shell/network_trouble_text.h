#pragma once
// The box that says why a network port (socket://, rfc2217://) did not open or lost its
// line, beside the status line's "Невозможно открыть порт!" or "Нет связи с устройством!".
#include <string>

#include "platform/network/network_trouble.h"

namespace brimsel {

std::string NetworkTroubleText(const NetworkTrouble& trouble);

}  // namespace brimsel
