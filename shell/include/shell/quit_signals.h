#pragma once
// SIGTERM, SIGINT and SIGHUP end the window's run as a confirmed close does: the command on
// the line answered, the port closed, the settings saved. The signal handler only writes a
// byte to a pipe; the event loop reads it and runs `onSignal`. Nothing happens on Windows,
// where a console-less window gets none of these.
#include <functional>

namespace brimsel {

// Installs the handlers for the rest of the run; `onSignal` runs on the event loop's
// thread once per signal received.
void EndOnQuitSignals(std::function<void()> onSignal);

}  // namespace brimsel
