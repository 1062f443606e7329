#pragma once
// How a command's result prints, by its row's Printer: on standard output once every
// device has ended, in each device's done event, and in its summary line.
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "device_job.h"
#include "json_record.h"

namespace brimsel::cli {

// What goes to standard output: the result of every device that succeeded, as text (named
// by port when there are several) or a JSON object a line; empty for a command that
// prints nothing there.
std::string PrintedResults(Printer printer, const std::vector<std::unique_ptr<DeviceJob>>& jobs, bool json);
// The done event's result: the listing, or the free memory for a command that read it alone.
void AddResult(JsonRecord& done, Printer printer, const DeviceJob& job);
// What the device holds now, for the summary line: "5 files, 64272 bytes free", or
// "64272 bytes free" when only the free memory was read.
std::string HeldText(Printer printer, const DirectoryListing& listing);

}  // namespace brimsel::cli
