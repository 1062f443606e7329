#pragma once
// The box that tells, once a run, that the serial adapter holds the device's bytes back
// (Outcome::adapterDelay), and how to mend it. The fix is the adapter driver's setting, so
// it reads differently on each system: on Windows the latency timer in the port's
// properties; on Linux the kernel's file for it (SerialSystem::LatencyTimerFile), since
// the driver's low-latency mode the serial port asks for at every opening did not take.
#include <chrono>
#include <string>

namespace brimsel {

namespace slow_adapter_text {
// "Адаптер COM-порта задерживает данные примерно на N мс: запись будет медленной.", then the fix.
inline constexpr const char* kDelayBefore = "Адаптер COM-порта задерживает данные примерно на ";
inline constexpr const char* kDelayAfter = " мс: запись будет медленной.";
inline constexpr const char* kWindowsFix =
    "Уменьшите Latency Timer в свойствах порта (Диспетчер устройств → Порт → Дополнительно) до 1 мс.";
// Followed by an empty line and the command that sets the adapter's timer, as
// PortAccessDeniedText ends with the command that mends it.
inline constexpr const char* kLinuxFix = "Уменьшите задержку адаптера до 1 мс (от имени root):";
}  // namespace slow_adapter_text

// The box's text for an adapter that delays each exchange by `delay`, on `port` (the
// port as the settings name it).
std::string SlowAdapterText(std::chrono::milliseconds delay, const std::string& port);

}  // namespace brimsel
