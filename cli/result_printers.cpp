/*
 * Formats the listings of finished jobs, the Printer choosing between free memory alone and the
 * whole listing; PrintedResults filters by printer and exit code itself, while AddResult and
 * HeldText format whatever they are given.
 */
#include "result_printers.h"

#include "listing_output.h"

namespace brimsel::cli {

std::string PrintedResults(Printer printer, const std::vector<std::unique_ptr<DeviceJob>>& jobs, bool json) {
    std::string out;
    if (printer != Printer::Listing && printer != Printer::FreeMemory) return out;
    for (const auto& job : jobs) {
        if (job->Result().exit != kExitOk) continue;
        const DirectoryListing& listing = job->Listing();
        if (printer == Printer::FreeMemory) {
            // An absent free memory value is written as 0, so the field is there in every object.
            if (json) out += JsonRecord().String("port", job->Port()).Number("free", listing.freeMemory.value_or(0)).Text() + "\n";
            else out += (jobs.size() > 1 ? job->Port() + ": " : std::string()) + FreeText(listing) + "\n";
        } else if (json) {
            out += ListingJson(job->Port(), listing).Text() + "\n";
        } else {
            // The count is of the jobs given, not of those that succeeded: with two devices and
            // one failed, the other's listing still gets its port heading.
            if (jobs.size() > 1) out += job->Port() + ":\n";
            out += ListingText(listing);
        }
    }
    return out;
}

void AddResult(JsonRecord& done, Printer printer, const DeviceJob& job) {
    if (printer == Printer::FreeMemory) done.Number("free", job.Listing().freeMemory.value_or(0));
    else done.Object("listing", ListingJson(job.Port(), job.Listing()));
}

std::string HeldText(Printer printer, const DirectoryListing& listing) {
    return printer == Printer::FreeMemory ? FreeText(listing) : FilesAndFree(listing);
}

}  // namespace brimsel::cli
