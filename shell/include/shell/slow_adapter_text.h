#pragma once
// The box that tells, once a run, that the line holds each exchange back
// (Outcome::adapterDelay), and what does it, by the kind of port (SlowLineCause): a USB
// adapter's latency timer, whose fix reads differently on each system (on Windows the
// timer in the port's properties; on Linux the kernel's file for it where the driver has
// one, else a udev rule or the driver's setting); a device server's buffering, or the
// network's round trip; for any other port only the delay.
#include <chrono>
#include <string>

#include "platform/ports/slow_line_cause.h"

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
// A Linux adapter whose driver keeps no file for the timer.
inline constexpr const char* kLinuxRuleFix =
    "Уменьшите задержку адаптера до 1 мс правилом udev или в настройках его драйвера.";
// A network port or any other: "Линия задерживает данные примерно на N мс: запись будет медленной."
inline constexpr const char* kLineDelayBefore = "Линия задерживает данные примерно на ";
inline constexpr const char* kServerFix =
    "Сервер портов накапливает данные: для ser2net задайте chardelay: false и приемник tcp(nodelay), "
    "уменьшите задержку USB-адаптера сервера до 1 мс.";
// "Время прохождения сети до сервера — около N мс: настройки сервера его не уменьшат."
inline constexpr const char* kRoundTripBefore = "Время прохождения сети до сервера — около ";
inline constexpr const char* kRoundTripAfter = " мс: настройки сервера его не уменьшат.";
}  // namespace slow_adapter_text

// The box's text for a line that delays each exchange by `delay`, for the cause.
std::string SlowAdapterText(std::chrono::milliseconds delay, const SlowLineCause& cause);

}  // namespace brimsel
