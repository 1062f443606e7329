#pragma once
// What the operation under way is doing, as the core counts it: which stage, how far, and
// for an upload or an image write the file or the address. Asked at any moment
// (DeviceLink::CurrentTransfer), it is worked out from the serial numbers of the commands
// the features queued and the head's, the same reckoning that says what a write cut
// part-way left on the device (CutWrite): nothing is counted on the receive path for it,
// and asking allocates nothing, so a program may ask after every event.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brimsel {

struct Transfer {
    enum class Stage {
        None,         // nothing that carries data: a delete, an erase, or nothing at all
        Listing,      // reading the directory: done and total count its entries
        Creating,     // an upload's create request is on its way
        Data,         // an upload's data: done and total count its data bytes
        Programming,  // an image's first pass: bytes of the image programmed
        Verifying,    // its second pass: bytes of the image verified
    };
    Stage stage = Stage::None;
    // Creating, Data: the file (UTF-8, without the padding space); a view of the feature's
    // own record, good until the link handles the next answer.
    std::string_view name;
    std::size_t done = 0;      // acknowledged by the device, in this stage
    std::size_t total = 0;
    std::uint16_t address = 0; // Programming, Verifying: the chunk on its way

    bool Writing() const noexcept { return stage >= Stage::Creating; }
    bool Image() const noexcept { return stage == Stage::Programming || stage == Stage::Verifying; }
    // Over the whole write, an image's two passes one after the other: what a progress
    // bar shows and a rate is taken of.
    std::uint64_t WriteDone() const noexcept {
        return stage == Stage::Verifying ? std::uint64_t{total} + done : std::uint64_t{done};
    }
    std::uint64_t WriteTotal() const noexcept { return Image() ? 2 * std::uint64_t{total} : std::uint64_t{total}; }
};

}  // namespace brimsel
