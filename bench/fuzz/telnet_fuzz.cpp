// Feeds arbitrary bytes from a telnet server, cut into arbitrary chunks, through a receiver
// shaped like the network adapter's: a held buffer of fixed size filled a read at a time,
// ScanTelnet steps over it, each step handed to the TelnetClient with a kMaxReply buffer,
// the data bytes copied out, the rest moved to the front for the next read.
//
// Input: the first byte picks the chunking, the rest is what the server sends. Checks:
//  - every step but NeedMore consumes something and no more than is held; NeedMore never
//    leaves kMaxSubnegotiation bytes or more waiting, so the held buffer always has room
//    for a whole read;
//  - data steps never carry an IAC but the one 0xFF of IAC IAC; subnegotiations lie within
//    the held bytes, end in IAC SE and are never longer than kMaxSubnegotiation;
//  - replies fit kMaxReply and are whole option verbs;
//  - the data, replies and events are the same as when the bytes are read in one piece,
//    and so are the bytes left waiting at the end;
//  - what Escape makes of the bytes reads back as the same data, with nothing else in it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "platform/network/telnet_codec.h"

namespace brimsel::fuzz {
namespace {

using namespace brimsel::telnet;

#define CHECK(cond)            \
    do {                       \
        if (!(cond)) abort();  \
    } while (0)

// As the network adapter reads.
constexpr std::size_t kReadChunk = 4096;

struct Outcome {
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> replies;
    std::vector<std::uint32_t> events;  // kind, command and value of each, in turn
    std::vector<std::uint8_t> left;

    bool operator==(const Outcome&) const = default;
};

// One step over `rest`, checked, taken by the client, a data step's bytes into `data`;
// returns the bytes consumed, 0 on NeedMore.
std::size_t TakeStep(std::span<const std::uint8_t> rest, TelnetClient& client, Outcome& out,
                     std::span<const std::uint8_t>& data) {
    data = {};
    const TelnetStep step = ScanTelnet(rest);
    if (step.kind == TelnetStep::Kind::NeedMore) {
        CHECK(step.consumed == 0);
        CHECK(rest.size() < kMaxSubnegotiation);
        return 0;
    }
    CHECK(step.consumed > 0);
    CHECK(step.consumed <= rest.size());
    switch (step.kind) {
        case TelnetStep::Kind::Data:
            if (rest[0] == kIac) {
                CHECK(step.consumed == 2 && rest[1] == kIac);
                CHECK(step.data.size() == 1 && step.data.data() == rest.data() + 1);
            } else {
                CHECK(step.data.data() == rest.data() && step.data.size() == step.consumed);
                for (const std::uint8_t b : step.data) CHECK(b != kIac);
            }
            data = step.data;
            return step.consumed;
        case TelnetStep::Kind::Option:
            CHECK(step.consumed == 3 && rest[0] == kIac && rest[1] == step.verb && rest[2] == step.option);
            break;
        case TelnetStep::Kind::Subnegotiation: {
            CHECK(step.consumed <= kMaxSubnegotiation);
            CHECK(step.payload.data() == rest.data() + 3 && step.payload.size() + 5 == step.consumed);
            CHECK(rest[step.consumed - 2] == kIac && rest[step.consumed - 1] == kSe);
            // Into a buffer of exactly the payload's size, so the sanitizer sees an overrun.
            std::vector<std::uint8_t> body(step.payload.size());
            CHECK(Unescape(step.payload, body) <= body.size());
            break;
        }
        case TelnetStep::Kind::Command: CHECK(step.consumed == 2 && rest[0] == kIac); break;
        case TelnetStep::Kind::Bad: CHECK(rest[0] == kIac && step.consumed <= kMaxSubnegotiation); break;
        case TelnetStep::Kind::NeedMore: break;
    }
    std::array<std::uint8_t, kMaxReply> reply{};
    TelnetEvent event;
    const std::size_t owed = client.Take(step, reply, event);
    CHECK(owed <= kMaxReply && owed % 3 == 0);
    for (std::size_t i = 0; i < owed; i += 3) CHECK(reply[i] == kIac && reply[i + 1] >= kWill);
    out.replies.insert(out.replies.end(), reply.begin(), reply.begin() + owed);
    if (event.kind != TelnetEvent::Kind::None) {
        CHECK(event.kind <= TelnetEvent::Kind::Malformed);
        out.events.insert(out.events.end(), {static_cast<std::uint32_t>(event.kind),
                                             static_cast<std::uint32_t>(event.command), event.value});
    }
    return step.consumed;
}

TelnetClient Started(Outcome& out) {
    TelnetClient client;
    std::array<std::uint8_t, kMaxReply> start{};
    const std::size_t n = client.Start(start);
    out.replies.assign(start.begin(), start.begin() + n);
    return client;
}

// The bytes in one piece, however long.
Outcome ReadWhole(std::span<const std::uint8_t> bytes) {
    Outcome out;
    TelnetClient client = Started(out);
    std::size_t at = 0;
    std::span<const std::uint8_t> data;
    while (const std::size_t n = TakeStep(bytes.subspan(at), client, out, data)) {
        out.data.insert(out.data.end(), data.begin(), data.end());
        at += n;
    }
    out.left.assign(bytes.begin() + at, bytes.end());
    return out;
}

// The network adapter's receiver: what the connection delivers is read into the held buffer
// a read at a time, the steps taken after each read.
class Receiver {
public:
    Receiver() : client_(Started(out_)) {}

