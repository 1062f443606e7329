// QtSerialPort against real pseudo-terminals: the test plays the device on the master side,
// the component opens the slave by its path like any serial port.
#include "link/outcome.h"
#include "platform/serial/qt_serial_port.h"

#include "pseudo_terminal.h"
#include "unprivileged_user.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace brimsel {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kPortWaitMs = 10000;

Bytes Pattern(std::size_t size, unsigned seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = std::uint8_t((i * 7 + seed) % 251);
    return bytes;
}

Bytes Concat(std::initializer_list<const Bytes*> parts) {
    Bytes all;
    for (const Bytes* part : parts) all.insert(all.end(), part->begin(), part->end());
    return all;
}

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

using testing::PseudoTerminal;

// What OpenPort threw, or "(opened)".
std::string OpenError(QtSerialPort& serial) {
    try {
        serial.OpenPort();
    } catch (const PortError& error) {
        return error.what();
    }
    return "(opened)";
}

// How an opening failed: the text, and whether it was for want of the right to open.
struct Refusal {
    std::string text;
    std::optional<PortFailure> failure;
    std::string group;
};

Refusal OpenRefusal(QtSerialPort& serial) {
    try {
        serial.OpenPort();
    } catch (const PortError& error) {
        return {error.what(), error.Failure(), error.Group()};
    }
    return {"(opened)", std::nullopt, {}};
}

// Collects what a component delivers.
struct Reception {
    Bytes bytes;
    std::vector<std::size_t> chunks;

    void Attach(QtSerialPort& serial) {
        serial.onBytesReceived = [this](const std::uint8_t* buffer, std::uint16_t length) {
            bytes.insert(bytes.end(), buffer, buffer + length);
            chunks.push_back(length);
        };
    }
};

class SerialPortPtyTest : public ::testing::Test {
protected:
    SerialPortPtyTest() {
        serial_.SetPortName(pty_.Path());
        reception_.Attach(serial_);
    }

    void Open() { ASSERT_EQ(OpenError(serial_), "(opened)"); }

    bool WaitReceived(std::size_t count) {
        return QTest::qWaitFor(
            [&] {
                pty_.Pump();
                return reception_.bytes.size() >= count;
            },
            kPortWaitMs);
    }

    // A short exchange each way on an open component.
    void ExpectLinkWorks() {
        const Bytes out = {0x00, 0x5A, 0xFF};
        const std::size_t alreadySent = pty_.Received(0).size();
        ASSERT_TRUE(serial_.SendBytes(out.data(), std::uint16_t(out.size())));
        const Bytes& atMaster = pty_.Received(alreadySent + out.size());
        EXPECT_EQ(Bytes(atMaster.end() - std::ptrdiff_t(out.size()), atMaster.end()), out);

        const Bytes in = {0xFF, 0x00, 0xA5};
        const std::size_t alreadyReceived = reception_.bytes.size();
        pty_.Send(in);
        ASSERT_TRUE(WaitReceived(alreadyReceived + in.size()));
        EXPECT_EQ(Bytes(reception_.bytes.begin() + std::ptrdiff_t(alreadyReceived),
                        reception_.bytes.end()),
                  in);
    }

    // Declared so that the component goes first, as a program ends before its device.
    PseudoTerminal pty_;
    Reception reception_;
    QtSerialPort serial_;
};

TEST(SerialPort, StartsClosedOnCom2At9600) {
    QtSerialPort serial;
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_EQ(serial.PortName(), "COM2");
    EXPECT_EQ(serial.BaudRate(), 9600);
}

