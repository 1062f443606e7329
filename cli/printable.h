#pragma once
// Names and paths as a terminal line may carry them.
#include <string>

namespace brimsel::cli {

// A name the device stores (code page 1251) as UTF-8 fit for a terminal line: control
// characters (C0, DEL, C1) become \xNN, so a name can neither break the line nor drive the
// terminal. --json carries names exactly instead.
std::string PrintableName(const std::string& cp1251);
// The same for a UTF-8 text the user gave (a path): its control characters become \xNN.
std::string PrintableText(const std::string& utf8);

}  // namespace brimsel::cli
