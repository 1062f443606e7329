#pragma once
// What went wrong with a stored value, in the words the registry class of the original
// tools used, so a technician who meets one recognises it. Raised by the per-user store
// (per_user_store.h) and by the rules that read its values (value_kinds.h).
#include <stdexcept>
#include <string>

#include <QString>

namespace brimsel {

class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace settings_text {
// Each is followed by the quoted value name.
inline constexpr const char* kInvalidType = "Invalid data type for '%s'";
inline constexpr const char* kFailedToGet = "Failed to get data for '%s'";
inline constexpr const char* kFailedToSet = "Failed to set data for '%s'";
}  // namespace settings_text

// One of the texts above with the value's name in place of %s.
std::string SettingsErrorText(const char* pattern, const QString& valueName);

}  // namespace brimsel
