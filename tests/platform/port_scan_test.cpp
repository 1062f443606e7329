// The port scan on its own thread: what it reports, and that a scan stopped or replaced
// while a port hangs reports nothing afterwards.
#include "platform/ports/port_scan.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "gate.h"

namespace brimsel {
namespace {

constexpr int kScanWaitMs = 10000;

using testing::Gate;

QStringList Names(const QSignalSpy& spy) {
    QStringList names;
    for (const auto& arguments : spy) names << arguments.at(0).toString();
    return names;
}

TEST(PortScan, ReportsThePortsThatOpenInOrderThenFinishes) {
    PortScan scan;
    QSignalSpy opened(&scan, &PortScan::Opened);
    QSignalSpy finished(&scan, &PortScan::Finished);
    scan.Start([] { return QStringList{"COM1", "COM2", "COM3", "COM4"}; },
               [](const QString& name) {
                   if (name == QLatin1String("COM3")) throw std::runtime_error("driver trouble");
                   return name != QLatin1String("COM2");
               });
    EXPECT_TRUE(scan.Running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, kScanWaitMs));
    EXPECT_FALSE(scan.Running());
    EXPECT_EQ(Names(opened), (QStringList{"COM1", "COM4"})) << "a throwing opener counts as not opened";
}

TEST(PortScan, APortThatHangsInItsOpeningHoldsUpNoPortAfterIt) {
    Gate gate;
    {
        PortScan scan;
        QSignalSpy opened(&scan, &PortScan::Opened);
        QSignalSpy finished(&scan, &PortScan::Finished);
        scan.Start([] { return QStringList{"COM1", "COM2"}; },
                   [&](const QString& name) {
                       if (name == QLatin1String("COM1")) gate.Wait();
                       return true;
                   },
                   std::chrono::milliseconds(200));
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, kScanWaitMs));
        EXPECT_EQ(Names(opened), QStringList{"COM2"}) << "COM1 ran out of time and counts as not found";
        EXPECT_FALSE(scan.Idle()) << "COM1's opening is still waited for";
        gate.Open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return scan.Idle(); }, kScanWaitMs));
    }
}

TEST(PortScan, AReplacedScanReportsNothingOnceItsHangingPortComesBack) {
    PortScan scan;
    QSignalSpy opened(&scan, &PortScan::Opened);
    QSignalSpy finished(&scan, &PortScan::Finished);
    Gate gate;
    scan.Start([] { return QStringList{"COM7", "COM8"}; },
               [&](const QString&) {
                   gate.Wait();
                   return true;
               });
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Reached(); }, kScanWaitMs));

    // Shown again while COM7 hangs: a new scan starts at once.
    scan.Start([] { return QStringList{"COM12"}; }, [](const QString&) { return true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, kScanWaitMs));
    EXPECT_EQ(Names(opened), QStringList{"COM12"});

    // COM7 comes back; whatever the old scan posted before its thread ended is delivered.
    gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan.Idle(); }, kScanWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(Names(opened), QStringList{"COM12"});
    EXPECT_EQ(finished.count(), 1);
}

TEST(PortScan, AStoppedScanTriesNoFurtherPortAndIsWaitedForWhenDestroyed) {
    Gate gate;
    std::atomic<bool> triedAfterStop = false;
    {
        PortScan scan;
        scan.Start([] { return QStringList{"COM1", "COM2"}; },
                   [&](const QString& name) {
                       if (name == QLatin1String("COM1")) gate.Wait();
                       else triedAfterStop = true;
                       return true;
                   });
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Reached(); }, kScanWaitMs));
        scan.Stop();
        EXPECT_FALSE(scan.Running());
        gate.Open();
        // Destroyed while COM1 may still be in its opening: the destructor waits for it
        // (a thread destroyed while running would abort the test).
    }
    EXPECT_FALSE(triedAfterStop);
}

}  // namespace
}  // namespace brimsel
