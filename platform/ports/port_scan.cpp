#include "platform/ports/port_scan.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <atomic>

#include "platform/serial/qt_serial_port.h"

namespace brimsel {

PortScan::PortScan(QObject* parent) : QObject(parent) {}

PortScan::~PortScan() {
    Stop();
    // The threads post to this object: it must outlive them.
    for (const auto& thread : threads_) thread->wait();
}

void PortScan::Start(Candidates candidates, Opener opener, std::chrono::milliseconds openLimit) {
    Stop();
    ForgetFinishedThreads();
    const std::uint64_t scan = scan_;
    running_ = true;
    // Findings are posted to this object's thread and checked there against the scan
    // running now, so a stopped scan's late findings fall away.
    auto report = [this, scan](std::function<void()> step) {
        QMetaObject::invokeMethod(
            this,
            [this, scan, step = std::move(step)] {
                if (scan == scan_) step();
            },
            Qt::QueuedConnection);
    };
    std::unique_ptr<QThread> thread(QThread::create([this, report, candidates = std::move(candidates),
                                                     opener = std::move(opener), openLimit] {
        // Declared first so that it is destroyed last: this thread ends only once every
        // opening it left behind has ended, so no port is held by a finished scan.
        TimedOpener timed(opener, openLimit);
        const QStringList names = candidates ? candidates() : QStringList();
        for (const QString& name : names) {
            if (QThread::currentThread()->isInterruptionRequested()) return;
            if (timed.Opens(name)) report([this, name] { emit Opened(name); });
        }
        report([this] {
            running_ = false;
            emit Finished();
        });
    }));
    thread->start();
    threads_.push_back(std::move(thread));
}

void PortScan::Stop() {
    ++scan_;
    running_ = false;
    for (const auto& thread : threads_) thread->requestInterruption();
}

bool PortScan::Idle() const {
    return std::all_of(threads_.begin(), threads_.end(),
                       [](const std::unique_ptr<QThread>& thread) { return thread->isFinished(); });
}

void PortScan::ForgetFinishedThreads() {
    threads_.erase(std::remove_if(threads_.begin(), threads_.end(),
                                  [](const std::unique_ptr<QThread>& thread) { return thread->isFinished(); }),
                   threads_.end());
}

TimedOpener::TimedOpener(PortScan::Opener opener, std::chrono::milliseconds limit)
    : opener_(std::move(opener)), limit_(limit) {}

TimedOpener::~TimedOpener() {
    for (auto& thread : leftBehind_) {
        if (abandon_) (void)thread.release();  // still running: ends with the process
        else thread->wait();
    }
}

bool TimedOpener::Opens(const QString& name) {
    auto opened = std::make_shared<std::atomic<bool>>(false);
    // A QThread, not a bare thread: the port's notifiers need the event dispatcher it brings.
    std::unique_ptr<QThread> thread(QThread::create([opener = opener_, name, opened] {
        try {
            *opened = opener(name);
        } catch (...) {
        }
    }));
    thread->start();
    if (thread->wait(QDeadlineTimer(limit_))) return *opened;
    leftBehind_.push_back(std::move(thread));
    return false;
}

PortScan::Opener PortScan::SerialOpener(std::int32_t baudRate) {
    return [baudRate](const QString& name) {
        // Made on the scan's thread, so its notifiers belong there too.
        QtSerialPort port;
        port.SetBaudRate(baudRate);
        port.SetParity(Parity::Odd);
        port.SetPortName(name.toStdString());
        try {
            port.OpenPort();
        } catch (const PortError&) {
            return false;
        }
        port.ClosePort();
        return true;
    };
}

}  // namespace brimsel
