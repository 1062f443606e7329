#pragma once
// The devices the program talks to: one row a device, and every list of devices in the
// programs (the command-line words, the window's buttons, the stored setting, the
// simulator's choices) is read from these rows, so a device added here is added everywhere.
// The protocol is the same for all; they differ in the line rate they speak at. What the
// window shows of a device (its name, hint and icon) is the window's, one row a profile.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brimsel {

enum class DeviceProfile { Console, Timer19200, Timer9600 };

struct DeviceRow {
    DeviceProfile profile;
    // What the command lines take after --device; the window's button is "<word>Button".
    std::string_view word;
    std::int32_t baudRate;
    // The number the settings keep for the device; none: choosing it stores nothing.
    std::optional<std::int32_t> storedNumber;
};

// In the order of the buttons and of every list shown to the user.
inline constexpr DeviceRow kDevices[] = {
    {DeviceProfile::Console, "console", 1000000, 0},
    {DeviceProfile::Timer19200, "timer19200", 19200, 1},
    {DeviceProfile::Timer9600, "timer9600", 9600, std::nullopt},
};

// A row's place is its profile's value, so a profile finds its row without a search.
constexpr bool RowsFollowTheProfiles() noexcept {
    for (std::size_t i = 0; i < std::size(kDevices); ++i)
        if (static_cast<std::size_t>(kDevices[i].profile) != i) return false;
    return true;
}
static_assert(RowsFollowTheProfiles(), "kDevices lists the profiles in their enum order");

constexpr const DeviceRow& DeviceOf(DeviceProfile profile) noexcept {
    return kDevices[static_cast<std::size_t>(profile)];
}

inline constexpr std::size_t kDeviceCount = std::size(kDevices);

constexpr std::int32_t BaudRate(DeviceProfile profile) noexcept { return DeviceOf(profile).baudRate; }

constexpr std::optional<std::int32_t> StoredNumber(DeviceProfile profile) noexcept {
    return DeviceOf(profile).storedNumber;
}

// The profile a stored number chooses; none for any other number.
constexpr std::optional<DeviceProfile> ProfileFromStored(std::int32_t number) noexcept {
    for (const DeviceRow& row : kDevices)
        if (row.storedNumber == number) return row.profile;
    return std::nullopt;
}

// The profile a command-line word names; none for any other word.
constexpr std::optional<DeviceProfile> ProfileFromWord(std::string_view word) noexcept {
    for (const DeviceRow& row : kDevices)
        if (row.word == word) return row.profile;
    return std::nullopt;
}

}  // namespace brimsel
