#pragma once
// The devices the program talks to, each with the line rate it speaks at. The console
// and the 19200 timer have a stored number in the settings; the 9600 timer has none.
#include <cstdint>
#include <optional>

namespace brimsel {

enum class DeviceProfile { Console, Timer19200, Timer9600 };

inline constexpr DeviceProfile kDeviceProfiles[] = {DeviceProfile::Console, DeviceProfile::Timer19200,
                                                    DeviceProfile::Timer9600};

constexpr std::int32_t BaudRate(DeviceProfile profile) noexcept {
    switch (profile) {
        case DeviceProfile::Console: return 1000000;
        case DeviceProfile::Timer19200: return 19200;
        case DeviceProfile::Timer9600: return 9600;
    }
    return 0;
}

// The number the settings keep for a profile; none for the 9600 timer.
constexpr std::optional<std::int32_t> StoredNumber(DeviceProfile profile) noexcept {
    switch (profile) {
        case DeviceProfile::Console: return 0;
        case DeviceProfile::Timer19200: return 1;
        case DeviceProfile::Timer9600: return std::nullopt;
    }
    return std::nullopt;
}

// The profile a stored number chooses; none for any other number.
constexpr std::optional<DeviceProfile> ProfileFromStored(std::int32_t number) noexcept {
    switch (number) {
        case 0: return DeviceProfile::Console;
        case 1: return DeviceProfile::Timer19200;
        default: return std::nullopt;
    }
}

}  // namespace brimsel
