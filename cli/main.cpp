// brimsel-cli: the device's files and main program from a terminal or a script, on one
// device or on many at once. `brimsel-cli --help` tells the whole of it.
#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QJsonValue>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#ifndef STDERR_FILENO
#define STDERR_FILENO 2
#endif
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "checked_output.h"
#include "cli/cli_options.h"
#include "cli/commands.h"
#include "device_job.h"
#include "json_record.h"
#include "printable.h"
#include "reporter.h"
#include "result_printers.h"
#include "wire_trace.h"
#include "firmware/firmware_writer.h"
#include "platform/ports/port_info.h"
#include "platform/network/network_address.h"
#include "platform/network/qt_network_port.h"
#include "platform/serial/port_names.h"
#include "platform/serial/serial_system.h"
#include "platform/settings/load_save.h"
#include "platform/settings/per_user_store.h"
#include "platform/ports/port_scan.h"
#include "link/cp1251.h"
#include "store/file_store.h"
#include "platform/files/read_file.h"
#include "store/stored_name.h"

using namespace brimsel;
using namespace brimsel::cli;

namespace {

volatile std::sig_atomic_t interrupts = 0;
volatile std::sig_atomic_t lastSignal = 0;

// Ctrl+C, and a terminal hung up or a service manager's stop, all end the run the same way:
// the command on the line answered, the port closed (which releases its lock), the user told.
extern "C" void OnInterrupt(int signal) {
    lastSignal = signal;
    interrupts = interrupts + 1;
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGINT: return "Ctrl+C";
        case SIGTERM: return "SIGTERM";
#ifndef _WIN32
        case SIGHUP: return "SIGHUP";
#endif
        default: return "a signal";
    }
}

void Error(const std::string& text) {
    const std::string line = "brimsel-cli: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

int UsageError(const std::string& text) {
    Error(text);
    std::fputs("Try 'brimsel-cli --help'.\n", stderr);
    return kExitUsage;
}

std::string Hex4(std::uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(v));
    return text;
}

// The settings dialog's probe: every candidate that opens is a port.
int ListPorts(bool json) {
    const std::vector<PortDescription> known = DescribePorts();
    std::vector<PortDescription> found;
    // Each port gets a few seconds to open, so one that hangs holds up no other; one still
    // hanging when the listing is done is left to end with the program. Ports are tried at
    // the line's rate before a device is chosen.
    TimedOpener timed(PortScan::SerialOpener(kRateBeforeChoice), kPortOpenLimit);
    timed.Abandon();
    for (const QString& candidate : ProbeCandidates()) {
        if (!timed.Opens(candidate)) continue;
        const std::string name = candidate.toStdString();
        PortDescription port = DescribePort(SystemPortName(name), known);
        port.name = name;
        found.push_back(std::move(port));
    }
    std::string out;
    if (json) {
        const auto id = [](const std::optional<std::uint16_t>& v) {
            return v ? QJsonValue(QString::fromStdString(Hex4(*v))) : QJsonValue(QJsonValue::Null);
        };
        std::vector<JsonRecord> ports;
        for (const PortDescription& p : found) {
            ports.push_back(JsonRecord()
                                .String("name", p.name)
                                .String("path", p.systemPath)
                                .Value("vendor_id", id(p.vendorId))
                                .Value("product_id", id(p.productId))
                                .String("serial", p.serialNumber)
                                .String("description", p.description)
                                .String("manufacturer", p.manufacturer));
        }
        out = JsonRecord().Array("ports", ports).Text() + "\n";
    } else if (found.empty()) {
        std::fputs("no serial port found (probed COM1 to COM9 and the USB adapters)\n", stderr);
    } else {
        for (const PortDescription& p : found) {
            std::string usb = p.vendorId && p.productId ? Hex4(*p.vendorId) + ":" + Hex4(*p.productId) : "-";
            out += p.name + "  " + p.systemPath + "  usb " + usb + "  serial " +
                   (p.serialNumber.empty() ? "-" : p.serialNumber) + "  " + p.description + "\n";
        }
    }
    StandardOutput().Write(out, true);
    return kExitOk;
}

