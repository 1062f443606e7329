/*
 * Words what a cut write left on the device and what the user should do next. CutMessage gives the
 * full advice, with commands that can be typed as printed, and CutUploadState a short form for a
 * list of files. Both work from the counts and flags in CutWrite alone and ask the device nothing.
 */
#include "cut_message.h"

#include <cstdio>

namespace brimsel::cli {
namespace {

// An address as the console's reports give it: "140h".
std::string HexAddress(unsigned value) {
    // Eight hex digits, the "h" and the final zero of a 32-bit value fit easily.
    char text[16];
    std::snprintf(text, sizeof text, "%Xh", value);
    return text;
}

}  // namespace

std::string CutMessage(const CutWrite& cut, const std::string& file, const std::string& cli) {
    const auto run = [&](const std::string& words) { return "`" + cli + " " + words + "`"; };
    switch (cut.what) {
        case CutWrite::What::None: return {};
        case CutWrite::What::Upload: {
            const std::string number = std::to_string(cut.number);
            // A chunk on the line when it stopped may have been written, unconfirmed.
            const bool unsure = cut.bytesSent > cut.bytesDone;
            // With 200 bytes done, 300 sent and 1000 in all this reads "200 of 1000 bytes went,
            // perhaps 300", followed by the reason for the doubt.
            const std::string went =
                " (" + std::to_string(cut.bytesDone) + " of " + std::to_string(cut.bytesTotal) + " bytes went" +
                (unsure ? ", perhaps " + std::to_string(cut.bytesSent) + ": the answer to the last chunk sent never came"
                        : std::string()) +
                ")";
            // If the unconfirmed chunk was the last one, the file may be whole, so it is called
            // incomplete only with "perhaps".
            const std::string incomplete = unsure && cut.bytesSent == cut.bytesTotal ? ", perhaps incomplete" : " incomplete";
            // Without a listing read on this opening the number is not known: one guessed
            // could name a good file.
            if (cut.created && cut.number > 0)
                return "the device holds " + file + incomplete + went + " as file number " + number +
                       ": remove it with " + run("rm " + number);
            if (cut.created)
                return "the device holds " + file + incomplete + went + ": find its number with " + run("ls") +
                       " and remove it with " + run("rm NUMBER");
            // Here the file is not known to have been created, so the advice is to look at the
            // listing before removing anything by number.
            if (cut.number > 0)
                return "the device may hold " + file + " incomplete as file number " + number + ": check with " +
                       run("ls") + ", remove it with " + run("rm " + number);
            return "the device may hold " + file + " incomplete: check with " + run("ls") +
                   "; if it is listed, remove it with " + run("rm NUMBER") + ", NUMBER its number in the listing";
        }
        case CutWrite::What::Image:
            if (cut.stage == CutWrite::Stage::Programming)
                return "stopped while programming at address " + HexAddress(cut.address) + " (" +
                       std::to_string(cut.bytesDone) + " of " + std::to_string(cut.bytesTotal) +
                       " bytes programmed): the console holds an incomplete program: write it again before "
                       "restarting it";
            // Any stage other than Programming is told as verifying, where the whole image has
            // already gone out.
            return "stopped while verifying at address " + HexAddress(cut.address) +
                   " (the whole image was programmed, not all of it verified): the console holds a program "
                   "that is not verified: write it again before restarting it";
    }
    return {};
}

// Meant for a cut upload: it does not look at cut.what, so the caller must have checked it, as
// DeviceJob::UploadStates does.
std::string CutUploadState(const CutWrite& cut) {
    if (!cut.created) return "the device may hold it incomplete";
    return "the device holds it incomplete, " + std::to_string(cut.bytesDone) + " of " + std::to_string(cut.bytesTotal) +
           " bytes";
}

}  // namespace brimsel::cli
