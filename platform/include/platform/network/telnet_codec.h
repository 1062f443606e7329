#pragma once
// The client side of a serial line carried over telnet with the COM port control option
// (RFC 854, RFC 856 BINARY, RFC 2217), as a codec: bytes in, bytes and events out, no
// sockets, no allocation. The network adapter feeds it what the connection delivers and
// sends what it gives back; tests and the fuzzer feed it anything.
//
// Two layers:
//   - ScanTelnet: one step over the bytes held, each step a value that says what the next
//     bytes are (a run of data, an escaped 0xFF, an option verb, a subnegotiation, a
//     command), or that more bytes are needed, or that the bytes are bad. Like the frame
//     scanner, the same for any chunking of the bytes.
//   - TelnetClient: the negotiation state over the steps: which options each side runs,
//     the replies owed to the server, the server's answers to the COM port settings.
//
// The client asks for BINARY both ways and for the COM port option, agrees to SGA from the
// server (servers offer it, and it changes nothing on a binary line) and refuses every
// other option. A request for a state already in force gets no reply, so two clients of
// this rule never loop.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace brimsel::telnet {

inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kSe = 240;

inline constexpr std::uint8_t kOptionBinary = 0;
inline constexpr std::uint8_t kOptionEcho = 1;
inline constexpr std::uint8_t kOptionSuppressGoAhead = 3;
inline constexpr std::uint8_t kOptionComPort = 44;

// RFC 2217 commands, client to server; the server answers with the same number + 100.
enum class ComPortCommand : std::uint8_t {
    Signature = 0,
    SetBaudRate = 1,
    SetDataSize = 2,
    SetParity = 3,
    SetStopSize = 4,
    SetControl = 5,
    NotifyLineState = 6,
    NotifyModemState = 7,
    FlowControlSuspend = 8,
    FlowControlResume = 9,
    SetLineStateMask = 10,
    SetModemStateMask = 11,
    PurgeData = 12,
};
inline constexpr std::uint8_t kServerAnswerOffset = 100;

// Values of SET-PARITY, SET-STOPSIZE and SET-CONTROL the client uses.
inline constexpr std::uint8_t kParityNone = 1;
inline constexpr std::uint8_t kParityOdd = 2;
inline constexpr std::uint8_t kParityEven = 3;
inline constexpr std::uint8_t kStopOne = 1;
inline constexpr std::uint8_t kControlNoFlowControl = 1;
inline constexpr std::uint8_t kControlDtrOn = 8;
inline constexpr std::uint8_t kControlDtrOff = 9;
inline constexpr std::uint8_t kControlRtsOn = 11;
inline constexpr std::uint8_t kControlRtsOff = 12;
inline constexpr std::uint8_t kPurgeBoth = 3;

// The longest subnegotiation taken, IAC SB and IAC SE included, escapes counted as sent.
// RFC 2217's longest is the signature, free text; anything longer is bad bytes.
inline constexpr std::size_t kMaxSubnegotiation = 64;

struct TelnetStep {
    enum class Kind : std::uint8_t {
        NeedMore,          // nothing to consume until more bytes arrive
        Data,              // `data` is a run of data bytes (no IAC in it), or the one 0xFF of IAC IAC
        Option,            // IAC `verb` `option`, verb one of WILL, WONT, DO, DONT
        Subnegotiation,    // IAC SB `option` payload IAC SE; `payload` is the raw bytes between
                           // the option and IAC SE, escapes still doubled (Unescape reads them)
        Command,           // IAC and one other byte (NOP, GA, a lone SE...): `verb` is that byte
        Bad,               // `consumed` bytes that cannot be telnet: a subnegotiation over
                           // kMaxSubnegotiation, or IAC in one followed by neither IAC nor SE
    };
    Kind kind = Kind::NeedMore;
    std::uint8_t verb = 0;
    std::uint8_t option = 0;
    std::span<const std::uint8_t> data;
    std::span<const std::uint8_t> payload;
    std::size_t consumed = 0;
};

// The next step over `held`, the bytes not yet consumed in order of arrival. Views point
// into `held`.
TelnetStep ScanTelnet(std::span<const std::uint8_t> held) noexcept;

// A subnegotiation's payload with its doubled 0xFF read as one, into `out` (at least
// payload.size() bytes); returns the bytes written.
std::size_t Unescape(std::span<const std::uint8_t> payload, std::span<std::uint8_t> out) noexcept;

// `data` as it goes on a telnet connection, each 0xFF doubled, into `out` (at least twice
// data.size() bytes); returns the bytes written.
std::size_t Escape(std::span<const std::uint8_t> data, std::span<std::uint8_t> out) noexcept;

// Whether `start`, the first bytes a connection delivered, are a telnet server's
// negotiation (IAC followed by WILL, WONT, DO, DONT or SB). A device's frames never begin
// with 0xFF, so a raw connection's first byte tells which kind of server answers. False
// while fewer than two bytes are held.
bool LooksLikeTelnet(std::span<const std::uint8_t> start) noexcept;

// What the server said that the adapter needs to know, one event a step.
struct TelnetEvent {
    enum class Kind : std::uint8_t {
        None,
        ComPortAccepted,  // the server runs the COM port option (DO COM-PORT)
        ComPortRefused,   // it will not (DONT COM-PORT)
        ComPortAnswer,    // a server answer: `command` (without the +100) and `value`
        Malformed,        // bad bytes, or a COM port answer too short for its command
    };
    Kind kind = Kind::None;
    ComPortCommand command = ComPortCommand::Signature;
    // SET-BAUDRATE: the rate (four bytes, network order); one-byte commands: that byte;
    // others: 0.
    std::uint32_t value = 0;
};

// Replies and requests are written into the caller's buffer; a buffer of kMaxReply bytes
// always holds what one step owes.
inline constexpr std::size_t kMaxReply = 16;

class TelnetClient {
public:
    // What the client sends first on a new connection: WILL BINARY, DO BINARY, WILL
    // COM-PORT. Returns the bytes written into `out` (at least kMaxReply).
    std::size_t Start(std::span<std::uint8_t> out) noexcept;

    // One step taken from ScanTelnet (not NeedMore): the bytes owed to the server go into
    // `reply` (returns their count), what the server said into `event`. Data steps owe
    // nothing and say nothing; the caller takes their bytes.
    std::size_t Take(const TelnetStep& step, std::span<std::uint8_t> reply, TelnetEvent& event) noexcept;

    // A COM port command with a one-byte or (SET-BAUDRATE) four-byte value, escaped, into
    // `out` (at least kMaxReply); returns the bytes written.
    static std::size_t Command(ComPortCommand command, std::uint32_t value, std::span<std::uint8_t> out) noexcept;

    bool ComPortAccepted() const noexcept { return comPort_ == Agreed::Yes; }
    bool ComPortRefused() const noexcept { return comPort_ == Agreed::No; }
    // Whether each side has agreed to send binary.
    bool BinaryToServer() const noexcept { return us_[kOptionBinary]; }
    bool BinaryFromServer() const noexcept { return him_[kOptionBinary]; }

private:
    enum class Agreed : std::uint8_t { Asked, Yes, No };
    std::size_t TakeOption(std::uint8_t verb, std::uint8_t option, std::span<std::uint8_t> reply,
                           TelnetEvent& event) noexcept;
    void TakeSubnegotiation(const TelnetStep& step, TelnetEvent& event) noexcept;

    // Options in force on each side: us_ (we WILL), him_ (the server WILL).
    std::array<bool, 256> us_{};
    std::array<bool, 256> him_{};
    Agreed comPort_ = Agreed::Asked;
};

}  // namespace brimsel::telnet
