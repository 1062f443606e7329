#include "sim/sim_options.h"

#include <cstdio>

namespace brimsel::sim {

std::uint32_t BaudRate(DeviceKind kind) noexcept {
    switch (kind) {
    case DeviceKind::Timer19200: return 19200;
    case DeviceKind::Timer9600: return 9600;
    case DeviceKind::Console: break;
    }
    return 1'000'000;
}

const char* DeviceKindName(DeviceKind kind) noexcept {
    switch (kind) {
    case DeviceKind::Timer19200: return "timer19200";
    case DeviceKind::Timer9600: return "timer9600";
    case DeviceKind::Console: break;
    }
    return "console";
}

std::optional<DeviceKind> ParseDeviceKind(std::string_view name) noexcept {
    for (DeviceKind kind : {DeviceKind::Console, DeviceKind::Timer19200, DeviceKind::Timer9600})
        if (name == DeviceKindName(kind)) return kind;
    return std::nullopt;
}

TraceSink ChooseTraceSink(const SimOptions& options) {
    if (!options.trace) return {};
    if (options.traceSink) return options.traceSink;
    return [](const std::string& line) {
        const std::string text = line + '\n';
        std::fwrite(text.data(), 1, text.size(), stderr);
    };
}

}  // namespace brimsel::sim
