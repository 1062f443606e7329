#include "platform/serial/qt_serial_port.h"

#include "platform/serial/port_names.h"

#include <utility>

namespace brimsel {
namespace {

// Transient errors (a full output queue) come one at a time and stop; a dead line
// repeats on every event-loop turn. Far more than the former, far less than a spin.
constexpr int kErrorsBeforeGivingUp = 16;

QSerialPort::Parity ToQtParity(Parity parity) {
    switch (parity) {
    case Parity::Odd: return QSerialPort::OddParity;
    case Parity::Even: return QSerialPort::EvenParity;
    case Parity::None: break;
    }
    return QSerialPort::NoParity;
}

[[noreturn]] void Fail(PortFailure failure) { throw PortError(failure); }

}  // namespace

QtSerialPort::QtSerialPort(QObject* parent, const SerialSystem& system) : QObject(parent), system_(system) {
    port_.setParent(this);
    connect(&port_, &QSerialPort::readyRead, this, &QtSerialPort::DeliverReceived);
    connect(&port_, &QSerialPort::errorOccurred, this, &QtSerialPort::HandlePortError);
    connect(&port_, &QSerialPort::bytesWritten, this, [this] { errorsInARow_ = 0; });
}

QtSerialPort::~QtSerialPort() {
    ClosePort();
    // port_ is a member: it leaves the child list in its own destructor, before
    // ~QObject would try to delete it.
}

bool QtSerialPort::IsOpen() const { return open_; }

bool QtSerialPort::ApplyLineSettings() {
    // Each call goes to the driver at once on an open port.
    if (!(port_.setBaudRate(baudRate_) && port_.setDataBits(QSerialPort::Data8) &&
          port_.setStopBits(QSerialPort::OneStop) &&
          port_.setFlowControl(QSerialPort::NoFlowControl))) {
        return false;
    }
    // A pseudo-terminal has no parity to refuse; only a real port's refusal counts.
    return port_.setParity(ToQtParity(parity_)) || system_.IsPseudoTerminal(port_);
}

void QtSerialPort::OpenPort() {
    if (open_) Fail(PortFailure::AlreadyOpen);

    const std::string path = SystemPortName(portName_);
    switch (system_.ProbeWithoutOpening(path)) {
    case PortProbe::Unreachable: Fail(PortFailure::CannotOpen);
    case PortProbe::NotSerial: Fail(PortFailure::NotSerial);
    case PortProbe::MaybeSerial:
    case PortProbe::Serial: break;
    }

    // By the device's one name: QSerialPort's lock file is named after the path it opens,
    // so a link and its target (which an administrator's TIOCEXCL does not keep apart)
    // find the same lock and the port is never open twice.
    port_.setPortName(QString::fromStdString(system_.CanonicalPortPath(path)));
    // Opened with settings every UART takes, the real ones follow on the open port. A
    // refusal inside open() would leave the terminal marked exclusive (TIOCEXCL) and its
    // termios half-changed; a refusal afterwards is undone by close(), which releases
    // the port properly.
    port_.setBaudRate(QSerialPort::Baud9600);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    // QSerialPort takes the port exclusively: a lock file plus TIOCEXCL on Unix, a
    // non-shared handle on Windows. It has closed the device again when open() fails.
    if (!port_.open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = port_.error();
        // Qt files a port held by another program under PermissionError too; only the
        // device's own mode tells that the user may not open it at all.
        std::string group;
        if (system_.AccessDenied(path, group)) {
            throw PortError(PortFailure::AccessDenied, std::move(group));
        }
        if (error == QSerialPort::DeviceNotFoundError || error == QSerialPort::PermissionError) {
            Fail(PortFailure::CannotOpen);
        }
        switch (system_.ProbeByOpening(path)) {
        case PortProbe::Unreachable: Fail(PortFailure::CannotOpen);
        case PortProbe::NotSerial: Fail(PortFailure::NotSerial);
        case PortProbe::MaybeSerial:
        case PortProbe::Serial: break;
        }
        Fail(PortFailure::BadSettings);
    }
    if (!ApplyLineSettings()) {
        port_.close();
        Fail(PortFailure::BadSettings);
    }

    // The device must see both lines low until the link raises DTR. A pty has no modem
    // lines and refuses; its error report is ignored like any other while opening.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    system_.RequestLowLatency(port_);
    // Whatever the driver buffered before this opening belongs to no request of ours.
    port_.clear(QSerialPort::AllDirections);

    open_ = true;
    lost_ = false;
    errorsInARow_ = 0;
    ++opening_;
}

void QtSerialPort::ClosePort() {
    if (!open_) return;
    open_ = false;
    lost_ = false;
    ++opening_;
    if (port_.isOpen()) {
        port_.clear(QSerialPort::AllDirections);
        port_.close();
    }
}

bool QtSerialPort::SendBytes(const std::uint8_t* data, std::uint16_t count) {
    if (!open_ || lost_) return false;
    if (count == 0) return true;
    if (data == nullptr) return false;
    // With output already queued the write notifier is armed and carries the new bytes
    // on; pushing again would only meet a full driver queue.
    const bool idle = port_.bytesToWrite() == 0;
    const qint64 queued = port_.write(reinterpret_cast<const char*>(data), count);
    // flush() hands the bytes to the driver now (non-blocking) instead of on the next
    // event-loop turn, which the device's turnaround would notice.
    if (idle && queued > 0) port_.flush();
    return queued == count;
}

void QtSerialPort::SetDtr(bool raised) {
    if (!open_ || lost_) return;
    // A pty has no DTR; the link does not care whether the line exists.
    port_.setDataTerminalReady(raised);
}

void QtSerialPort::SetBaudRate(std::int32_t rate) {
    baudRate_ = rate;
    // A rate the driver refuses is reported by Qt and otherwise ignored: the line keeps
    // its previous rate, as the link has no use for an error here.
    if (port_.isOpen()) port_.setBaudRate(rate);
}

std::int32_t QtSerialPort::BaudRate() const { return baudRate_; }

void QtSerialPort::SetParity(Parity parity) {
    parity_ = parity;
    if (port_.isOpen()) port_.setParity(ToQtParity(parity));
}

void QtSerialPort::SetPortName(const std::string& name) { portName_ = name; }

std::string QtSerialPort::PortName() const { return portName_; }

void QtSerialPort::DeliverReceived() {
    const std::uint32_t opening = opening_;
    while (open_ && opening == opening_ && port_.isOpen()) {
        const qint64 got = port_.read(reinterpret_cast<char*>(chunk_.data()), qint64(chunk_.size()));
        if (got <= 0) break;
        errorsInARow_ = 0;
        if (onBytesReceived) onBytesReceived(chunk_.data(), static_cast<std::uint16_t>(got));
    }
}

void QtSerialPort::HandlePortError(QSerialPort::SerialPortError error) {
    // NoError comes with every open; settings a pty refuses and the like change nothing
    // about the line. Only read and write failures on an open port can mean it is gone.
    if (!open_ || lost_ || !port_.isOpen()) return;
    if (error != QSerialPort::ReadError && error != QSerialPort::WriteError &&
        error != QSerialPort::ResourceError) {
        return;
    }
    if (!system_.DeviceVanished(port_, error) && ++errorsInARow_ < kErrorsBeforeGivingUp) return;
    // Releasing the device stops Qt's notifier from firing again. The owner hears of it
    // once Qt is done with this signal, unless the port was closed or reopened by then.
    lost_ = true;
    port_.close();
    const std::uint32_t opening = opening_;
    QMetaObject::invokeMethod(
        this,
        [this, opening] {
            if (opening == opening_ && lost_ && onLineLost) onLineLost();
        },
        Qt::QueuedConnection);
}

}  // namespace brimsel
