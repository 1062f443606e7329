#include "platform/network/telnet_codec.h"

#include <algorithm>

namespace brimsel::telnet {
namespace {

bool IsOptionVerb(std::uint8_t b) noexcept { return b == kWill || b == kWont || b == kDo || b == kDont; }

// Options each side may run: ours as we offer them, the server's as we take them.
bool WeRun(std::uint8_t option) noexcept { return option == kOptionBinary || option == kOptionComPort; }
bool ServerMayRun(std::uint8_t option) noexcept {
    return option == kOptionBinary || option == kOptionSuppressGoAhead;
}

std::size_t Put(std::span<std::uint8_t> out, std::uint8_t verb, std::uint8_t option) noexcept {
    out[0] = kIac;
    out[1] = verb;
    out[2] = option;
    return 3;
}

}  // namespace

TelnetStep ScanTelnet(std::span<const std::uint8_t> held) noexcept {
    TelnetStep step;
    if (held.empty()) return step;
    if (held[0] != kIac) {
        const auto iac = std::find(held.begin(), held.end(), kIac);
        step.kind = TelnetStep::Kind::Data;
        step.consumed = static_cast<std::size_t>(iac - held.begin());
        step.data = held.first(step.consumed);
        return step;
    }
    if (held.size() < 2) return step;
    const std::uint8_t verb = held[1];
    if (verb == kIac) {
        step.kind = TelnetStep::Kind::Data;
        step.data = held.subspan(1, 1);
        step.consumed = 2;
        return step;
    }
    if (IsOptionVerb(verb)) {
        if (held.size() < 3) return step;
        step.kind = TelnetStep::Kind::Option;
        step.verb = verb;
        step.option = held[2];
        step.consumed = 3;
        return step;
    }
    if (verb != kSb) {
        step.kind = TelnetStep::Kind::Command;
        step.verb = verb;
        step.consumed = 2;
        return step;
    }
    // IAC SB option payload IAC SE; inside, IAC IAC is a data 0xFF. An IAC counts only
    // where its IAC SE would still end within kMaxSubnegotiation bytes, so those bytes
    // always decide: a receiver holding that many is never left waiting.
    std::size_t i = 3;
    for (; i < held.size() && i + 1 < kMaxSubnegotiation; ++i) {
        if (held[i] != kIac) continue;
        if (i + 1 >= held.size()) return step;  // the byte after this IAC is still to come
        if (held[i + 1] == kIac) {
            ++i;
            continue;
        }
        if (held[i + 1] == kSe) {
            step.kind = TelnetStep::Kind::Subnegotiation;
            step.option = held[2];
            step.payload = held.subspan(3, i - 3);
            step.consumed = i + 2;
            return step;
        }
        // IAC and anything else inside a subnegotiation: bad up to that IAC, which may begin
        // a command of its own.
        step.kind = TelnetStep::Kind::Bad;
        step.consumed = i;
        return step;
    }
    if (held.size() < kMaxSubnegotiation) return step;
    // Too long. An IAC standing last is left to begin what follows, as above, so its IAC SE
    // or escaped 0xFF is not split.
    step.kind = TelnetStep::Kind::Bad;
    step.consumed = i == kMaxSubnegotiation - 1 && held[i] == kIac ? i : kMaxSubnegotiation;
    return step;
}

std::size_t Unescape(std::span<const std::uint8_t> payload, std::span<std::uint8_t> out) noexcept {
    std::size_t n = 0;
    for (std::size_t i = 0; i < payload.size(); ++i) {
        out[n++] = payload[i];
        if (payload[i] == kIac && i + 1 < payload.size() && payload[i + 1] == kIac) ++i;
    }
    return n;
}

std::size_t Escape(std::span<const std::uint8_t> data, std::span<std::uint8_t> out) noexcept {
    std::size_t n = 0;
    for (const std::uint8_t b : data) {
        out[n++] = b;
        if (b == kIac) out[n++] = kIac;
    }
    return n;
}

bool LooksLikeTelnet(std::span<const std::uint8_t> start) noexcept {
    return start.size() >= 2 && start[0] == kIac && (IsOptionVerb(start[1]) || start[1] == kSb);
}

std::size_t TelnetClient::Start(std::span<std::uint8_t> out) noexcept {
    // Asked for, so counted as in force: an agreeing answer needs no reply, a refusal
    // turns them off.
    us_[kOptionBinary] = true;
    him_[kOptionBinary] = true;
    us_[kOptionComPort] = true;
    comPort_ = Agreed::Asked;
    std::size_t n = Put(out, kWill, kOptionBinary);
    n += Put(out.subspan(n), kDo, kOptionBinary);
    n += Put(out.subspan(n), kWill, kOptionComPort);
    return n;
}

std::size_t TelnetClient::Command(ComPortCommand command, std::uint32_t value, std::span<std::uint8_t> out) noexcept {
    std::array<std::uint8_t, 4> raw{};
    std::size_t rawSize = 1;
    if (command == ComPortCommand::SetBaudRate) {
        raw = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
               static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
        rawSize = 4;
    } else {
        raw[0] = static_cast<std::uint8_t>(value);
    }
    std::size_t n = 0;
    out[n++] = kIac;
    out[n++] = kSb;
    out[n++] = kOptionComPort;
    out[n++] = static_cast<std::uint8_t>(command);
    n += Escape(std::span<const std::uint8_t>(raw.data(), rawSize), out.subspan(n));
    out[n++] = kIac;
    out[n++] = kSe;
    return n;
}

std::size_t TelnetClient::Take(const TelnetStep& step, std::span<std::uint8_t> reply, TelnetEvent& event) noexcept {
    event = TelnetEvent{};
    switch (step.kind) {
        case TelnetStep::Kind::Option: return TakeOption(step.verb, step.option, reply, event);
        case TelnetStep::Kind::Subnegotiation: TakeSubnegotiation(step, event); return 0;
        case TelnetStep::Kind::Bad: event.kind = TelnetEvent::Kind::Malformed; return 0;
        case TelnetStep::Kind::NeedMore:
        case TelnetStep::Kind::Data:
        case TelnetStep::Kind::Command: return 0;
    }
    return 0;
}

std::size_t TelnetClient::TakeOption(std::uint8_t verb, std::uint8_t option, std::span<std::uint8_t> reply,
                                     TelnetEvent& event) noexcept {
    const bool comPort = option == kOptionComPort;
    switch (verb) {
        case kDo:
            if (comPort && comPort_ != Agreed::Yes) {
                comPort_ = Agreed::Yes;
                event.kind = TelnetEvent::Kind::ComPortAccepted;
            }
            if (us_[option]) return 0;
            if (!WeRun(option)) return Put(reply, kWont, option);
            us_[option] = true;
            return Put(reply, kWill, option);
        case kDont:
            if (comPort && comPort_ != Agreed::No) {
                comPort_ = Agreed::No;
                event.kind = TelnetEvent::Kind::ComPortRefused;
            }
            if (!us_[option]) return 0;
            us_[option] = false;
            return Put(reply, kWont, option);
        case kWill:
            if (him_[option]) return 0;
            if (!ServerMayRun(option)) return Put(reply, kDont, option);
            him_[option] = true;
            return Put(reply, kDo, option);
        case kWont:
            if (!him_[option]) return 0;
            him_[option] = false;
            return Put(reply, kDont, option);
        default: return 0;
    }
}

void TelnetClient::TakeSubnegotiation(const TelnetStep& step, TelnetEvent& event) noexcept {
    if (step.option != kOptionComPort) return;
    std::array<std::uint8_t, kMaxSubnegotiation> body{};
    const std::size_t n = Unescape(step.payload, body);
    if (n < 1 || body[0] < kServerAnswerOffset) {
        // A command from server to client, or nothing: not an answer to anything we asked.
        if (n < 1) event.kind = TelnetEvent::Kind::Malformed;
        return;
    }
    const auto command = static_cast<ComPortCommand>(body[0] - kServerAnswerOffset);
    event.command = command;
    if (command == ComPortCommand::SetBaudRate) {
        if (n < 5) {
            event.kind = TelnetEvent::Kind::Malformed;
            return;
        }
        event.value = (std::uint32_t{body[1]} << 24) | (std::uint32_t{body[2]} << 16) | (std::uint32_t{body[3]} << 8) |
                      std::uint32_t{body[4]};
    } else if (command == ComPortCommand::Signature || command == ComPortCommand::FlowControlSuspend ||
               command == ComPortCommand::FlowControlResume) {
        // The signature is free text; the flow control pair carries nothing.
        event.value = 0;
    } else {
        if (n < 2) {
            event.kind = TelnetEvent::Kind::Malformed;
            return;
        }
        event.value = body[1];
    }
    event.kind = TelnetEvent::Kind::ComPortAnswer;
}

}  // namespace brimsel::telnet
