#pragma once
// Why a network port did not open or stopped carrying the line, as brimsel-cli says it.
#include <string>

#include "platform/network/network_trouble.h"

namespace brimsel::cli {

std::string NetworkTroubleMessage(const NetworkTrouble& trouble);

}  // namespace brimsel::cli
