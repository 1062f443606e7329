#pragma once
// The note that the line holds each exchange back, and what to do about it by the kind of
// port. %1 is a number of milliseconds, filled by Filled (window_words/filled_text.h).
#include "window_words/language.h"

namespace brimsel::slow_line_words {

// A USB adapter's: the delay, then the fix for the system.
inline constexpr Said kAdapterDelay{"Адаптер COM-порта задерживает данные примерно на %1 мс: запись будет медленной.",
                                    "The COM port adapter holds data back by about %1 ms: writing will be slow."};
inline constexpr Said kWindowsFix{
    "Уменьшите Latency Timer в свойствах порта (Диспетчер устройств → Порты (COM и LPT) → порт → Параметры порта → "
    "Дополнительно) до 1 мс.",
    "Lower the Latency Timer in the port's properties (Device Manager → Ports (COM & LPT) → the port → Port Settings → "
    "Advanced) to 1 ms."};
// Followed by an empty line and the command that sets the adapter's timer, as the box of a
// port the user may not open ends with the command that mends it.
inline constexpr Said kLinuxFix{"Уменьшите задержку адаптера до 1 мс (от имени root):",
                                "Lower the adapter's latency to 1 ms (as root):"};
// A Linux adapter whose driver keeps no file for the timer.
inline constexpr Said kLinuxRuleFix{"Уменьшите задержку адаптера до 1 мс правилом udev или в настройках его драйвера.",
                                    "Lower the adapter's latency to 1 ms with a udev rule or in its driver's settings."};
// A network port's or any other's.
inline constexpr Said kLineDelay{"Линия задерживает данные примерно на %1 мс: запись будет медленной.",
                                 "The line holds data back by about %1 ms: writing will be slow."};
inline constexpr Said kServerFix{
    "Сервер портов накапливает данные: для ser2net задайте chardelay: false и приемник tcp(nodelay), "
    "уменьшите задержку USB-адаптера сервера до 1 мс.",
    "The port server gathers data before sending it: for ser2net set chardelay: false and a tcp(nodelay) "
    "accepter, and lower the latency of the server's USB adapter to 1 ms."};
inline constexpr Said kRoundTrip{"Время прохождения сети до сервера — около %1 мс: настройки сервера его не уменьшат.",
                                 "The network's round trip to the server takes about %1 ms: no setting of the server "
                                 "shortens it."};

}  // namespace brimsel::slow_line_words
