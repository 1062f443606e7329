#pragma once
// A serial line reached over the network, as the technician types it: socket://HOST:PORT
// (the bytes over plain TCP) or rfc2217://HOST:PORT (telnet with the COM port control
// option). HOST is a name, an IPv4 address or an IPv6 address in brackets. Every other
// name is a port of the operating system's.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brimsel {

struct NetworkAddress {
    enum class Kind { Raw, Rfc2217 };
    Kind kind = Kind::Raw;
    std::string host;  // as typed, without the brackets of an IPv6 address
    std::uint16_t port = 0;

    // HOST:PORT as typed (an IPv6 address in its brackets), for messages.
    std::string HostPort() const;
    // One spelling for one server's port, whichever kind reaches it: the host in lower
    // case, an address in its one form, the port as a number. Two names with the same key
    // are one line.
    std::string Key() const;
};

// Whether the name asks for a network port (it begins with socket:// or rfc2217://, in
// any letter case), well formed or not.
bool IsNetworkPortName(std::string_view name);

// The address a network port name gives; none, with what is wrong in `error`, when the
// name is not a well-formed socket:// or rfc2217:// address.
std::optional<NetworkAddress> ParseNetworkAddress(std::string_view name, std::string* error = nullptr);

}  // namespace brimsel
