// Reading join addresses and opening a joiner's connection from one.
#include "kx/client/network_transport/join_address.hpp"

#include <cerrno>

#include <fmt/format.h>

#include "kx/client/network_transport/noray.hpp"

namespace kx::client::network_transport::enet {

namespace join_detail {

// Turns the text a player enters into a direct ENet address or a relay server with an id, and
// opens the connection it names. JoinAddress::parse is pure text work and gives one general error
// for whatever it cannot read; connect then either binds a socket and calls
// EnetTransport::connect_on, or hands over to noray::connect.
constexpr std::string_view kEnetPrefix = "enet://";
constexpr std::string_view kNorayPrefix = "noray://";
constexpr std::string_view kRelaySuffix = "?relay";
constexpr std::uint16_t kDefaultRelayPort = 8890;

TransportError not_a_join_address(std::string_view text) {
    return TransportError::other(
        fmt::format("\"{}\" is not a join address; use enet://IP:PORT or noray://SERVER/ID", text));
}

// An optional "+" and decimal digits, 0 to 65535.
std::optional<std::uint16_t> relay_port(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checked after each digit, so value is at most 65535 before the next multiplication and
        // long input cannot overflow it.
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace join_detail

std::expected<JoinAddress, TransportError> JoinAddress::parse(std::string_view text) {
    // Both prefixes are longer than six characters, so nothing valid is lost here.
    if (text.size() <= 6) return std::unexpected(join_detail::not_a_join_address(text));
    if (text.starts_with(join_detail::kEnetPrefix)) {
        const auto address = SocketAddress::parse(text.substr(join_detail::kEnetPrefix.size()));
        if (!address) return std::unexpected(join_detail::not_a_join_address(text));
        return JoinAddress{Enet{*address}};
    }
    if (!text.starts_with(join_detail::kNorayPrefix)) return std::unexpected(join_detail::not_a_join_address(text));
    std::string_view rest = text.substr(join_detail::kNorayPrefix.size());
    bool relay = false;
    // The suffix is cut off before the split, or it would end up in the id.
    if (rest.size() >= join_detail::kRelaySuffix.size() && text.ends_with(join_detail::kRelaySuffix)) {
        relay = true;
        rest.remove_suffix(join_detail::kRelaySuffix.size());
    }
    // The last slash divides server and id: "host:9000/abc" gives "host:9000" and "abc". An id
    // therefore cannot contain a slash.
    const auto slash = rest.rfind('/');
    if (slash == std::string_view::npos) return std::unexpected(join_detail::not_a_join_address(text));
    const std::string_view server = rest.substr(0, slash);
    const std::string_view id = rest.substr(slash + 1);
    std::string_view host = server;
    std::uint16_t port = join_detail::kDefaultRelayPort;
    const auto close = server.find(']');
    if (server.starts_with('[') && close != std::string_view::npos) {
        // As the relay host writes an IPv6 relay: "[" address "]", then
        // ":" and the port, or nothing for the usual port.
        host = server.substr(1, close - 1);
        const std::string_view after = server.substr(close + 1);
        if (!after.empty()) {
            // After the bracket only a colon with a valid port may follow; other text makes the
            // whole address invalid.
            const auto number = after.front() == ':' ? join_detail::relay_port(after.substr(1)) : std::nullopt;
            if (!number) return std::unexpected(join_detail::not_a_join_address(text));
            port = *number;
        }
    } else if (const auto colon = server.rfind(':');
               colon != std::string_view::npos && server.substr(0, colon).find(':') == std::string_view::npos) {
        // Reached only with exactly one colon. A server with more, like an IPv6 address without
        // brackets, is taken whole as the host with the usual port, since its last group could not
        // be told from a port.
        const auto number = join_detail::relay_port(server.substr(colon + 1));
        if (!number) return std::unexpected(join_detail::not_a_join_address(text));
        port = *number;
        host = server.substr(0, colon);
    }
    if (host.empty() || id.empty()) return std::unexpected(join_detail::not_a_join_address(text));
    Noray noray;
    noray.server.host = std::string(host);
    noray.server.port = port;
    noray.id = std::string(id);
    noray.relay = relay;
    return JoinAddress{std::move(noray)};
}

std::expected<EnetTransport, TransportError> connect(std::string_view text, std::chrono::milliseconds timeout) {
    auto address = JoinAddress::parse(text);
    if (!address) return std::unexpected(std::move(address.error()));
    const auto* direct = std::get_if<JoinAddress::Enet>(&address->value);
    if (direct == nullptr) return noray::connect(std::get<JoinAddress::Noray>(address->value), timeout);
    const bool v6 = direct->address.family == SocketAddress::Family::V6;
    // Port 0 lets the system choose. The socket takes the host's family because connect_on refuses
    // an IPv6 host on an IPv4 socket.
    auto socket = UdpSocket::bind(v6 ? SocketAddress::v6_any(0) : SocketAddress::v4(0, 0, 0, 0, 0));
    if (!socket)
        return std::unexpected(TransportError::other(fmt::format("cannot open a UDP socket: {}", socket.error())));
    TransportLimits limits;
    // The caller's time-out covers the wait for admission; the other limits keep their defaults.
    limits.answer_timeout = timeout;
    return EnetTransport::connect_on(std::move(*socket), direct->address, std::nullopt, limits);
}

}  // namespace kx::client::network_transport::enet
