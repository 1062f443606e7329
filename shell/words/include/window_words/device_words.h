#pragma once
// What the window shows of each device: its name (the title reads "<name>. Менеджер
// файлов."), its button's hint, and the icon the toolbar draws it with. One row a profile,
// in kDevices' order: a device added to the core without its row here does not build.
#include <cstddef>

#include "link/device_profile.h"
#include "window_words/language.h"

namespace brimsel {

struct DeviceWords {
    DeviceProfile profile;
    Said name;
    Said hint;
    // The name the window's toolbar pictures are drawn under, one picture a size
    // ("<icon>-16.png" and larger among its resources).
    const char* icon;
};

inline constexpr DeviceWords kDeviceWords[] = {
    {DeviceProfile::Console, {"Пульт ЛУМ-9", "LUM-9 console"}, {"Пульт ЛУМ-9", "LUM-9 console"}, "console"},
    {DeviceProfile::Timer19200, {"Орбис-5 (19200)", "Orbis-5 (19200)"}, {"Орбис-5 (19200)", "Orbis-5 (19200)"}, "timer"},
    {DeviceProfile::Timer9600, {"Орбис-5 (9600)", "Orbis-5 (9600)"}, {"Орбис-5 (9600)", "Orbis-5 (9600)"}, "timer"},
};

constexpr bool DeviceWordsFollowTheProfiles() noexcept {
    if (std::size(kDeviceWords) != kDeviceCount) return false;
    for (std::size_t i = 0; i < kDeviceCount; ++i)
        if (kDeviceWords[i].profile != kDevices[i].profile) return false;
    return true;
}
static_assert(DeviceWordsFollowTheProfiles(), "kDeviceWords has a row for every device, in kDevices' order");

constexpr const DeviceWords& WordsOf(DeviceProfile profile) noexcept {
    return kDeviceWords[static_cast<std::size_t>(profile)];
}

}  // namespace brimsel
