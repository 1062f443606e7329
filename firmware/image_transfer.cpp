// Queues a main program image twice in 32-byte chunks: a programming pass, then a
// verification pass with the same bytes, then a directory request.
#include <algorithm>
#include <cstring>

#include "firmware/firmware_writer.h"
#include "link/requests.h"

namespace brimsel {

FirmwareWriter::FirmwareWriter(DeviceLink& link, ILinkDisplay& display, std::function<void()> requestDirectory)
    : link_(link), display_(display), requestDirectory_(std::move(requestDirectory)) {}

QueueOutcome FirmwareWriter::QueueImage(const std::vector<std::uint8_t>& image) {
    if (image.size() > kMaxImageSize) return Refuse(display_, RefusalReason::ImageTooBig);
    // An empty image has nothing to program; a pass of erased chunks would only wipe the
    // console's first chunk.
    if (image.empty()) return Refuse(display_, RefusalReason::ImageEmpty);
    if (!link_.ActivateComm()) return PortNotOpened(link_.OpeningFailure());
    const std::size_t size = image.size();
    const std::size_t chunks = (size + kChunkSize - 1) / kChunkSize;
    ImageWrite write;
    write.size = size;
    link_.ReserveQueue(link_.Queue().size() + 2 * chunks + 1);
    for (const CommandCode code : {CommandCode::Program, CommandCode::Verify}) {
        for (std::size_t address = 0; address < size; address += kChunkSize) {
            // Every chunk carries 32 bytes: the last one is filled up as erased flash.
            std::uint8_t data[kChunkSize];
            const std::size_t n = std::min(kChunkSize, size - address);
            std::memcpy(data, image.data() + address, n);
            std::memset(data + n, kImagePadding, kChunkSize - n);
            std::uint8_t chunk[kDataChunkHeader + kChunkSize];
            const std::size_t length = EncodeDataChunk({static_cast<std::uint16_t>(address), data}, chunk);
            const std::uint64_t serial = *link_.QueueCommand(code, chunk, static_cast<std::uint8_t>(length + 1));
            if (address == 0) {
                if (code == CommandCode::Program) write.firstProgram = serial;
                else write.firstVerify = serial;
            }
            write.lastVerify = serial;
        }
    }
    write_ = write;
    link_.ShowQueueLength();
    requestDirectory_();
    return {};
}

}  // namespace brimsel
