#pragma once
// What the link needs of the serial-port component. The Qt adapter lives in platform/;
// unit tests use a fake.
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "link/outcome.h"
#include "link/turnaround_meter.h"

namespace brimsel {

// Raised by OpenPort: why the port would not open (what() is the reason's stable name).
class PortError : public std::runtime_error {
public:
    // AccessDenied: `group` is a group whose members may open the port, empty when
    // joining none would help.
    explicit PortError(PortFailure failure, std::string group = {})
        : std::runtime_error(PortFailureName(failure)), failure_(failure), group_(std::move(group)) {}
    PortFailure Failure() const noexcept { return failure_; }
    const std::string& Group() const noexcept { return group_; }

private:
    PortFailure failure_;
    std::string group_;
};

enum class Parity { None, Odd, Even };

class ISerialPort {
public:
    virtual ~ISerialPort() = default;
    virtual bool IsOpen() const = 0;
    // Opens the port PortName() names with the current settings; throws PortError and stays
    // closed on failure.
    virtual void OpenPort() = 0;
    // Discards pending bytes and releases the port; does nothing when closed.
    virtual void ClosePort() = 0;
    // Copies the bytes and returns at once; false (nothing sent) while closed.
    virtual bool SendBytes(const std::uint8_t* data, std::uint16_t count) = 0;
    // Raises or lowers DTR; does nothing while closed.
    virtual void SetDtr(bool raised) = 0;
    virtual void SetBaudRate(std::int32_t rate) = 0;
    virtual std::int32_t BaudRate() const = 0;
    virtual void SetParity(Parity parity) = 0;
    virtual void SetPortName(const std::string& name) = 0;
    virtual std::string PortName() const = 0;
    // The least extra delay an exchange on the open port must show before the line counts
    // as slow (TurnaroundMeter): a port whose holding back has a cause to name (a USB
    // adapter's timer, a device server's buffering) is judged from a few milliseconds; a
    // pseudo-terminal or an on-board port only from TurnaroundMeter::kSlow, since the
    // machine's own load can hold their exchanges back that much.
    virtual std::chrono::milliseconds SlowLineFloor() const { return TurnaroundMeter::kFloor; }
};

}  // namespace brimsel
