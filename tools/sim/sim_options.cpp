/*
 * Picks where trace lines go: an empty sink when tracing is off, else the caller's sink, else
 * stderr.
 */
#include "sim/sim_options.h"

#include <cstdio>

namespace brimsel::sim {

TraceSink ChooseTraceSink(const SimOptions& options) {
    if (!options.trace) return {};
    if (options.traceSink) return options.traceSink;
    return [](const std::string& line) {
        const std::string text = line + '\n';
        std::fwrite(text.data(), 1, text.size(), stderr);
    };
}

}  // namespace brimsel::sim
