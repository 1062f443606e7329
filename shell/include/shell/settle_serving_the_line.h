#pragma once
// While the window reads a file to add, the pause between its two readings (read_file.h)
// is spent in the event loop, not asleep: a line already carrying an operation goes on
// being answered, as it is while a dialog is open. Only user input waits, so no second
// action starts inside the first. Installed for the window's lifetime.
#include "platform/files/read_file.h"

namespace brimsel {

class SettleServingTheLine {
public:
    SettleServingTheLine();
    ~SettleServingTheLine();
    SettleServingTheLine(const SettleServingTheLine&) = delete;
    SettleServingTheLine& operator=(const SettleServingTheLine&) = delete;

private:
    FileSettle replaced_;
};

}  // namespace brimsel
