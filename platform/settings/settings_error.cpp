/*
 * Puts the value's name in place of the pattern's first %s; a pattern without one comes back
 * unchanged.
 */
#include "platform/settings/settings_error.h"

namespace brimsel {

std::string SettingsErrorText(const char* pattern, const QString& valueName) {
    std::string text = pattern;
    const auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, valueName.toStdString());
    return text;
}

}  // namespace brimsel
