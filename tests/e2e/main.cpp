#include <QCoreApplication>
#include <QSerialPort>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

// `test_e2e --hold-port PATH` holds a serial port open, as another program would, until it
// is killed; the tests start it to see how the program meets a port in use.
static int HoldPort(const char* path) {
    QSerialPort port;
    port.setPortName(QString::fromLocal8Bit(path));
    if (!port.open(QIODevice::ReadWrite)) {
        std::printf("failed\n");
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    for (;;) port.waitForReadyRead(1000), port.readAll();
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--hold-port") == 0) return HoldPort(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
