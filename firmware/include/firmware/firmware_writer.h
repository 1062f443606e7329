#pragma once
// Writing a main program image into the console: the image goes out twice in 32-byte
// chunks, a programming pass and then a verification pass, followed by a directory
// request. The console's answers become status texts; a verification error aborts
// everything at once.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/device_link.h"
#include "link/transfer.h"
#include "link/queue_outcome.h"

namespace brimsel {

inline constexpr std::size_t kMaxImageSize = 65535;

// The chunks one image write queued, by their serial numbers in the link's queue.
struct ImageWrite {
    std::uint64_t firstProgram = 0;
    std::uint64_t firstVerify = 0;
    std::uint64_t lastVerify = 0;
    std::size_t size = 0;
};
inline constexpr std::uint8_t kImagePadding = 0xFF;  // erased flash

class FirmwareWriter {
public:
    FirmwareWriter(DeviceLink& link, ILinkDisplay& display, std::function<void()> requestDirectory);

    // Checks the image first: one of more than kMaxImageSize bytes, or an empty one, is
    // refused (and said on the status line) without opening the port or queueing anything.
    // Otherwise opens the port (ActivateComm), queues both passes and the directory request;
    // when the port cannot be opened, nothing is queued (PortNotOpened).
    // Of a longer file the first kMaxImageSize + 1 bytes suffice.
    QueueOutcome QueueImage(const std::vector<std::uint8_t>& image);

    // The console's reports; `completed` is the chunk a report completes, null for one
    // that completes none (unasked, or not for the chunk on the line).
    void ReportProgram(const ChunkReport& report);
    void ReportVerify(const ChunkReport& report, const CompletedCommand* completed);
    void ReportEepromProgram(const ChunkReport& report);
    void ReportEepromVerify(const ChunkReport& report, const CompletedCommand* completed);
    // A write under way: the pass it is in, the chunk on the way, what is programmed.
    void DescribeCut(CutWrite& cut) const;
    // The same write as progress: the pass, the image's bytes acknowledged in it, the chunk.
    void DescribeTransfer(Transfer& transfer) const;

private:
    // The write whose chunk is the head: the pass it is in and the chunk's number in it.
    // What a progress display shows and what a cut leaves are both told from it.
    struct ChunkUnderWay {
        bool verifying = false;
        std::uint64_t chunk = 0;
    };
    std::optional<ChunkUnderWay> CurrentChunk() const;
    void VerifyFailed(const ChunkReport& report, bool eeprom);

    DeviceLink& link_;
    ILinkDisplay& display_;
    std::function<void()> requestDirectory_;
    // The last write queued, until its last verify chunk checked out or it failed.
    std::optional<ImageWrite> write_;
};

}  // namespace brimsel