std::string Utf8Path(const std::filesystem::path& p) {
    const auto s = p.u8string();
    return std::string(s.begin(), s.end());
}

// What the reader's refusal means for the user.
std::string ReadFailure(const std::string& shown, const std::string& reason) {
    if (reason == kFileChanged) return shown + ": cannot read: " + reason + "; try again once it is saved";
    return shown + ": cannot read: " + reason;
}

// Reads the command's input files before any port opens; false after saying why.
bool ReadInput(const Options& o, JobInput& input) {
    input.command = o.command;
    const Operands operands = FindCommand(o.command)->operands;
    std::string reason;
    if (operands == Operands::UploadFiles) {
        // Each file is read twice, a settle apart; read side by side, a batch waits that
        // settle once rather than once a file.
        struct Read {
            std::optional<FileContent> content;
            std::string reason;
        };
        std::vector<std::future<Read>> reads;
        for (const std::string& path : o.operands)
            reads.push_back(std::async(std::launch::async, [path] {
                Read read;
                read.content = ReadFileBytes(path, kUploadReadLimit, read.reason);
                return read;
            }));
        for (std::size_t i = 0; i < o.operands.size(); ++i) {
            const std::string& path = o.operands[i];
            const std::string shown = PrintableText(path);
            Read read = reads[i].get();
            auto& content = read.content;
            reason = read.reason;
            if (!content) {
                Error(ReadFailure(shown, reason));
                return false;
            }
            // Nothing to store: a file emptied as an editor saves it, the wrong one, or an
            // intersection file whose ring block is empty.
            if (NothingToStore(path, content->bytes)) {
                Error(shown + ": refused: the file is empty");
                return false;
            }
            UploadFile file;
            file.shownPath = shown;
            // The window names a file by the full path its dialog returns; so does this.
            std::error_code ec;
            const auto absolute = std::filesystem::absolute(std::filesystem::path(std::u8string(path.begin(), path.end())), ec);
            file.devicePath = ec ? path : Utf8Path(absolute.lexically_normal());
            // A character code page 1251 lacks would be stored as '?': a name no one could tell
            // from others, or delete by what they typed.
            const StoredName stored = MakeStoredName(file.devicePath);
            const StoredNamePlace place = PlaceOfStoredName(file.devicePath, stored);
            if (!stored.outsideCp1251.empty()) {
                const std::string advice = !place.outsideInFolder ? "rename the file"
                                           : place.outsideInFile
                                               ? "they stand in the file's name and in a folder of its path: rename both"
                                               : "they stand in a folder of its path: rename the folder or move the file";
                Error(shown + ": the device cannot store this name: code page 1251 has no " +
                      NameCharacters(stored.outsideCp1251) + "; " + advice);
                return false;
            }
            file.storedName = stored.name;
            file.shownName = place.shown;
            file.nameCut = stored.cut;
            file.lastPartOnly = place.lastPartOnly;
            UploadPlan plan;
            file.dataBytes = PlanUpload(file.devicePath, content->bytes, plan) ? plan.data.size() : 0;
            file.bytes = std::move(content->bytes);
            input.uploads.push_back(std::move(file));
        }
    }
    if (operands == Operands::Image) {
        input.imagePath = PrintableText(o.operands[0]);
        auto content = ReadFileBytes(o.operands[0], kMaxImageSize + 1, reason);
        if (!content) {
            Error(ReadFailure(input.imagePath, reason));
            return false;
        }
        input.image = std::move(content->bytes);
    }
    if (operands == Operands::FileToDelete) {
        input.rmOperand = o.operands[0];
        input.rmKind = o.byName ? RmOperand::Name : o.byIndex ? RmOperand::Number : RmOperand::Either;
    }
    return true;
}

