#pragma once
// The floor the benchmarks measure a program against: the core's session wired as every
// program wires it (SessionWiring), on a BarePort whose poll() loop hands each read straight
// to it. No event loop, no adapter, no buffering in between; the watchdog never fires, and
// nothing closes the line but the link.
#include <string>

#include "bare_port.h"
#include "fake_dialogs.h"
#include "fake_listing_view.h"
#include "fakes.h"
#include "platform/wiring/session_wiring.h"

namespace brimsel::bench {

class BareLoop {
public:
    BareLoop(ILinkDisplay& display, IListingView& listingView, IDialogs& dialogs, std::string portName)
        : wiring_(port_, watchdog_, closeWait_, display, listingView,
                  [&dialogs](const std::exception& error) { dialogs.ShowError(error.what()); },
                  [name = std::move(portName)] { return name; }) {}

    DeviceSession& Session() noexcept { return wiring_.Session(); }
    BarePort& Port() noexcept { return port_; }

    // Serves the line until the operation has ended (nothing queued, the port closed);
    // false when `timeoutMs` passed first.
    bool ServeUntilIdle(int timeoutMs) {
        return port_.Pump([this](const std::uint8_t* data, std::uint16_t n) { wiring_.OnBytesReceived(data, n); },
                          [this] { return wiring_.Session().link.Queue().empty() && !port_.IsOpen(); },
                          timeoutMs);
    }

private:
    BarePort port_;
    testing::FakeWatchdog watchdog_;
    testing::FakeWatchdog closeWait_;
    SessionWiring wiring_;
};

}  // namespace brimsel::bench
