#pragma once
// The port the settings name, whichever kind it is: a network port for socket:// and
// rfc2217:// names, the serial port for every other. The choice is made at each opening,
// so a name changed between operations takes the other kind at the next; everything else
// goes to the port chosen last. The link sees one ISerialPort.
#include <cstdint>
#include <string>

#include "link/serial_port.h"
#include "platform/network/qt_network_port.h"
#include "platform/serial/qt_serial_port.h"

namespace brimsel {

class PortByName : public ISerialPort {
public:
    PortByName(QtSerialPort& serial, QtNetworkPort& network) : serial_(serial), network_(network) {}

    bool IsOpen() const override { return active_->IsOpen(); }
    void OpenPort() override;
    void ClosePort() override { active_->ClosePort(); }
    bool SendBytes(const std::uint8_t* data, std::uint16_t count) override { return active_->SendBytes(data, count); }
    void SetDtr(bool raised) override { active_->SetDtr(raised); }
    void SetBaudRate(std::int32_t rate) override;
    std::int32_t BaudRate() const override { return serial_.BaudRate(); }
    void SetParity(Parity parity) override;
    void SetPortName(const std::string& name) override;
    std::string PortName() const override { return serial_.PortName(); }
    std::chrono::milliseconds SlowLineFloor() const override { return floor_; }

    QtSerialPort& Serial() noexcept { return serial_; }
    // Whether the port chosen last is a network one.
    bool Network() const noexcept { return active_ == &network_; }

private:
    QtSerialPort& serial_;
    QtNetworkPort& network_;
    ISerialPort* active_ = &serial_;
    std::chrono::milliseconds floor_ = TurnaroundMeter::kFloor;
};

}  // namespace brimsel