// What a pty keeps of the termios QSerialPort writes: the speed, CSTOPB, CRTSCTS, the
// input flags and PARODD. Linux's pty driver forces CS8 and drops PARENB (it generates
// no parity), so parity on/off is read from the QSerialPort instead; PARODD still shows
// whether odd or even reached the driver.
TEST(SerialPortLine, SettingsReachTheDriver) {
    constexpr std::int32_t kDefault = 0;
    const struct {
        const char* label;
        std::int32_t rate;  // kDefault: left as the component starts
        speed_t speed;
        Parity parity;
        bool changeWhileOpen;
    } cases[] = {
        {"defaults", kDefault, B9600, Parity::Odd, false},
        {"1000000 odd", 1000000, B1000000, Parity::Odd, false},
        {"19200 odd", 19200, B19200, Parity::Odd, false},
        {"9600 odd", 9600, B9600, Parity::Odd, false},
        {"1000000 odd, while open", 1000000, B1000000, Parity::Odd, true},
        {"19200 no parity, while open", 19200, B19200, Parity::None, true},
        {"9600 even, while open", 9600, B9600, Parity::Even, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PseudoTerminal pty;
        QtSerialPort serial;
        serial.SetPortName(pty.Path());
        const auto configure = [&] {
            if (c.rate != kDefault) serial.SetBaudRate(c.rate);
            if (c.rate != kDefault || c.parity != Parity::Odd) serial.SetParity(c.parity);
        };
        if (c.changeWhileOpen) {
            // Start from something else so that a change that never reaches the driver
            // shows.
            serial.SetBaudRate(c.rate == 9600 ? 19200 : 9600);
            serial.SetParity(c.parity == Parity::Odd ? Parity::None : Parity::Odd);
            ASSERT_EQ(OpenError(serial), "(opened)");
            configure();
        } else {
            configure();
            ASSERT_EQ(OpenError(serial), "(opened)");
        }

        const termios line = pty.Settings();
        EXPECT_EQ(::cfgetospeed(&line), c.speed);
        EXPECT_EQ(::cfgetispeed(&line), c.speed);
        EXPECT_EQ(line.c_cflag & CSTOPB, 0u) << "one stop bit";
        EXPECT_EQ(line.c_cflag & CRTSCTS, 0u) << "no hardware flow control";
        EXPECT_EQ(line.c_iflag & (IXON | IXOFF), 0u) << "no software flow control";
        EXPECT_EQ(line.c_iflag & (ISTRIP | PARMRK), 0u) << "bytes pass unaltered";
        if (c.parity != Parity::None) {
            EXPECT_EQ((line.c_cflag & PARODD) != 0, c.parity == Parity::Odd);
        }
        const auto* port = serial.findChild<QSerialPort*>();
        ASSERT_NE(port, nullptr);
        const QSerialPort::Parity expectedParity =
            c.parity == Parity::Odd    ? QSerialPort::OddParity
            : c.parity == Parity::Even ? QSerialPort::EvenParity
                                         : QSerialPort::NoParity;
        EXPECT_EQ(port->parity(), expectedParity);
        EXPECT_EQ(port->dataBits(), QSerialPort::Data8);
        EXPECT_EQ(serial.BaudRate(), c.rate == kDefault ? 9600 : c.rate);
    }
}

TEST_F(SerialPortPtyTest, CarriesEveryByteValueUnchangedBothWays) {
    Open();
    Bytes every(256);
    std::iota(every.begin(), every.end(), std::uint8_t(0));

    ASSERT_TRUE(serial_.SendBytes(every.data(), std::uint16_t(every.size())));
    EXPECT_EQ(pty_.Received(every.size()), every);

    const Bytes reversed(every.rbegin(), every.rend());
    pty_.Send(reversed);
    ASSERT_TRUE(WaitReceived(reversed.size()));
    EXPECT_EQ(reception_.bytes, reversed);
}

// The device answers within microseconds of a command, so a command may not wait for a
// turn of the event loop to leave: only the kernel runs between SendBytes and the read.
TEST_F(SerialPortPtyTest, ACommandLeavesWithinSendBytes) {
    Open();
    for (std::uint8_t round = 0; round < 3; ++round) {
        const Bytes frame = Pattern(42, round);
        ASSERT_TRUE(serial_.SendBytes(frame.data(), std::uint16_t(frame.size())));
        Bytes got;
        std::uint8_t buffer[256];
        for (int waits = 0; got.size() < frame.size() && waits < 100; ++waits) {
            pollfd in{pty_.Master(), POLLIN, 0};
            if (::poll(&in, 1, 100) <= 0) continue;
            const ssize_t n = ::read(pty_.Master(), buffer, sizeof buffer);
            if (n > 0) got.insert(got.end(), buffer, buffer + n);
        }
        EXPECT_EQ(got, frame) << "round " << int(round);
    }
}

// More than the slave's queue holds, so it arrives over many reads.
TEST_F(SerialPortPtyTest, DeliversALongStreamCompleteInOrderInBoundedChunks) {
    Open();
    const Bytes stream = Pattern(20000, 3);
    pty_.Send(stream);
    ASSERT_TRUE(WaitReceived(stream.size())) << reception_.bytes.size() << " received";
    EXPECT_EQ(reception_.bytes, stream);
    EXPECT_GT(reception_.chunks.size(), 1u);
    for (std::size_t length : reception_.chunks) {
        EXPECT_GE(length, 1u);
        EXPECT_LE(length, std::size_t(QtSerialPort::kMaxChunk));
    }
}

// Sends beyond what the driver takes at once must neither block nor reorder nor lose
// bytes; the rest follows as the far end reads.
TEST_F(SerialPortPtyTest, SendsMoreThanTheDriverQueueHoldsInOrder) {
    Open();
    const Bytes big = Pattern(60000, 1);
    const Bytes small = Pattern(10, 2);
    const Bytes medium = Pattern(3000, 5);
    ASSERT_TRUE(serial_.SendBytes(big.data(), std::uint16_t(big.size())));
    ASSERT_TRUE(serial_.SendBytes(small.data(), std::uint16_t(small.size())));
    ASSERT_TRUE(serial_.SendBytes(medium.data(), std::uint16_t(medium.size())));
    const Bytes expected = Concat({&big, &small, &medium});
    EXPECT_EQ(pty_.Received(expected.size()), expected);
    EXPECT_TRUE(serial_.IsOpen());
    ExpectLinkWorks();
}

// Qt reports a write into a full driver queue (EAGAIN) as ResourceError, the same code
// as a pulled adapter. The line must carry on.
TEST_F(SerialPortPtyTest, FullDriverQueueIsNotAVanishedDevice) {
    Open();
    SetNonBlocking(pty_.Slave());
    Bytes filler;
    const std::uint8_t fill[512] = {};
    for (;;) {
        const ssize_t n = ::write(pty_.Slave(), fill, sizeof fill);
        if (n <= 0) break;
        filler.insert(filler.end(), fill, fill + n);
    }
    ASSERT_EQ(errno, EAGAIN);

    const Bytes frame = Pattern(100, 9);
    ASSERT_TRUE(serial_.SendBytes(frame.data(), std::uint16_t(frame.size())));
    EXPECT_EQ(pty_.Received(filler.size() + frame.size()), Concat({&filler, &frame}));
    EXPECT_TRUE(serial_.IsOpen());
    ExpectLinkWorks();
}

TEST_F(SerialPortPtyTest, DropsBytesTheDriverHeldFromBeforeTheOpening) {
    const Bytes stale = {0x11, 0x22, 0x33, 0x44, 0x55};
    pty_.Send(stale);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            int queued = 0;
            return ::ioctl(pty_.Slave(), FIONREAD, &queued) == 0 &&
                   queued == int(stale.size());
        },
        kPortWaitMs))
        << "the stale bytes never reached the slave's queue";

    Open();
    const Bytes fresh = {0xA1, 0xA2, 0xA3};
    pty_.Send(fresh);
    ASSERT_TRUE(WaitReceived(fresh.size()));
    EXPECT_EQ(reception_.bytes, fresh);
}

