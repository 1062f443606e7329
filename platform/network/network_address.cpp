/*
 * Recognises network port names by their scheme and splits them into kind, host and TCP port.
 * Parsing stops at the first rule broken, returning nothing and leaving the reason in the caller's
 * string. No name is looked up, so a parsed host may still not exist. HostPort and Key turn a
 * parsed address back into text, one for reading and one for comparing.
 */
#include "platform/network/network_address.h"

#include <QHostAddress>
#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace brimsel {
namespace {

struct Scheme {
    std::string_view prefix;
    NetworkAddress::Kind kind;
};
constexpr std::array<Scheme, 2> kSchemes{{
    {"socket://", NetworkAddress::Kind::Raw},
    {"rfc2217://", NetworkAddress::Kind::Rfc2217},
}};

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

const Scheme* SchemeOf(std::string_view name) {
    const std::string lower = Lower(name.substr(0, 10));
    for (const Scheme& scheme : kSchemes)
        if (std::string_view(lower).substr(0, scheme.prefix.size()) == scheme.prefix) return &scheme;
    return nullptr;
}

// A null `error` means the caller wants no reason; after a successful parse the string is left
// untouched.
bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// A host name's letters, digits, dots, hyphens and underscores; nothing a resolver would
// read as another thing (no spaces, slashes, at signs or percent escapes).
bool PlainHostName(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == '_';
    });
}

}  // namespace

std::string NetworkAddress::HostPort() const {
    // Only an IPv6 host contains a colon, so ::1 with port 4001 gives [::1]:4001.
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// Spellings of one endpoint share a key: Box.LAN. and box.lan at port 4001 both give box.lan#4001.
// The kind is left out, so raw and RFC 2217 names for the same endpoint match too.
std::string NetworkAddress::Key() const {
    QHostAddress address;
    std::string spelled = Lower(host);
    while (!spelled.empty() && spelled.back() == '.') spelled.pop_back();
    // Qt's own spelling replaces the text of a numeric address, so 0:0:0:0:0:0:0:1 and ::1 agree.
    if (address.setAddress(QString::fromStdString(host))) spelled = address.toString().toStdString();
    return spelled + "#" + std::to_string(port);
}

bool IsNetworkPortName(std::string_view name) { return SchemeOf(name) != nullptr; }

std::optional<NetworkAddress> ParseNetworkAddress(std::string_view name, std::string* error) {
    const Scheme* scheme = SchemeOf(name);
    if (scheme == nullptr) {
        Fail(error, "not a network port (socket://HOST:PORT or rfc2217://HOST:PORT)");
        return std::nullopt;
    }
    std::string_view rest = name.substr(scheme->prefix.size());
    NetworkAddress address;
    address.kind = scheme->kind;
    std::string_view host;
    std::string_view port;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
            Fail(error, "an IPv6 address goes in brackets, followed by :PORT");
            return std::nullopt;
        }
        host = rest.substr(1, close - 1);
        port = rest.substr(close + 2);
        QHostAddress v6;
        if (!v6.setAddress(QString::fromUtf8(host.data(), static_cast<qsizetype>(host.size()))) ||
            v6.protocol() != QAbstractSocket::IPv6Protocol) {
            Fail(error, "[" + std::string(host) + "] is not an IPv6 address");
            return std::nullopt;
        }
    } else {
        // Splitting at the last colon leaves an unbracketed ::1:4001 with host ::1, which
        // PlainHostName then refuses for its colons.
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string_view::npos) {
            Fail(error, "HOST:PORT expected after " + std::string(scheme->prefix));
            return std::nullopt;
        }
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (!PlainHostName(host)) {
            Fail(error, host.empty() ? std::string("no host before :PORT")
                                     : "\"" + std::string(host) + "\" is not a host name or address");
            return std::nullopt;
        }
    }
    // A trailing slash, as URLs are often typed, is no part of the port.
    if (!port.empty() && port.back() == '/') port.remove_suffix(1);
    unsigned value = 0;
    // Five digits keep the sum at 99999 or less, so it cannot overflow; 00080 passes as 80, 000080
    // does not.
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); })) {
        Fail(error, "the TCP port must be a number from 1 to 65535");
        return std::nullopt;
    }
    for (const char c : port) value = value * 10 + static_cast<unsigned>(c - '0');
    if (value == 0 || value > 65535) {
        Fail(error, "the TCP port must be a number from 1 to 65535");
        return std::nullopt;
    }
    address.host = std::string(host);
    address.port = static_cast<std::uint16_t>(value);
    return address;
}

}  // namespace brimsel
