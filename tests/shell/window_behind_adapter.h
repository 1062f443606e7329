#pragma once
// A window test with the simulated console on a pseudo-terminal behind a USB adapter that
// holds each exchange back by `latency`, and the wait for an operation's end as the window
// shows it: the port closed, the counter at zero and nothing left for the presenter to paint.
#include <QLabel>

#include <chrono>
#include <memory>

#include "event_wait.h"
#include "sim/pty_simulator.h"

namespace brimsel::testing {

template <class WindowTest>
class BehindAdapter : public WindowTest {
protected:
    ~BehindAdapter() override {
        if (device) device->Stop();
    }
    void StartDevice(std::chrono::milliseconds latency) {
        sim::SimOptions options;
        options.samples = true;
        options.readyInterval = std::chrono::milliseconds(20);
        options.latency = latency;
        device = std::make_unique<sim::PtySimulator>(options);
        device->Start();
        this->Store("ComPort", QString::fromStdString(device->SlavePath()));
        this->Store("Device", 0);
    }
    bool SettledWithin(int waitMs) {
        return RunEventsUntil(
            [this] {
                return Child<QLabel>(*this->window, "queueCounter")->text() == "0" && !this->window->Port().IsOpen() &&
                       !this->window->Presenter().Pending();
            },
            waitMs);
    }

    std::unique_ptr<sim::PtySimulator> device;
};

}  // namespace brimsel::testing