    void Deliver(std::span<const std::uint8_t> chunk) {
        while (!chunk.empty()) {
            const std::size_t room = std::min(held_.size() - heldSize_, kReadChunk);
            CHECK(room > 0);
            const std::size_t n = std::min(room, chunk.size());
            std::memcpy(held_.data() + heldSize_, chunk.data(), n);
            heldSize_ += n;
            chunk = chunk.subspan(n);
            TakeSteps();
        }
    }

    Outcome Finish() {
        out_.left.assign(held_.begin(), held_.begin() + heldSize_);
        return out_;
    }

private:
    void TakeSteps() {
        std::size_t at = 0;
        std::size_t dataSize = 0;
        while (at < heldSize_) {
            std::span<const std::uint8_t> data;
            const std::size_t n =
                TakeStep(std::span<const std::uint8_t>(held_.data() + at, heldSize_ - at), client_, out_, data);
            if (n == 0) break;
            at += n;
            // Copied out as the adapter does, into a buffer the size of the held one.
            CHECK(dataSize + data.size() <= data_.size());
            if (!data.empty()) std::memcpy(data_.data() + dataSize, data.data(), data.size());
            dataSize += data.size();
        }
        out_.data.insert(out_.data.end(), data_.begin(), data_.begin() + dataSize);
        std::memmove(held_.data(), held_.data() + at, heldSize_ - at);
        heldSize_ -= at;
        CHECK(heldSize_ < kMaxSubnegotiation);
    }

    Outcome out_;
    TelnetClient client_;
    std::array<std::uint8_t, kReadChunk + kMaxSubnegotiation> held_{};
    std::size_t heldSize_ = 0;
    std::array<std::uint8_t, kReadChunk + kMaxSubnegotiation> data_{};
};

// Chunk sizes from the first input byte: its low bits the largest, the rest a seed.
class Chunking {
public:
    explicit Chunking(std::uint8_t pick) : limit_(kLimits[pick & 7]), state_(0x9E3779B9u ^ (pick >> 3)) {}

    std::size_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return 1 + state_ % limit_;
    }

private:
    static constexpr std::uint32_t kLimits[8] = {1, 2, 5, 17, 63, 65, 700, 6000};
    std::uint32_t limit_;
    std::uint32_t state_;
};

}  // namespace
}  // namespace brimsel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brimsel::fuzz;
    if (size == 0) return 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);

    const Outcome whole = ReadWhole(bytes);
    Receiver receiver;
    Chunking chunking(data[0]);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min(chunking.Next(), bytes.size() - at);
        receiver.Deliver(bytes.subspan(at, n));
        at += n;
    }
    CHECK(receiver.Finish() == whole);
    (void)LooksLikeTelnet(bytes);

    std::vector<std::uint8_t> escaped(2 * bytes.size());
    escaped.resize(Escape(bytes, escaped));
    std::vector<std::uint8_t> back(escaped.size());
    back.resize(Unescape(escaped, back));
    CHECK(std::equal(back.begin(), back.end(), bytes.begin(), bytes.end()));
    const Outcome read = ReadWhole(escaped);
    CHECK(std::equal(read.data.begin(), read.data.end(), bytes.begin(), bytes.end()));
    Outcome quiet;
    (void)Started(quiet);
    CHECK(read.events.empty() && read.left.empty() && read.replies == quiet.replies);
    return 0;
}
