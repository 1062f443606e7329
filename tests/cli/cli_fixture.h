/*
 * Runs the command-line program as a child process and gathers its exit code and output, while
 * simulated devices run inside the test process. A test calls StartDevice for a port path, passes
 * that path among the words given to RunCli, then checks the returned CliRun together with the
 * device's files and trace. Launch and Wait are the two halves of RunCli, split so that a test can
 * act while the program is still running. Devices and the scratch folder last until the fixture is
 * destroyed.
 */
#pragma once
// brimsel-cli run as a program against simulated devices on pseudo-terminals. Each test
// starts the devices it needs in this process, so it can read back what they hold.
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "e2e_fixture.h"  // Pattern
#include "sim/pty_simulator.h"

namespace brimsel::testing {

struct CliRun {
    int exit = -1;
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
protected:
    // Devices stop before their files go. The error_code overload keeps a failed removal from
    // throwing out of the destructor.
    ~CliTest() override {
        for (auto& d : devices) d->Stop();
        std::error_code ec;
        if (!scratch.empty()) std::filesystem::remove_all(scratch, ec);
    }

    static sim::SimOptions Options() {
        sim::SimOptions o;
        o.readyInterval = std::chrono::milliseconds(20);
        return o;
    }
    // Starts a simulated device; its requests as traced ("<- " lines) are collected.
    std::string StartDevice(sim::SimOptions options = Options()) {
        auto lines = std::make_shared<std::vector<std::string>>();
        auto lock = std::make_shared<std::mutex>();
        options.trace = true;
        // The sink holds its own shared pointers, so the lines and their mutex live as long as
        // either the sink or the fixture needs them.
        options.traceSink = [lines, lock](const std::string& line) {
            std::lock_guard guard(*lock);
            lines->push_back(line);
        };
        traces.push_back(lines);
        traceLocks.push_back(lock);
        devices.push_back(std::make_unique<sim::PtySimulator>(std::move(options)));
        devices.back()->Start();
        return devices.back()->SlavePath();
    }
    // Returns a copy made under the lock, so the caller can walk it while the device goes on
    // adding lines.
    std::vector<std::string> Trace(std::size_t device) const {
        std::lock_guard guard(*traceLocks[device]);
        return *traces[device];
    }
    // The frames the device received, in order.
    std::vector<std::string> Requests(std::size_t device) const {
        std::vector<std::string> requests;
        for (const std::string& line : Trace(device))
            if (line.rfind("<- ", 0) == 0) requests.push_back(line);
        return requests;
    }

    static QStringList Args(const std::vector<std::string>& words) {
        QStringList args;
        for (const std::string& w : words) args << QString::fromStdString(w);
        return args;
    }
    static CliRun Wait(QProcess& process, int timeoutMs = 120000) {
        EXPECT_TRUE(process.waitForFinished(timeoutMs)) << "brimsel-cli did not end";
        CliRun run;
        // A crash gives -1, which keeps it apart from the codes the program returns itself.
        run.exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = process.readAllStandardOutput().toStdString();
        run.err = process.readAllStandardError().toStdString();
        return run;
    }
    static void Launch(QProcess& process, const std::vector<std::string>& words) {
        process.start(QStringLiteral(BRIMSEL_CLI_PATH), Args(words));
        // ASSERT_TRUE needs a void function and leaves only this one, so a caller still goes on to
        // Wait after a failed start.
        ASSERT_TRUE(process.waitForStarted());
    }
    // brimsel-cli run as nobody, without supplementary groups (setpriv), as a technician
    // outside the dialout group runs it.
    CliRun RunCliAsNobody(const std::vector<std::string>& words, int timeoutMs = 120000) {
        QProcess process;
        QStringList args = {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                            QStringLiteral("--clear-groups"), QStringLiteral("--"), QStringLiteral(BRIMSEL_CLI_PATH)};
        args += Args(words);
        process.start(QStringLiteral("setpriv"), args);
        EXPECT_TRUE(process.waitForStarted()) << "setpriv";
        return Wait(process, timeoutMs);
    }
    CliRun RunCli(const std::vector<std::string>& words, int timeoutMs = 120000) {
        QProcess process;
        Launch(process, words);
        return Wait(process, timeoutMs);
    }

    std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const auto path = Scratch() / name;
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the path is returned. A folder within the name must already exist.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    std::filesystem::path Scratch() {
        // Made on first use, which must be inside a running test because the name comes from
        // current_test_info. The process id keeps parallel runs apart.
        if (scratch.empty()) {
            scratch = std::filesystem::temp_directory_path() /
                      ("brimsel-cli-" + std::to_string(::getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
            std::filesystem::create_directories(scratch);
        }
        return scratch;
    }

    // The first three vectors share one index, in order of StartDevice calls. Clearing devices
    // alone breaks this: devices[0] is then the new device, while Trace(0) still reads the first
    // one started.
    std::vector<std::unique_ptr<sim::PtySimulator>> devices;
    std::vector<std::shared_ptr<std::vector<std::string>>> traces;
    std::vector<std::shared_ptr<std::mutex>> traceLocks;
    std::filesystem::path scratch;
};

}  // namespace brimsel::testing