// Two names of one file or device (a link and its target). The library's equivalence
// refuses to compare device nodes, which is what a port is.
bool SameFile(const std::string& a, const std::string& b) {
#ifdef _WIN32
    std::error_code ec;
    return std::filesystem::equivalent(std::filesystem::path(std::u8string(a.begin(), a.end())),
                                       std::filesystem::path(std::u8string(b.begin(), b.end())), ec);
#else
    struct stat one {}, two {};
    return ::stat(a.c_str(), &one) == 0 && ::stat(b.c_str(), &two) == 0 && one.st_dev == two.st_dev &&
           one.st_ino == two.st_ino;
#endif
}

// The network ports' hosts by their first address, looked up side by side within the
// connection's bound: a name not answered in time is compared as it is spelled.
std::map<std::string, std::string> LookUpHosts(const std::vector<std::string>& systemPorts) {
    std::map<std::string, std::string> keys;
    std::set<std::string> hosts;
    for (const std::string& port : systemPorts)
        if (const auto address = ParseNetworkAddress(port)) hosts.insert(address->host);
    if (hosts.empty()) return keys;
    QEventLoop loop;
    std::size_t waiting = hosts.size();
    for (const std::string& host : hosts) {
        QHostInfo::lookupHost(QString::fromStdString(host), &loop, [&, host](const QHostInfo& info) {
            QStringList found;
            for (const QHostAddress& a : info.addresses()) found.push_back(a.toString());
            found.sort();
            if (!found.empty()) keys[host] = found.front().toStdString();
            if (--waiting == 0) loop.quit();
        });
    }
    if (waiting > 0) {
        QTimer::singleShot(std::chrono::milliseconds(QtNetworkPort::kConnectLimit), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return keys;
}

// A trace written into the port would go down the line as text; one written over an input
// file would destroy it before it is read. Both are refused before anything is opened.
std::string TraceClash(const Options& o, const std::vector<std::string>& systemPorts) {
    if (!o.traceFile) return {};
    const auto same = [&](const std::string& other) { return *o.traceFile == other || SameFile(*o.traceFile, other); };
    for (std::size_t i = 0; i < systemPorts.size(); ++i) {
        if (same(systemPorts[i]) || same(SystemPortName(systemPorts[i])))
            return "--trace " + *o.traceFile + ": that is the port " + o.ports[i] +
                   "; the trace would be written into the line";
    }
    if (const Operands operands = FindCommand(o.command)->operands;
        operands == Operands::UploadFiles || operands == Operands::Image) {
        for (const std::string& input : o.operands)
            if (same(input)) return "--trace " + *o.traceFile + ": that is the input file " + input + "; the trace would overwrite it";
    }
    return {};
}

// The port and device the window stored, read as the window reads them (and never
// written), for what the command line leaves open.
bool ApplyStoredSettings(Options& o) {
    if (!o.ports.empty() && o.device) return true;
    StoredSettings stored;
    // What is wrong with the settings file is said in the command line's English, whatever
    // language the window is set to speak.
    const Settings settings = stored.Load([](const std::string& text) { Error("stored settings: " + text); },
                                          StoredSettings::Missing::Leave, Language::English);
    if (o.ports.empty()) {
        if (stored.PortLoaded() && !settings.port.empty()) o.ports.push_back(settings.port);
        if (o.ports.empty()) {
            UsageError("no port given and none stored by the brimsel window; give --port PORT "
                       "(brimsel-cli ports lists them)");
            return false;
        }
    }
    // As the window: with no device chosen the line runs at the rate before a choice, the
    // 9600 timer's.
    static_assert(BaudRate(DeviceProfile::Timer9600) == kRateBeforeChoice);
    if (!o.device) o.device = settings.device.value_or(DeviceProfile::Timer9600);
    return true;
}

// A name stored otherwise than the path reads (cut to what the device keeps, or a long
// path by its file name alone) is said for every device whose listing now holds it, so the
// user knows the name to look for.
void SayStoredNames(Reporter& reporter, const JobInput& input, const std::vector<std::unique_ptr<DeviceJob>>& jobs) {
    for (const UploadFile& file : input.uploads) {
        if (!file.nameCut && !file.lastPartOnly) continue;
        for (const auto& job : jobs) {
            const auto& entries = job->Listing().entries;
            if (std::none_of(entries.begin(), entries.end(),
                             [&](const DirectoryEntry& e) { return e.received && e.name == file.storedName; }))
                continue;
            const std::string why = file.nameCut ? "the device keeps names of at most " + std::to_string(kMaxStoredName) +
                                                       " characters"
                                                 : "a path of more than 200 characters is stored under its file name "
                                                   "alone";
            reporter.Note(job->Port() + ": " + file.shownPath + " is stored as \"" + PrintableText(file.shownName) +
                          "\": " + why);
        }
    }
}

// Standard output and the trace are closed and checked last: output lost on the way is
// said on standard error and turns the exit code into kExitOutput (the highest code wins,
// as it does among devices).
int FinishOutput(int exit, WireTrace* trace) {
    bool lost = false;
    if (trace != nullptr && !trace->Close()) {
        Error(trace->Failure() + "; the trace is incomplete");
        lost = true;
    }
    if (!StandardOutput().Close()) {
        Error("cannot write " + StandardOutput().Failure() + "; the output is incomplete");
        lost = true;
    }
    return lost ? std::max(exit, static_cast<int>(kExitOutput)) : exit;
}

// Forwards to the reporter and ends the event loop after the last device.
class Completion : public IJobObserver {
public:
    Completion(Reporter& reporter, std::vector<std::unique_ptr<DeviceJob>>& jobs)
        : reporter_(reporter), jobs_(jobs) {}
    void Step(const DeviceJob& job, const std::string& text) override { reporter_.Step(job, text); }
    void Finished(const DeviceJob& job) override {
        reporter_.Finished(job);
        if (std::all_of(jobs_.begin(), jobs_.end(), [](const auto& j) { return j->Finished(); }))
            QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    }

private:
    Reporter& reporter_;
    std::vector<std::unique_ptr<DeviceJob>>& jobs_;
};

}  // namespace

int main(int argc, char* argv[]) {
    const auto startedAt = Reporter::Clock::now();
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromLatin1(SettingsStore::kOrganisation));
    QCoreApplication::setApplicationName(QString::fromLatin1(SettingsStore::kApplication));

    std::vector<std::string> arguments;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toStdString());
    Parsed parsed = ParseCommandLine(arguments);
    Options& o = parsed.options;
    if (o.help || o.version) {
        StandardOutput().Write(o.help ? HelpText() : VersionText(), true);
        return FinishOutput(kExitOk, nullptr);
    }
    if (!parsed.error.empty()) return UsageError(parsed.error);
