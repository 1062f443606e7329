/*
 * Feeds one PortScan from a replaceable candidate source and opener factory, and relays its Opened
 * signal as Found. Start hands both over, so replacing either later affects only the next scan.
 */
#include "platform/ports/port_finder.h"

#include <utility>

#include "platform/ports/port_info.h"

namespace brimsel {

PortFinder::PortFinder(QObject* parent)
    : QObject(parent), candidates_([] { return ProbeCandidates(); }), opener_(&PortScan::SerialOpener) {
    connect(&scan_, &PortScan::Opened, this, &PortFinder::Found);
}

void PortFinder::SetCandidates(PortScan::Candidates candidates) { candidates_ = std::move(candidates); }

void PortFinder::SetOpener(OpenerAt opener) { opener_ = std::move(opener); }

void PortFinder::Start(std::int32_t baudRate) { scan_.Start(candidates_, opener_(baudRate)); }

void PortFinder::Stop() { scan_.Stop(); }

}  // namespace brimsel
