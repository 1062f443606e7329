#pragma once
// Trying serial ports one after another on a thread of its own, so that a port whose
// opening hangs (a Bluetooth virtual port can take seconds, a driver in trouble longer)
// never holds up a window. Findings come back on the scan object's thread, as signals.
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace brimsel {

// The longest one port may take to open before a listing moves on: a Bluetooth port takes a
// second or two; a port whose driver hangs (or a COM name mapped to a line that never
// answers) may take for ever, and would otherwise hold up every port after it.
inline constexpr std::chrono::milliseconds kPortOpenLimit{3000};

class PortScan : public QObject {
    Q_OBJECT
public:
    // Tries one name: true when the port opened (and was closed again). Runs on the scan's
    // thread; exceptions count as false.
    using Opener = std::function<bool(const QString& name)>;
    // The names to try, in order. Runs on the scan's thread, so asking the system for its
    // ports does not hold up the window either.
    using Candidates = std::function<QStringList()>;

    explicit PortScan(QObject* parent = nullptr);
    // Stops and waits for the name being tried, if any.
    ~PortScan() override;

    // Starts a scan, giving each name at most `openLimit` to open. One still running is
    // stopped first and nothing more of it is reported.
    void Start(Candidates candidates, Opener opener, std::chrono::milliseconds openLimit = kPortOpenLimit);
    // Stops after the name being tried; nothing more of this scan is reported.
    void Stop();
    // Between Start and Finished (or Stop).
    bool Running() const { return running_; }
    // Every thread started here has ended, a stopped scan's too: no port is held by a scan.
    bool Idle() const;

    // Opens a port the way the link does (QtSerialPort, odd parity, `baudRate`) and closes it.
    static Opener SerialOpener(std::int32_t baudRate);

signals:
    // Each port that opened, in the order tried.
    void Opened(const QString& name);
    // The scan tried every name.
    void Finished();

private:
    void ForgetFinishedThreads();

    std::vector<std::unique_ptr<QThread>> threads_;
    // Which Start the findings belong to; those of older scans are dropped.
    std::uint64_t scan_ = 0;
    bool running_ = false;
};

// Tries names one at a time, each on a thread of its own, waiting at most `limit` for it. A
// name still in its opening when its time is up counts as not opened and is left to its
// thread, which closes the port if it ever opens; the destructor waits for those threads.
class TimedOpener {
public:
    TimedOpener(PortScan::Opener opener, std::chrono::milliseconds limit);
    ~TimedOpener();
    TimedOpener(const TimedOpener&) = delete;
    TimedOpener& operator=(const TimedOpener&) = delete;

    // True when the port opened (and was closed again) within the limit; an exception from
    // the opener counts as false.
    bool Opens(const QString& name);
    // For a program about to end: the destructor leaves the openings still hanging to the
    // end of the process instead of waiting for them.
    void Abandon() { abandon_ = true; }

private:
    PortScan::Opener opener_;
    std::chrono::milliseconds limit_;
    std::vector<std::unique_ptr<QThread>> leftBehind_;
    bool abandon_ = false;
};

}  // namespace brimsel
