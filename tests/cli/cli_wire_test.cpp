// The command line sends what the window sends: the same file through the window's
// handlers and through brimsel-cli, each against a console of its own, and the two
// consoles must have received the same frames in the same order.
#include "link/outcome.h"
#include "cli_fixture.h"
#include "event_wait.h"
#include "fake_dialogs.h"
#include "fake_listing_view.h"
#include "fakes.h"
#include "platform/wiring/device_wiring.h"
#include "actions/technician_actions.h"

#include <algorithm>

namespace brimsel::testing {
namespace {

class SameBytes : public CliTest {
protected:
    // The window's side, as the main window drives the core: its start-up listing when asked, then
    // one of its handlers with the file chosen in the dialog.
    void AsTheWindow(const std::string& port, const std::string& file, bool listFirst,
                     void (*handler)(IDialogs&, DeviceSession&), const char* endsWith) {
        FakeDisplay display;
        FakeListingView table;
        FakeDialogs dialogs;
        dialogs.chosenFile = file;
        DeviceWiring wiring(display, table, [&](const std::exception& error) { dialogs.ShowError(error.what()); },
                            [&] { return port; });
        wiring.Port().SetBaudRate(1000000);
        DeviceSession& session = wiring.Session();
        const auto settled = [&] { return session.link.Queue().empty() && !wiring.Port().IsOpen(); };
        if (listFirst) {
            session.store.QueueListing();
            ASSERT_TRUE(RunEventsUntil(settled, 60000));
        }
        handler(dialogs, session);
        ASSERT_TRUE(RunEventsUntil(settled, 120000));
        EXPECT_EQ(display.status, endsWith);
        EXPECT_TRUE(dialogs.errors.empty());
    }
    static std::vector<std::string> OnceEach(std::vector<std::string> requests) {
        requests.erase(std::unique(requests.begin(), requests.end()), requests.end());
        return requests;
    }
    void Compare(const std::vector<std::string>& command, const std::string& file, bool listFirst,
                 void (*handler)(IDialogs&, DeviceSession&), const char* endsWith) {
        auto o = Options();
        o.samples = true;
        const std::string windowPort = StartDevice(o);
        const std::string cliPort = StartDevice(o);
        AsTheWindow(windowPort, file, listFirst, handler, endsWith);

        std::vector<std::string> args = command;
        args.insert(args.end(), {file, "--port", cliPort, "--device", "console", "--settings-dir", Scratch().string()});
        const CliRun run = RunCli(args);
        ASSERT_EQ(run.exit, 0) << run.err;

        // A ready frame repeated while the program is busy pulls the same head again, which
        // the protocol allows; the commands and their order are what must agree.
        const auto window = OnceEach(Requests(0));
        const auto cli = OnceEach(Requests(1));
        ASSERT_FALSE(window.empty());
        EXPECT_EQ(cli, window);
        EXPECT_EQ(devices[1]->Files(), devices[0]->Files());
        EXPECT_EQ(devices[1]->Image(), devices[0]->Image());
    }
};

TEST_F(SameBytes, PutSendsWhatTheAddFileButtonSends) {
    for (const char* name : {"plan.ypl", "Перекресток.x0"}) {
        SCOPED_TRACE(name);
        auto content = Pattern(1500, 3);
        content[1029] = 200;  // ring block length of the .x0 file
        content[1030] = 0;
        Compare({"put"}, WriteFile(name, content), true, [](IDialogs& d, DeviceSession& s) { AddFile(d, s.store); },
                OutcomeText(Outcome::Of(Outcome::Kind::Done)).c_str());
        for (auto& d : devices) d->Stop();
        devices.clear();
        traces.clear();
        traceLocks.clear();
    }
}

TEST_F(SameBytes, FlashSendsWhatTheWriteProgramButtonSends) {
    Compare({"flash"}, WriteFile("main.fwb", Pattern(4001, 5)), false,
            [](IDialogs& d, DeviceSession& s) { WriteImage(d, s.firmware); }, OutcomeText(Outcome::Of(Outcome::Kind::Done)).c_str());
}

TEST_F(SameBytes, TheTraceShowsTheFramesAsTheDeviceDoes) {
    auto o = Options();
    o.samples = true;
    const std::string port = StartDevice(o);
    const std::string trace = (Scratch() / "wire.txt").string();
    const CliRun run = RunCli({"ls", "--trace", trace, "--port", port, "--device", "console", "--settings-dir",
                            Scratch().string()});
    ASSERT_EQ(run.exit, 0) << run.err;
    // Each line: seconds, then the line the simulated device writes for the same frame.
    std::vector<std::string> sent;
    std::vector<std::string> described;
    std::ifstream in(trace);
    double last = 0;
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        ASSERT_NE(space, std::string::npos) << line;
        const double t = std::stod(line.substr(0, space));
        EXPECT_GE(t, last);
        last = t;
        const std::string rest = line.substr(space + 1);
        if (rest.rfind("<- ", 0) == 0) sent.push_back(rest);
        described.push_back(rest);
    }
    EXPECT_EQ(sent, Requests(0));
    const auto device = Trace(0);
    for (const char* text : {"   directory request", "   file count 5", "   free memory request",
                             "   entry 4: type 0x5A17, 128 bytes, name \"Перекресток.x1\""}) {
        EXPECT_NE(std::find(described.begin(), described.end(), text), described.end()) << text;
        EXPECT_NE(std::find(device.begin(), device.end(), text), device.end()) << text;
    }
}

}  // namespace
}  // namespace brimsel::testing
