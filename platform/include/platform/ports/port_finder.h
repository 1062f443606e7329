#pragma once
// The settings dialog's port probe: which port names it tries, and how it tries one at the
// chosen device's rate. It never touches the window's live port: each name is opened by a
// port object of its own (odd parity, the given rate) on PortScan's thread, and closed at
// once. The main window owns one for the whole run and lends it to each settings dialog it
// opens, so closing a dialog while a port hangs in its opening never waits for that port.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

#include "platform/ports/port_scan.h"

namespace brimsel {

class PortFinder : public QObject {
    Q_OBJECT
public:
    // How one name is tried at a line rate; runs on the scan's thread.
    using OpenerAt = std::function<PortScan::Opener(std::int32_t baudRate)>;

    // Tries COM1 to COM9, then the ports the system reports (ProbeCandidates), each with
    // PortScan::SerialOpener.
    explicit PortFinder(QObject* parent = nullptr);

    // The names to try, in order; asked anew on the scan's thread at every Start.
    void SetCandidates(PortScan::Candidates candidates);
    void SetOpener(OpenerAt opener);

    // Tries every name at `baudRate`. A search still running is stopped first and nothing
    // more of it is reported. Returns at once.
    void Start(std::int32_t baudRate);
    // Stops after the name being tried; nothing more of this search is reported.
    void Stop();
    // Between Start and the last name tried (or Stop).
    bool Running() const { return scan_.Running(); }
    // No thread of any search is left, a stopped one's included: no port is held by it.
    bool Idle() const { return scan_.Idle(); }

signals:
    // Each port that opened, in the order tried, on this object's thread.
    void Found(const QString& name);

private:
    PortScan scan_;
    PortScan::Candidates candidates_;
    OpenerAt opener_;
};

}  // namespace brimsel