TEST(SerialPortOpen, FailuresNameTheirCause) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string regularFile = QDir(dir.path()).filePath("settings.ini").toStdString();
    {
        QFile file(QString::fromStdString(regularFile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    PseudoTerminal pty;
    QtSerialPort holder;
    holder.SetPortName(pty.Path());
    ASSERT_EQ(OpenError(holder), "(opened)");
    PseudoTerminal idle;

    const struct {
        const char* label;
        std::string name;
        std::int32_t rate;
        const char* expected;
    } cases[] = {
        {"missing device", QDir(dir.path()).filePath("ttyNone").toStdString(), 9600,
         PortFailureName(PortFailure::CannotOpen)},
        {"empty name", "", 9600, PortFailureName(PortFailure::CannotOpen)},
        {"regular file", regularFile, 9600, PortFailureName(PortFailure::NotSerial)},
        {"directory", dir.path().toStdString(), 9600, PortFailureName(PortFailure::NotSerial)},
        {"not a terminal", "/dev/null", 9600, PortFailureName(PortFailure::NotSerial)},
        {"held by another component", pty.Path(), 9600, PortFailureName(PortFailure::CannotOpen)},
        {"line settings refused", idle.Path(), 0, PortFailureName(PortFailure::BadSettings)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QtSerialPort serial;
        serial.SetPortName(c.name);
        serial.SetBaudRate(c.rate);
        EXPECT_EQ(OpenError(serial), c.expected);
        EXPECT_FALSE(serial.IsOpen());
        const std::uint8_t byte = 0;
        EXPECT_FALSE(serial.SendBytes(&byte, 1));
    }
    EXPECT_TRUE(holder.IsOpen());
}

// After refusing the settings the port is released again, exclusive lock and all: the
// same component opens it once the rate is sensible, and so would anyone else.
TEST_F(SerialPortPtyTest, RefusedSettingsReleaseThePort) {
    serial_.SetBaudRate(0);
    ASSERT_EQ(OpenError(serial_), PortFailureName(PortFailure::BadSettings));
    serial_.SetBaudRate(19200);
    Open();
    ExpectLinkWorks();
}

// Root opens a TIOCEXCL terminal and a mode-000 device all the same.
TEST_F(SerialPortPtyTest, PortInUseOrForbiddenCannotBeOpened) {
    if (::geteuid() == 0) GTEST_SKIP() << "root bypasses TIOCEXCL and file modes";
    const struct {
        const char* label;
        void (*lock)(const PseudoTerminal&);
        PortFailure failure;
    } cases[] = {
        {"held exclusively elsewhere",
         [](const PseudoTerminal& pty) { ASSERT_EQ(::ioctl(pty.Slave(), TIOCEXCL), 0); }, PortFailure::CannotOpen},
        {"no access",
         [](const PseudoTerminal& pty) { ASSERT_EQ(::chmod(pty.Path().c_str(), 0), 0); }, PortFailure::AccessDenied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PseudoTerminal pty;
        c.lock(pty);
        QtSerialPort serial;
        serial.SetPortName(pty.Path());
        const Refusal refusal = OpenRefusal(serial);
        EXPECT_EQ(refusal.text, PortFailureName(c.failure));
        EXPECT_EQ(refusal.failure, c.failure);
        EXPECT_EQ(refusal.group, "") << "the mode lets no group in";
        EXPECT_FALSE(serial.IsOpen());
    }
}

// A user outside the group a port belongs to is told that it is a matter of rights, and
// which group would let them in; a port another program holds is no such matter, though
// Qt files both under the same error.
TEST(SerialPortOpen, APortTheUserMayNotOpenIsToldApartFromOneInUse) {
    if (const std::string why = testing::CannotDropPrivileges(); !why.empty()) GTEST_SKIP() << why;
    const struct {
        const char* label;
        mode_t mode;
        bool heldElsewhere;
        PortFailure failure;
        const char* group;
    } cases[] = {
        {"the group may use it, the user is not in it", 0660, false, PortFailure::AccessDenied, "dialout"},
        {"only its owner may use it", 0600, false, PortFailure::AccessDenied, ""},
        {"anyone may use it, another program holds it", 0666, true, PortFailure::CannotOpen, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PseudoTerminal pty;
        testing::PortOwnedByDialout(pty.Path(), c.mode);
        if (c.heldElsewhere) {
            ASSERT_EQ(::ioctl(pty.Slave(), TIOCEXCL), 0);
        }
        Refusal refusal;
        {
            testing::AsUnprivilegedUser nobody;
            QtSerialPort serial;
            serial.SetPortName(pty.Path());
            refusal = OpenRefusal(serial);
            EXPECT_FALSE(serial.IsOpen());
        }
        EXPECT_EQ(refusal.text, PortFailureName(c.failure));
        EXPECT_EQ(refusal.failure, c.failure);
        EXPECT_EQ(refusal.group, c.group);
    }
}

TEST_F(SerialPortPtyTest, OpeningTwiceKeepsTheFirstOpening) {
    Open();
    EXPECT_EQ(OpenError(serial_), PortFailureName(PortFailure::AlreadyOpen));
    EXPECT_TRUE(serial_.IsOpen());
    ExpectLinkWorks();
}

// udev's /dev/serial/by-id names are symlinks.
TEST_F(SerialPortPtyTest, OpensThroughASymlink) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string link = QDir(dir.path()).filePath("usb-adapter").toStdString();
    ASSERT_EQ(::symlink(pty_.Path().c_str(), link.c_str()), 0) << std::strerror(errno);
    serial_.SetPortName(link);
    Open();
    ExpectLinkWorks();
}

TEST_F(SerialPortPtyTest, ClosedComponentSendsNothingAndClosesQuietly) {
    const std::uint8_t byte = 0x42;
    EXPECT_NO_THROW(serial_.ClosePort());
    EXPECT_FALSE(serial_.IsOpen());
    EXPECT_FALSE(serial_.SendBytes(&byte, 1));
    EXPECT_NO_THROW(serial_.SetDtr(true));

    Open();
    serial_.ClosePort();
    EXPECT_FALSE(serial_.IsOpen());
    EXPECT_FALSE(serial_.SendBytes(&byte, 1));
    EXPECT_NO_THROW(serial_.ClosePort());

    // Released: it opens again.
    Open();
    ExpectLinkWorks();
}

// Output still queued in the component when it closes is dropped, not sent later or
// waited for: after reopening, the next frame follows at most what the driver had
// already taken.
TEST_F(SerialPortPtyTest, ClosingDropsQueuedOutput) {
    Open();
    const Bytes big = Pattern(60000, 4);
    ASSERT_TRUE(serial_.SendBytes(big.data(), std::uint16_t(big.size())));
    serial_.ClosePort();
    Open();
    const Bytes marker = {0xFE, 0xED, 0xFA, 0xCE};
    ASSERT_TRUE(serial_.SendBytes(marker.data(), std::uint16_t(marker.size())));
    Bytes atMaster;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            atMaster = pty_.Received(0);
            return atMaster.size() >= marker.size() &&
                   std::equal(marker.begin(), marker.end(), atMaster.end() - 4);
        },
        kPortWaitMs));
    EXPECT_LT(atMaster.size(), big.size() + marker.size());
}

// The link closes the port from inside the receive handler when the last answer
// arrives; nothing of that opening may be delivered afterwards.
TEST_F(SerialPortPtyTest, ReceiveHandlerMayCloseThePort) {
    serial_.onBytesReceived = [&](const std::uint8_t*, std::uint16_t length) {
        reception_.chunks.push_back(length);
        serial_.ClosePort();
    };
    Open();
    pty_.Send(Pattern(10000, 6));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reception_.chunks.empty(); }, kPortWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(reception_.chunks.size(), 1u);
    EXPECT_FALSE(serial_.IsOpen());

    QtSerialPort next;
    next.SetPortName(pty_.Path());
    EXPECT_EQ(OpenError(next), "(opened)");
}

