// brimsel-cli behind an adapter that holds bytes back (brimsel-sim --latency): one note on
// standard error a run, however many devices it slowed, and the delay in each device's
// done event; a fast line says nothing of it.
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <filesystem>
#include <sstream>

#include "cli_fixture.h"

namespace brimsel::testing {
namespace {

using CliSlowAdapter = CliTest;

// The done events of a run, in order.
std::vector<QJsonObject> SlowAdapterDoneEvents(const std::string& out) {
    std::vector<QJsonObject> done;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const QJsonObject event = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (event["event"].toString() == "done") done.push_back(event);
    }
    return done;
}

// The note's lines in standard error, with the delay each names. The simulated device is
// on a pseudo-terminal, no USB adapter: the note says only the measured delay, and names no
// latency timer file that a pseudo-terminal has not.
std::vector<int> SlowAdapterNotes(const std::string& err, const std::string& port) {
    const QRegularExpression note(
        QStringLiteral("^brimsel-cli: ") + QRegularExpression::escape(QString::fromStdString(port)) +
            QStringLiteral(": the line holds every exchange back by about (\\d+) ms beyond its bytes' own time, so "
                           "writes are slow$"),
        QRegularExpression::MultilineOption);
    std::vector<int> delays;
    for (auto it = note.globalMatch(QString::fromStdString(err)); it.hasNext();) delays.push_back(it.next().captured(1).toInt());
    return delays;
}

TEST_F(CliSlowAdapter, ASlowAdapterIsNotedOnceARunAndInEveryDoneEvent) {
    auto o = Options();
    o.samples = true;
    // Longer than the common 16 ms: a program that takes a ready in late (two devices on a
    // loaded machine) sends its command when the adapter's timer has run part of its time,
    // so it is held back only for the rest. The delay told is then less than the timer, but
    // well over what a fast line ever shows.
    o.latency = std::chrono::milliseconds(40);
    const std::string a = StartDevice(o);
    const std::string b = StartDevice(o);
    const CliRun run = RunCli({"ls", "--events", "--ports", a + "," + b, "--device", "console", "--settings-dir",
                               Scratch().string()});
    ASSERT_EQ(run.exit, 0) << run.err;
    const std::vector<QJsonObject> done = SlowAdapterDoneEvents(run.out);
    ASSERT_EQ(done.size(), 2u) << run.out;
    for (const QJsonObject& event : done) {
        ASSERT_TRUE(event.contains("adapter_delay_ms")) << run.out;
        EXPECT_GE(event["adapter_delay_ms"].toInt(), 8) << run.out;
        EXPECT_LE(event["adapter_delay_ms"].toInt(), 60) << run.out;
    }
    // Whichever device finished first is the one named.
    const std::vector<int> notesA = SlowAdapterNotes(run.err, a);
    const std::vector<int> notesB = SlowAdapterNotes(run.err, b);
    ASSERT_EQ(notesA.size() + notesB.size(), 1u) << run.err;
    const int noted = notesA.empty() ? notesB[0] : notesA[0];
    EXPECT_GE(noted, 8) << run.err;
    EXPECT_LE(noted, 60) << run.err;
}

TEST_F(CliSlowAdapter, AFastLineSaysNothingOfIt) {
    auto o = Options();
    o.samples = true;
    const std::string port = StartDevice(o);
    const CliRun run = RunCli({"ls", "--events", "--port", port, "--device", "console", "--settings-dir",
                               Scratch().string()});
    ASSERT_EQ(run.exit, 0) << run.err;
    const std::vector<QJsonObject> done = SlowAdapterDoneEvents(run.out);
    ASSERT_EQ(done.size(), 1u) << run.out;
    EXPECT_FALSE(done[0].contains("adapter_delay_ms")) << run.out;
    EXPECT_EQ(run.err.find("latency"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace brimsel::testing
