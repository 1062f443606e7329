#pragma once
// The least a program can put between a serial line and the link: a port that is nothing
// but a file descriptor in raw mode, read by a bare poll() loop with no event loop and no
// buffering in between. The transfer benchmark runs the link on it next to Brimsel's own
// serial adapter, so a paced figure can be read against the floor of the machine it was
// taken on. POSIX only; the benchmark's watchdog never fires.
#include <cstdint>
#include <functional>
#include <string>

#include "link/serial_port.h"

namespace brimsel::bench {

class BarePort : public ISerialPort {
public:
    ~BarePort() override { ClosePort(); }

    bool IsOpen() const override { return fd_ >= 0; }
    void OpenPort() override;
    void ClosePort() override;
    bool SendBytes(const std::uint8_t* data, std::uint16_t count) override;
    void SetDtr(bool) override {}
    void SetBaudRate(std::int32_t rate) override { baud_ = rate; }
    std::int32_t BaudRate() const override { return baud_; }
    void SetParity(Parity parity) override { parity_ = parity; }
    void SetPortName(const std::string& name) override { name_ = name; }
    std::string PortName() const override { return name_; }

    // Waits for bytes and hands each read to `receive` until `done` holds or `timeoutMs`
    // passes; false on timeout.
    bool Pump(const std::function<void(const std::uint8_t*, std::uint16_t)>& receive,
              const std::function<bool()>& done, int timeoutMs);

private:
    int fd_ = -1;
    std::string name_;
    std::int32_t baud_ = 9600;
    Parity parity_ = Parity::None;
};

}  // namespace brimsel::bench
