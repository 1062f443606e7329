#include "shell/slow_adapter_text.h"

#include "platform/serial/port_names.h"
#include "platform/serial/serial_system.h"

namespace brimsel {

std::string SlowAdapterText(std::chrono::milliseconds delay, const std::string& port) {
    using namespace slow_adapter_text;
    const std::string file = HostSerialSystem().LatencyTimerFile(SystemPortName(port));
    const std::string fix = file.empty() ? std::string(kWindowsFix) : std::string(kLinuxFix) + "\n\necho 1 > " + file;
    return kDelayBefore + std::to_string(delay.count()) + kDelayAfter + " " + fix;
}

}  // namespace brimsel