#ifndef _WIN32
    std::signal(SIGPIPE, SIG_IGN);
#endif

    if (o.settingsDir) SettingsStore::UseDirectory(QString::fromStdString(*o.settingsDir));
    const Command& command = *FindCommand(o.command);
    if (command.prints == Printer::Ports) return FinishOutput(ListPorts(o.json), nullptr);
    if (!ApplyStoredSettings(o)) return kExitUsage;

    // usb:SERIAL and usb:VID:PID become the path of the one port they name.
    std::vector<std::string> systemPorts;
    std::vector<PortDescription> known;
    bool described = false;
    for (const std::string& port : o.ports) {
        if (IsNetworkPortName(port)) {
            std::string error;
            if (!ParseNetworkAddress(port, &error)) return UsageError(port + ": " + error);
            systemPorts.push_back(port);
            continue;
        }
        if (!IsUsbSelector(port)) {
            systemPorts.push_back(port);
            continue;
        }
        if (!described) known = DescribePorts();
        described = true;
        std::string error;
        const auto path = ResolveUsbSelector(port, known, error);
        if (!path) {
            Error(port + ": " + error);
            return kExitPort;
        }
        systemPorts.push_back(*path);
    }

    // One port under two names (a link and its target, usb:SERIAL and its path) would be
    // opened twice: an administrator's opening is not kept exclusive by the system.
    // A network port is one server's TCP port, whichever kind and spelling names it.
    const auto lineOf = [](const std::string& systemPort) {
        if (const auto address = ParseNetworkAddress(systemPort)) return address->HostPort();
        return HostSerialSystem().CanonicalPortPath(SystemPortName(systemPort));
    };
    // A host by its addresses: two names of one server (localhost and 127.0.0.1) are one.
    const std::map<std::string, std::string> hostKeys = LookUpHosts(systemPorts);
    const auto keyOf = [&hostKeys](const std::string& systemPort) {
        const auto address = ParseNetworkAddress(systemPort);
        if (!address) return HostSerialSystem().CanonicalPortPath(SystemPortName(systemPort));
        const auto found = hostKeys.find(address->host);
        if (found == hostKeys.end()) return "tcp:" + address->Key();
        return "tcp:" + found->second + "#" + std::to_string(address->port);
    };
    for (std::size_t j = 0; j < systemPorts.size(); ++j) {
        const std::string device = lineOf(systemPorts[j]);
        for (std::size_t i = 0; i < j; ++i) {
            if (keyOf(systemPorts[i]) != keyOf(systemPorts[j])) continue;
            return UsageError(o.ports[j] + ": the port is in use: it is " + o.ports[i] + " under another name (" +
                              device + "); give each port once");
        }
    }

    if (const std::string clash = TraceClash(o, systemPorts); !clash.empty()) return UsageError(clash);

    JobInput input;
    if (!ReadInput(o, input)) return kExitInput;

    Reporter::Mode mode;
    mode.terminal = ::isatty(STDERR_FILENO) != 0;
    mode.quiet = o.quiet;
    mode.events = o.events;
    mode.prints = command.prints;
    Reporter reporter(mode, startedAt);
    std::vector<std::unique_ptr<DeviceJob>> jobs;
    Completion completion(reporter, jobs);
    for (std::size_t i = 0; i < o.ports.size(); ++i)
        jobs.push_back(std::make_unique<DeviceJob>(o.ports[i], systemPorts[i], *o.device, input, completion));
    std::vector<DeviceJob*> view;
    for (auto& job : jobs) view.push_back(job.get());
    reporter.SetJobs(view);

    std::unique_ptr<WireTrace> trace;
    if (o.traceFile) {
        std::FILE* file = std::fopen(o.traceFile->c_str(), "w");
        if (file == nullptr) {
            Error(*o.traceFile + ": cannot write the trace: " + std::strerror(errno));
            return kExitOutput;
        }
        trace = std::make_unique<WireTrace>(file, *o.traceFile, startedAt, jobs.size() > 1);
        for (auto& job : jobs) trace->Attach(*job);
    }

    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
