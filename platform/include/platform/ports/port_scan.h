#pragma once
// Trying serial ports one after another on a thread of its own, so that a port whose
// opening hangs (a Bluetooth virtual port can take seconds, a driver in trouble longer)
// never holds up a window. Findings come back on the scan object's thread, as signals.
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace brimsel {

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

    // Starts a scan. One still running is stopped first and nothing more of it is reported.
    void Start(Candidates candidates, Opener opener);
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

}  // namespace brimsel
