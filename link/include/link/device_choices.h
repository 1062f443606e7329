#pragma once
// The devices as the command lines name them to the user, in the rows' order, so a help
// text or a message lists every device there is.
#include <optional>
#include <string>
#include <string_view>

namespace brimsel {

// The words joined by `separator`: "console|timer19200|timer9600".
std::string DeviceWords(std::string_view separator);

// The words as a choice: "console, timer19200 or timer9600". Given a unit, a word that
// does not already say its rate is followed by it: "console (1000000 baud), ...".
std::string DeviceChoices(std::optional<std::string_view> rateUnit = std::nullopt);

}  // namespace brimsel