#ifndef _WIN32
    std::signal(SIGHUP, OnInterrupt);
#endif
    int handledInterrupts = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (interrupts != handledInterrupts) {
            handledInterrupts = interrupts;
            const std::string by = SignalName(lastSignal);
            reporter.Note(handledInterrupts == 1
                              ? "interrupted by " + by + ": stopping after the command on the line is answered "
                                "(Ctrl+C again stops at once)"
                              : "interrupted again by " + by + ": stopping now");
            for (auto& job : jobs) job->Interrupt();
        }
        reporter.Tick();
    });
    tick.start(100);  // the progress is redrawn at most ten times a second

    for (auto& job : jobs) {
        reporter.Started(*job);
        job->Start();
    }
    if (!std::all_of(jobs.begin(), jobs.end(), [](const auto& j) { return j->Finished(); })) application.exec();
    tick.stop();

    // With --events the done events carry the result instead.
    if (!o.events && command.prints != Printer::Nothing)
        StandardOutput().Write(PrintedResults(command.prints, jobs, o.json), true);
    if (o.command == "put") SayStoredNames(reporter, input, jobs);
    reporter.Table();
    int worst = kExitOk;
    for (const auto& job : jobs) worst = std::max(worst, job->Result().exit);
    return FinishOutput(worst, trace.get());
}