// A pty has no modem lines; raising DTR fails in the driver and must change nothing.
TEST_F(SerialPortPtyTest, RaisingDtrWithoutModemLinesIsHarmless) {
    Open();
    EXPECT_NO_THROW(serial_.SetDtr(true));
    EXPECT_TRUE(serial_.IsOpen());
    ExpectLinkWorks();
}

// Closing the master is what pulling a USB adapter looks like to the slave: every read
// fails at once, and Qt 6.4 would report that on every event-loop turn.
TEST_F(SerialPortPtyTest, VanishedDeviceGoesSilentWithoutSpinningAndReopensAfresh) {
    Open();
    auto* port = serial_.findChild<QSerialPort*>();
    ASSERT_NE(port, nullptr);
    int lineErrors = 0;
    QObject::connect(port, &QSerialPort::errorOccurred, [&](QSerialPort::SerialPortError error) {
        if (error == QSerialPort::ReadError || error == QSerialPort::WriteError ||
            error == QSerialPort::ResourceError) {
            ++lineErrors;
        }
    });

    pty_.CloseMaster();
    // Released means Qt's notifier is gone: nothing is left that could spin.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !port->isOpen(); }, kPortWaitMs))
        << lineErrors << " errors reported and the device still held";
    EXPECT_GE(lineErrors, 1);
    EXPECT_LE(lineErrors, 3);

    // To the link it is a device that stopped talking.
    EXPECT_TRUE(serial_.IsOpen());
    const std::uint8_t byte = 0x01;
    EXPECT_FALSE(serial_.SendBytes(&byte, 1));
    EXPECT_NO_THROW(serial_.SetDtr(true));
    EXPECT_TRUE(reception_.bytes.empty());

    serial_.ClosePort();
    EXPECT_FALSE(serial_.IsOpen());
    EXPECT_EQ(OpenError(serial_), PortFailureName(PortFailure::CannotOpen)) << "the pty is gone";

    PseudoTerminal replugged;
    serial_.SetPortName(replugged.Path());
    ASSERT_EQ(OpenError(serial_), "(opened)");
    const Bytes frame = {0x00, 0x7E, 0xFF};
    ASSERT_TRUE(serial_.SendBytes(frame.data(), std::uint16_t(frame.size())));
    EXPECT_EQ(replugged.Received(frame.size()), frame);
    replugged.Send(frame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reception_.bytes.size() >= frame.size(); }, kPortWaitMs));
    EXPECT_EQ(reception_.bytes, frame);
}

}  // namespace
}  // namespace brimsel
