/*
 * Tests a telnet codec by feeding byte streams to its scanner and option-negotiating client and
 * comparing readable text of what comes out. Receiver is the path the stream tests share:
 * ScanTelnet cuts held bytes into steps, Record checks each step and writes it down, and
 * TelnetClient::Take turns it into reply bytes and events. Tables of cases go through Fed or
 * ExpectConversation, which repeat the stream cut in two at different places, because the result
 * must not depend on how the network splits it. The last tests let a client talk to another client
 * or to a small server until nobody owes a reply, and check the bytes of outgoing commands.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/network/telnet_codec.h"

namespace brimsel::telnet {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Glues byte runs together in the order given, so a case can mix fixed sequences with computed
// fills such as Bytes(70, 'A').
Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Two lower-case digits per byte with single spaces between them and none at the ends: {0xFF,
// 0xFB} gives "ff fb". No bytes give an empty string, which is how the tables say that nothing is
// owed.
std::string Hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : bytes) {
        if (!text.empty()) text += ' ';
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// Only an answer carries its command number and value into the text: command 1 with 19200 becomes
// "answer 1 19200". The expected events in the tables are compared with these exact words, so a
// change of wording here breaks them.
std::string EventText(const TelnetEvent& event) {
    switch (event.kind) {
        case TelnetEvent::Kind::None: return "none";
        case TelnetEvent::Kind::ComPortAccepted: return "accepted";
        case TelnetEvent::Kind::ComPortRefused: return "refused";
        case TelnetEvent::Kind::ComPortAnswer:
            return "answer " + std::to_string(static_cast<int>(event.command)) + " " + std::to_string(event.value);
        case TelnetEvent::Kind::Malformed: return "malformed";
    }
    // Reached only by a kind that is none of the enumerators; the switch has no default.
    return "?";
}

// What a receiver makes of the bytes, fed chunk by chunk with the bytes not yet consumed
// kept: the steps, with each run of data told whole (where a run is cut into steps depends
// on the chunking, its bytes do not), and what the client owes and reports for them.
struct Receiver {
    // The new bytes go behind those left from the last chunk, and scanning starts again at the
    // front of what is held. The steps' spans point into held, so nothing may be added to or
    // erased from it until the loop is over.
    void Feed(const Bytes& chunk) {
        held.insert(held.end(), chunk.begin(), chunk.end());
        std::size_t at = 0;
        for (;;) {
            const std::span<const std::uint8_t> rest(held.data() + at, held.size() - at);
            const TelnetStep step = ScanTelnet(rest);
            // The normal way out of the loop: an empty rest also needs more, so a stream that is
            // used up ends here too. A waiting step must consume nothing, or the start of an
            // unfinished sequence would be missing when the next chunk arrives.
            if (step.kind == TelnetStep::Kind::NeedMore) {
                ASSERT_EQ(step.consumed, 0u);
                break;
            }
            // A step that consumed nothing would be scanned again for good; one that consumed more
            // than was there would push the next span past the end of held.
            ASSERT_GT(step.consumed, 0u);
            ASSERT_LE(step.consumed, rest.size());
            Record(step, rest);
            // The reply and the event are new for each step, so an event told once cannot be
            // counted again for a later step.
            std::array<std::uint8_t, kMaxReply> reply{};
            TelnetEvent event;
            const std::size_t n = client.Take(step, reply, event);
            ASSERT_LE(n, kMaxReply);
            owed.insert(owed.end(), reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(n));
            if (event.kind != TelnetEvent::Kind::None) events.push_back(EventText(event));
            at += step.consumed;
        }
        // Drops just the consumed front. The unfinished tail stays for the next Feed, and the
        // tests look at held to see that exactly that tail was left.
        held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(at));
    }

    // Checks that a step's spans and lengths fit the bytes it was cut from, then notes it in seen.
    // Data is only collected, so that neighbouring data steps merge into one entry; any other step
    // first flushes what was collected.
    void Record(const TelnetStep& step, std::span<const std::uint8_t> rest) {
        if (step.kind == TelnetStep::Kind::Data) {
            if (rest[0] == kIac) {
                // IAC IAC: the second 0xFF is the data byte.
                ASSERT_EQ(step.consumed, 2u);
                ASSERT_EQ(step.data.size(), 1u);
                ASSERT_EQ(step.data.data(), rest.data() + 1);
            } else {
                // Plain data is a view of the input itself, not a copy, and stops before the first
                // IAC, so every byte consumed is a data byte.
                ASSERT_EQ(step.data.data(), rest.data());
                ASSERT_EQ(step.data.size(), step.consumed);
                ASSERT_EQ(std::find(step.data.begin(), step.data.end(), kIac), step.data.end());
            }
            data.insert(data.end(), step.data.begin(), step.data.end());
            return;
        }
        // Flushing before the step is noted keeps the order of the stream: 'x' followed by an
        // option must read as data, then option.
        Flush();
        switch (step.kind) {
            case TelnetStep::Kind::Option:
                ASSERT_EQ(step.consumed, 3u);
                seen.push_back("option " + Hex(std::array{step.verb, step.option}));
                break;
            case TelnetStep::Kind::Subnegotiation:
                // The payload starts behind IAC, SB and the option byte, and the two bytes of IAC
                // SE follow it, hence the 5. A payload of 65 00 00 4b 00 is 5 bytes and consumes
                // 10. It is still escaped here, so a doubled 0xFF counts as two.
                ASSERT_EQ(step.payload.data(), rest.data() + 3);
                ASSERT_EQ(step.consumed, step.payload.size() + 5);
                ASSERT_LE(step.consumed, kMaxSubnegotiation);
                seen.push_back("sb " + Hex(std::array{step.option}) + ": " + Hex(step.payload));
                break;
            case TelnetStep::Kind::Command:
                ASSERT_EQ(step.consumed, 2u);
                seen.push_back("command " + Hex(std::array{step.verb}));
                break;
            case TelnetStep::Kind::Bad: seen.push_back("bad " + std::to_string(step.consumed)); break;
            // Neither gets here: Feed breaks on NeedMore before recording, and Data has returned
            // above. They are listed so that the switch names every kind.
            case TelnetStep::Kind::NeedMore:
            case TelnetStep::Kind::Data: break;
        }
    }

    // Ends the current run of data. An empty run leaves no entry, so two options in a row have
    // nothing between them in seen.
    void Flush() {
        if (!data.empty()) seen.push_back("data " + Hex(data));
        data.clear();
    }

    // Flushes first, since a stream that ends in data has its last run still uncollected. Feeding
    // more after this call would start a new data entry even where the run goes on.
    std::vector<std::string> Seen() {
        Flush();
        return seen;
    }

    TelnetClient client;
    // Bytes received but not yet consumed; what is left after Feed is the start of an unfinished
    // sequence, or nothing.
    Bytes held;
    // The run of data not yet in seen, with escapes already resolved: IAC IAC adds a single 0xFF.
    Bytes data;
    std::vector<std::string> seen;
    Bytes owed;  // replies to the server, in order
    std::vector<std::string> events;
};

// The stream fed whole, in two parts at `cut`, or (cut 0) as it stands.
template <typename Prepare>
Receiver Fed(const Bytes& stream, std::size_t cut, Prepare prepare) {
    Receiver r;
    // Runs before the first byte is fed, so a client that has to send its opening requests first
    // can do so here. The cut must not lie beyond the end of the stream.
    prepare(r);
    if (cut == 0) {
        r.Feed(stream);
    } else {
        r.Feed(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)));
        r.Feed(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(cut), stream.end()));
    }
    return r;
}

// For tests of the scanner alone: the client has not been started, so its replies and events are
// of no interest here.
Receiver Fed(const Bytes& stream, std::size_t cut = 0) {
    return Fed(stream, cut, [](Receiver&) {});
}

std::string Data(const Bytes& bytes) { return "data " + Hex(bytes); }

// A subnegotiation of exactly `size` bytes as sent, its payload 'A's.
Bytes SubnegotiationOf(std::size_t size) {
    // Three bytes open it and two close it, which leaves size - 5 for the payload. A size below 5
    // would wrap around to a huge count.
    return Joined({{kIac, kSb, kOptionComPort}, Bytes(size - 5, 'A'), {kIac, kSe}});
}

struct DecodeCase {
    const char* name;
    Bytes stream;  // nothing in it waits for more
    // In the wording of Receiver::seen, with neighbouring data merged into one entry.
    std::vector<std::string> steps;
};

std::vector<DecodeCase> DecodeCases() {
    const Bytes longest = SubnegotiationOf(kMaxSubnegotiation);
    // 73 bytes come before its IAC SE, 3 of opening and 70 'A's. The scanner gives up after
    // kMaxSubnegotiation of them, so 73 - kMaxSubnegotiation 'A's come out as plain data and the
    // IAC SE as a lone command.
    const Bytes tooLong = Joined({{kIac, kSb, kOptionComPort}, Bytes(70, 'A'), {kIac, kSe, kIac, kWill, 1, 'Z'}});
    return {
        {"a run of data", {'a', 'b', 'c'}, {Data({'a', 'b', 'c'})}},
        {"IAC IAC is one data 0xFF", {'a', kIac, kIac, 'b'}, {Data({'a', 0xFF, 'b'})}},
        {"a run of escaped 0xFF", {kIac, kIac, kIac, kIac, kIac, kIac}, {Data({0xFF, 0xFF, 0xFF})}},
        {"every option verb, between data",
         {'x', kIac, kWill, 3, kIac, kWont, 1, kIac, kDo, 44, 'y', kIac, kDont, 1},
         {Data({'x'}), "option fb 03", "option fc 01", "option fd 2c", Data({'y'}), "option fe 01"}},
        {"a subnegotiation",
         {kIac, kSb, 44, 101, 0x00, 0x00, 0x4B, 0x00, kIac, kSe, 'z'},
         {"sb 2c: 65 00 00 4b 00", Data({'z'})}},
        {"escaped 0xFF inside a subnegotiation stays doubled",
         {kIac, kSb, 44, 101, 0x00, 0x00, kIac, kIac, 0x00, kIac, kSe},
         {"sb 2c: 65 00 00 ff ff 00"}},
        {"a subnegotiation of nothing but escaped 0xFF",
         {kIac, kSb, 44, 101, kIac, kIac, kIac, kIac, kIac, kIac, kIac, kIac, kIac, kSe},
         {"sb 2c: 65 ff ff ff ff ff ff ff ff"}},
        {"an empty subnegotiation", {kIac, kSb, 44, kIac, kSe}, {"sb 2c: "}},
        {"the longest subnegotiation taken", longest, {"sb 2c: " + Hex(Bytes(kMaxSubnegotiation - 5, 'A'))}},
        {"commands: NOP, GA, a lone SE", {'a', kIac, 241, 'b', kIac, 249, kIac, kSe}, {Data({'a'}), "command f1", Data({'b'}), "command f9", "command f0"}},
        // Bad up to the IAC, which then begins the option it stands for.
        {"IAC in a subnegotiation followed by neither IAC nor SE",
         {kIac, kSb, 44, 101, 0x00, kIac, kWill, 3, 'a'},
         {"bad 5", "option fb 03", Data({'a'})}},
        // Whatever follows the first kMaxSubnegotiation bytes is read afresh.
        {"a subnegotiation too long, then what follows",
         tooLong,
         {"bad " + std::to_string(kMaxSubnegotiation), Data(Bytes(73 - kMaxSubnegotiation, 'A')), "command f0", "option fb 01",
          Data({'Z'})}},
        // One byte over: the IAC that would end it is the first byte read afresh.
        {"a subnegotiation one byte too long",
         Joined({SubnegotiationOf(kMaxSubnegotiation + 1), {'a'}}),
         {"bad " + std::to_string(kMaxSubnegotiation - 1), "command f0", Data({'a'})}},
    };
}

TEST(TelnetScan, EachCaseWholeSplitAtEveryByteAndWithTrailingBytes) {
    // Each the start of something the next chunk completes.
    const std::vector<Bytes> trailers = {{kIac}, {kIac, kDo}, {kIac, kSb, 44, 101, 0}, {kIac, kSb, 44, 101, kIac}};
    // A cut of 0 would mean the whole stream, which the line before the loop covers, so the cuts
    // start at 1. After the second part nothing may be held, because no case ends in the middle of
    // a sequence.
    for (const DecodeCase& c : DecodeCases()) {
        EXPECT_EQ(Fed(c.stream).Seen(), c.steps) << c.name;
        for (std::size_t cut = 1; cut < c.stream.size(); ++cut) {
            Receiver split = Fed(c.stream, cut);
            EXPECT_EQ(split.Seen(), c.steps) << c.name << ", cut at " << cut;
            EXPECT_TRUE(split.held.empty()) << c.name << ", cut at " << cut;
        }
        // The trailer must neither change the steps before it nor be partly consumed: it has to be
        // found in held byte for byte, ready for the chunk that completes it.
        for (const Bytes& trailer : trailers) {
            Receiver trailing = Fed(Joined({c.stream, trailer}));
            EXPECT_EQ(trailing.Seen(), c.steps) << c.name << ", trailing " << Hex(trailer);
            EXPECT_EQ(trailing.held, trailer) << c.name << ", trailing " << Hex(trailer);
        }
    }
}

// Need more is never a verdict: every proper prefix of an IAC sequence waits, and the
// whole is one step.
TEST(TelnetScan, EveryPrefixOfAnIacSequenceNeedsMore) {
    const std::vector<Bytes> sequences = {
        {kIac, kIac},
        {kIac, 241},
        {kIac, kWill, 3},
        {kIac, kDont, 44},
        {kIac, kSb, 44, 101, 0x00, 0x00, kIac, kIac, 0x00, kIac, kSe},
        SubnegotiationOf(kMaxSubnegotiation),
    };
    EXPECT_EQ(ScanTelnet({}).kind, TelnetStep::Kind::NeedMore);
    for (const Bytes& s : sequences) {
        // Stops one short of the full length; the whole sequence is scanned after the loop and
        // must be consumed to its last byte as one step.
        for (std::size_t n = 1; n < s.size(); ++n) {
            const TelnetStep step = ScanTelnet({s.data(), n});
            EXPECT_EQ(step.kind, TelnetStep::Kind::NeedMore) << Hex(s) << ", first " << n;
            EXPECT_EQ(step.consumed, 0u) << Hex(s) << ", first " << n;
        }
        const TelnetStep step = ScanTelnet(s);
        EXPECT_NE(step.kind, TelnetStep::Kind::NeedMore) << Hex(s);
        EXPECT_EQ(step.consumed, s.size()) << Hex(s);
    }
}

// A receiver that holds kMaxSubnegotiation bytes must never be left waiting with a full
// buffer: whatever a subnegotiation is, its first kMaxSubnegotiation bytes decide it.
TEST(TelnetScan, FirstMaxSubnegotiationBytesDecide) {
    const Bytes head = {kIac, kSb, kOptionComPort};
    // What is left of the limit after the three opening bytes. With fill - 2 'A's an escaped pair
    // ends exactly at the limit; with fill - 1 the pair's first IAC is the last byte inside it and
    // the second lies outside.
    const std::size_t fill = kMaxSubnegotiation - head.size();
    const struct {
        const char* name;
        Bytes stream;
    } cases[] = {
        {"the longest taken", SubnegotiationOf(kMaxSubnegotiation)},
        {"the longest taken, ending in an escaped 0xFF",
         Joined({head, Bytes(fill - 4, 'A'), {kIac, kIac, kIac, kSe}})},
        {"no IAC in it", Joined({head, Bytes(fill + 10, 'A')})},
        {"IAC SE one byte too late", SubnegotiationOf(kMaxSubnegotiation + 1)},
        {"an escaped 0xFF at the limit", Joined({head, Bytes(fill - 2, 'A'), {kIac, kIac, 'B', kIac, kSe}})},
        {"an escaped 0xFF across the limit", Joined({head, Bytes(fill - 1, 'A'), {kIac, kIac, kIac, kSe}})},
    };
    for (const auto& c : cases) {
        // An option behind each stream gives the full scan bytes that the limited scan cannot see,
        // so a verdict that depended on them would differ between the two.
        const Bytes stream = Joined({c.stream, {kIac, kWill, 3}});
        const TelnetStep first = ScanTelnet(std::span(stream).first(kMaxSubnegotiation));
        const TelnetStep all = ScanTelnet(stream);
        ASSERT_NE(first.kind, TelnetStep::Kind::NeedMore) << c.name;
        EXPECT_EQ(first.kind, all.kind) << c.name;
        EXPECT_EQ(first.consumed, all.consumed) << c.name;
        EXPECT_LE(all.consumed, kMaxSubnegotiation) << c.name;
    }
}

TEST(TelnetEscape, RoundTripsEveryByteAndRunsOfFF) {
    Bytes every(256);
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = static_cast<std::uint8_t>(i);
    const std::vector<Bytes> inputs = {
        every, {0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {'a', 0xFF, 0xFF, 'b', 0xFF}, {},
    };
    for (const Bytes& in : inputs) {
        // Escaping at most doubles the input, so twice its size is enough, and the extra byte
        // keeps the buffer from being empty for empty input. Escape returns the length written,
        // and the resize cuts the buffer to it.
        Bytes escaped(2 * in.size() + 1);
        escaped.resize(Escape(in, escaped));
        // Each 0xFF costs exactly one extra byte: the 256 different byte values become 257, and
        // five 0xFF become ten.
        EXPECT_EQ(escaped.size(), in.size() + static_cast<std::size_t>(std::count(in.begin(), in.end(), 0xFF))) << Hex(in);
        // Unescaping only ever shortens, so a buffer as long as the escaped bytes is large enough.
        Bytes back(escaped.size());
        back.resize(Unescape(escaped, back));
        EXPECT_EQ(back, in) << Hex(in);
        // What a peer sends escaped, the receiver reads back as the same data.
        Receiver r = Fed(escaped);
        EXPECT_EQ(r.Seen(), in.empty() ? std::vector<std::string>{} : std::vector{Data(in)}) << Hex(in);
        EXPECT_TRUE(r.held.empty()) << Hex(in);
    }
}

// Two bytes decide it: IAC and then one of the four option verbs or SB, even when the option byte
// has not arrived yet. An IAC alone, an escaped 0xFF or another command is not enough, nor are the
// right bytes in the wrong order.
TEST(TelnetScan, LooksLikeTelnetOnlyForANegotiation) {
    const struct {
        Bytes start;
        bool telnet;
    } cases[] = {
        {{}, false},
        {{kIac}, false},
        {{kIac, kWill}, true},
        {{kIac, kWont, 3}, true},
        {{kIac, kDo, 44}, true},
        {{kIac, kDont}, true},
        {{kIac, kSb}, true},
        {{kIac, kIac}, false},
        {{kIac, 241}, false},
        {{0x5C, 0x59, 0x53, 0x57}, false},
        {{kWill, kIac}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(LooksLikeTelnet(c.start), c.telnet) << Hex(c.start);
}

// Three requests of three bytes each: WILL 0 and DO 0 for BINARY in the two directions, then WILL
// 44 (0x2c) for the COM port.
TEST(TelnetClient, StartAsksForBinaryBothWaysAndOffersTheComPort) {
    TelnetClient client;
    std::array<std::uint8_t, kMaxReply> out{};
    const std::size_t n = client.Start(out);
    EXPECT_EQ(Hex(std::span(out).first(n)), "ff fb 00 ff fd 00 ff fb 2c");
}

// What the server sends on connecting, as ser2net's telnet(rfc2217) accepter does.
const Bytes kSer2netOpening = {kIac, kWill, 3, kIac, kWill, 1, kIac, kDont, 1,
                               kIac, kDo, 44, kIac, kWill, 0, kIac, kDo, 0};

// The body goes in as it stands, so a 0xFF in it must already be doubled by the caller; otherwise
// it would be read as the start of a sequence.
Bytes ComPortAnswer(const Bytes& escapedBody) { return Joined({{kIac, kSb, kOptionComPort}, escapedBody, {kIac, kSe}}); }

struct ConversationCase {
    const char* name;
    Bytes server;  // what the server sends after the client's start
    std::string owed;
    std::vector<std::string> events;
};

void ExpectConversation(const ConversationCase& c) {
    // The opening bytes are thrown away, but the call matters: the client then counts DO 44 as the
    // answer to its own offer and owes nothing for it. Without it the same DO would be a fresh
    // request.
    const auto started = [](Receiver& r) {
        std::array<std::uint8_t, kMaxReply> out{};
        r.client.Start(out);
    };
    // Cut 0 feeds the stream whole, and the lower bound of 1 gives even an empty stream that one
    // pass. Each pass builds a new client, so no option state carries over from one cut to the
    // next.
    for (std::size_t cut = 0; cut < std::max<std::size_t>(c.server.size(), 1); ++cut) {
        const Receiver r = Fed(c.server, cut, started);
        EXPECT_EQ(Hex(r.owed), c.owed) << c.name << ", cut at " << cut;
        EXPECT_EQ(r.events, c.events) << c.name << ", cut at " << cut;
        EXPECT_TRUE(r.held.empty()) << c.name << ", cut at " << cut;
    }
}

TEST(TelnetClient, NegotiatesOptions) {
    // Replies follow changes of state only. After the client's WILL 0, a DONT 0 is answered with
    // WONT 0 (ff fc 00), a second DONT 0 with nothing since it is off already, and a later DO 0
    // with WILL 0 (ff fb 00).
    const ConversationCase cases[] = {
        // SGA agreed, ECHO refused, the rest already asked for: nothing owed for them.
        {"ser2net's opening", kSer2netOpening, "ff fd 03 ff fe 01", {"accepted"}},
        // A refused request is refused again; what is in force is not answered.
        {"ser2net's opening twice", Joined({kSer2netOpening, kSer2netOpening}), "ff fd 03 ff fe 01 ff fe 01",
         {"accepted"}},
        {"DONT COM-PORT", {kIac, kDont, 44, kIac, kDont, 44}, "ff fc 2c", {"refused"}},
        {"refused, then accepted after all", {kIac, kDont, 44, kIac, kDo, 44}, "ff fc 2c ff fb 2c", {"refused", "accepted"}},
        {"WONT BINARY turns it off", {kIac, kWont, 0, kIac, kWont, 0}, "ff fe 00", {}},
        {"DONT BINARY turns it off, DO turns it on again", {kIac, kDont, 0, kIac, kDont, 0, kIac, kDo, 0},
         "ff fc 00 ff fb 00", {}},
        {"WONT after agreeing to SGA", {kIac, kWill, 3, kIac, kWont, 3}, "ff fd 03 ff fe 03", {}},
        {"DO ECHO refused", {kIac, kDo, 1}, "ff fc 01", {}},
        {"WONT or DONT for an option never on", {kIac, kWont, 1, kIac, kDont, 3, kIac, kWont, 44}, "", {}},
        {"the server's own COM port option is not taken", {kIac, kWill, 44}, "ff fe 2c", {}},
        {"an unknown option both ways", {kIac, kWill, 200, kIac, kDo, 200}, "ff fe c8 ff fc c8", {}},
        {"commands and data owe nothing", {'a', kIac, 241, kIac, 249, kIac, kIac}, "", {}},
    };
    for (const auto& c : cases) ExpectConversation(c);
}

TEST(TelnetClient, TellsComPortAnswers) {
    // An answer's code is the command's plus 100, and its value is read most significant byte
    // first after unescaping: 101 with 00 00 4b 00 is command 1 with 0x4B00, or 19200. The length
    // is checked on the unescaped bytes, so three doubled 0xFF are just three bytes and too short
    // for a rate.
    const ConversationCase cases[] = {
        {"baud rate", ComPortAnswer({101, 0x00, 0x00, 0x4B, 0x00}), "", {"answer 1 19200"}},
        {"baud rate 0x0000FF00", ComPortAnswer({101, 0x00, 0x00, kIac, kIac, 0x00}), "", {"answer 1 65280"}},
        {"baud rate 0xFFFFFFFF", ComPortAnswer({101, kIac, kIac, kIac, kIac, kIac, kIac, kIac, kIac}), "",
         {"answer 1 4294967295"}},
        {"data size, parity, stop size, control",
         Joined({ComPortAnswer({102, 8}), ComPortAnswer({103, 2}), ComPortAnswer({104, 1}), ComPortAnswer({105, 1})}), "",
         {"answer 2 8", "answer 3 2", "answer 4 1", "answer 5 1"}},
        {"modem state", ComPortAnswer({107, 0x30}), "", {"answer 7 48"}},
        {"purge", ComPortAnswer({112, 3}), "", {"answer 12 3"}},
        {"signature", ComPortAnswer({100, 's', 'e', 'r', '2', 'n', 'e', 't'}), "", {"answer 0 0"}},
        {"flow control suspend and resume carry no value", Joined({ComPortAnswer({108}), ComPortAnswer({109})}), "",
         {"answer 8 0", "answer 9 0"}},
        {"baud rate too short", ComPortAnswer({101, 0x00, 0x00, 0x4B}), "", {"malformed"}},
        {"baud rate too short once unescaped", ComPortAnswer({101, kIac, kIac, kIac, kIac, kIac, kIac}), "",
         {"malformed"}},
        {"data size without its value", ComPortAnswer({102}), "", {"malformed"}},
        {"nothing", ComPortAnswer({}), "", {"malformed"}},
        // Server to client: not an answer to anything asked.
        {"commands from the server", Joined({ComPortAnswer({1, 0x00, 0x00, 0x4B, 0x00}), ComPortAnswer({10, kIac, kIac})}),
         "", {}},
        {"another option's subnegotiation", {kIac, kSb, 24, 1, kIac, kSe}, "", {}},
        {"bad bytes, then an answer", Joined({{kIac, kSb, 44, 101, 0x00, kIac, 'x'}, ComPortAnswer({102, 7})}), "",
         {"malformed", "answer 2 7"}},
    };
    for (const auto& c : cases) ExpectConversation(c);
}

// Bytes from each side are taken by the other until neither owes anything; fails if that
// takes more than a few rounds.
void ExpectSettles(Receiver& a, Bytes aSends, Receiver& b, Bytes bSends) {
    int rounds = 0;
    while (!aSends.empty() || !bSends.empty()) {
        // Lets seven rounds pass and fails on the eighth, so two sides that answer each other's
        // acknowledgements end in a failure and not in an endless loop.
        ASSERT_LT(++rounds, 8) << "still negotiating: " << Hex(aSends) << " / " << Hex(bSends);
        b.Feed(aSends);
        a.Feed(bSends);
        // Taking the replies also empties owed; otherwise the old ones would be sent again every
        // round and the loop would never end.
        aSends = std::exchange(a.owed, {});
        bSends = std::exchange(b.owed, {});
    }
}

// Returns the opening bytes for the other side to read. The same client must then take the
// replies, as it is the one that remembers what it asked for.
Bytes Started(TelnetClient& client) {
    std::array<std::uint8_t, kMaxReply> out{};
    return Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(client.Start(out)));
}

TEST(TelnetClient, TwoClientsSettle) {
    Receiver a;
    Receiver b;
    const Bytes aStart = Started(a.client);
    const Bytes bStart = Started(b.client);
    // Three rounds do it: the openings cross and settle BINARY, each WILL 44 is refused with DONT
    // 44, and that is confirmed with WONT 44, which needs no answer because the option was never
    // on.
    ExpectSettles(a, aStart, b, bStart);
    for (const Receiver* r : {&a, &b}) {
        EXPECT_TRUE(r->client.BinaryToServer());
        EXPECT_TRUE(r->client.BinaryFromServer());
        // Each refuses to be the other's COM port server.
        EXPECT_TRUE(r->client.ComPortRefused());
        EXPECT_EQ(r->events, std::vector<std::string>{"refused"});
    }
}

// A server that answers every request, in force or not, agreeing to BINARY, SGA and the COM
// port: the client must not answer its acknowledgements.
struct AgreeableServer {
    // Keeps no state between calls, so it answers a repeated request again just like the first. An
    // unfinished sequence at the end of the input is dropped, so it has to be given whole ones.
    Bytes Take(const Bytes& in) {
        Bytes out;
        for (std::size_t at = 0; at < in.size();) {
            const TelnetStep step = ScanTelnet(std::span(in).subspan(at));
            if (step.kind == TelnetStep::Kind::NeedMore) break;
            at += step.consumed;
            if (step.kind != TelnetStep::Kind::Option) continue;
            const std::uint8_t o = step.option;
            // What the server is ready to do itself, which decides its answer to DO; the line
            // below is what it lets the client do, which decides its answer to WILL. SGA is only
            // in the first and the COM port only in the second.
            const bool will = o == kOptionBinary || o == kOptionSuppressGoAhead;
            const bool does = o == kOptionBinary || o == kOptionComPort;
            std::uint8_t verb = 0;
            switch (step.verb) {
                case kWill: verb = does ? kDo : kDont; break;
                case kWont: verb = kDont; break;
                case kDo: verb = will ? kWill : kWont; break;
                case kDont: verb = kWont; break;
            }
            out.insert(out.end(), {kIac, verb, o});
        }
        return out;
    }
};

TEST(TelnetClient, SettlesWithAServerThatAnswersEverything) {
    Receiver client;
    AgreeableServer server;
    Bytes toServer = Started(client.client);
    Bytes toClient = kSer2netOpening;
    int rounds = 0;
    while (!toServer.empty() || !toClient.empty()) {
        ASSERT_LT(++rounds, 8) << "still negotiating: " << Hex(toServer) << " / " << Hex(toClient);
        // The client is fed first, but its new replies wait in owed until the server has read the
        // previous ones; only then is toServer replaced.
        client.Feed(toClient);
        toClient = server.Take(toServer);
        toServer = std::exchange(client.owed, {});
    }
    EXPECT_TRUE(client.client.BinaryToServer());
    EXPECT_TRUE(client.client.BinaryFromServer());
    EXPECT_TRUE(client.client.ComPortAccepted());
    // Told once, although DO 44 arrives twice: in the server's opening and again as its answer to
    // the client's WILL 44.
    EXPECT_EQ(client.events, std::vector<std::string>{"accepted"});
}

TEST(TelnetClient, CommandBytes) {
    // The value goes out most significant byte first, with each 0xFF doubled: 1000000 is
    // 0x000F4240, sent as 00 0f 42 40. The longest command is a rate of four 0xFF: 4 bytes of
    // opening and command, 8 of value and 2 of ending, 14 in all.
    const struct {
        const char* name;
        ComPortCommand command;
        std::uint32_t value;
        std::string bytes;
    } cases[] = {
        {"1000000 Bd", ComPortCommand::SetBaudRate, 1000000, "ff fa 2c 01 00 0f 42 40 ff f0"},
        {"19200 Bd", ComPortCommand::SetBaudRate, 19200, "ff fa 2c 01 00 00 4b 00 ff f0"},
        {"a rate with 0xFF bytes", ComPortCommand::SetBaudRate, 0xFF00FF00, "ff fa 2c 01 ff ff 00 ff ff 00 ff f0"},
        {"the longest", ComPortCommand::SetBaudRate, 0xFFFFFFFF, "ff fa 2c 01 ff ff ff ff ff ff ff ff ff f0"},
        {"odd parity", ComPortCommand::SetParity, kParityOdd, "ff fa 2c 03 02 ff f0"},
        {"DTR on", ComPortCommand::SetControl, kControlDtrOn, "ff fa 2c 05 08 ff f0"},
        {"purge both", ComPortCommand::PurgeData, kPurgeBoth, "ff fa 2c 0c 03 ff f0"},
    };
    for (const auto& c : cases) {
        // Guard bytes after kMaxReply show a write past it.
        std::array<std::uint8_t, kMaxReply + 4> out{};
        out.fill(0xA5);
        const std::size_t n = TelnetClient::Command(c.command, c.value, std::span(out).first(kMaxReply));
        EXPECT_EQ(Hex(std::span(out).first(n)), c.bytes) << c.name;
        EXPECT_TRUE(std::all_of(out.begin() + kMaxReply, out.end(), [](std::uint8_t b) { return b == 0xA5; })) << c.name;
        // The server's answer repeats the command + 100 with the value taken: the client
        // reads back what it asked for.
        Bytes answer(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
        // Index 3 is the command byte, behind IAC, SB and the option: 01 becomes 101, which is
        // 0x65. The value stays as it was, still escaped.
        answer[3] = static_cast<std::uint8_t>(answer[3] + kServerAnswerOffset);
        Receiver r = Fed(answer, 0, [](Receiver& s) {
            std::array<std::uint8_t, kMaxReply> start{};
            s.client.Start(start);
        });
        EXPECT_EQ(r.events, std::vector<std::string>{"answer " + std::to_string(static_cast<int>(c.command)) + " " +
                                                     std::to_string(c.value)})
            << c.name;
    }
}

}  // namespace
}  // namespace brimsel::telnet
