// The game lobby's error, as its pages show it: a failure of the session
// transport, a message of the lobby's own, or a protocol fault of the
// networking core; and the step that turns a transport failure into its
// text.
#pragma once

#include <expected>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "kx/base/display.hpp"
#include "kx/client/network_transport/session_transport.hpp"
#include "kx/net/error.hpp"

namespace kx::client::network_transport {

struct LobbyError {
    struct Transport {
        TransportError error;
        friend bool operator==(const Transport&, const Transport&) = default;
    };
    struct Message {
        std::string text;
        friend bool operator==(const Message&, const Message&) = default;
    };
    struct Protocol {
        std::string text;  // the core error's display text
        friend bool operator==(const Protocol&, const Protocol&) = default;
    };
    std::variant<Transport, Message, Protocol> value;

    // Always the Protocol variant with the error's text.
    static LobbyError from(const net::Error& error) { return {Protocol{error.to_string()}}; }
    static LobbyError from(TransportError error) { return {Transport{std::move(error)}}; }
    static LobbyError message(std::string text) { return {Message{std::move(text)}}; }

    // The transport's own text, the message as it stands, or "network
    // protocol error: " and the core error's text.
    std::string to_string() const;
    friend bool operator==(const LobbyError&, const LobbyError&) = default;
};

// A result whose failure is a transport error, with that error's text in
// its place.
template <class T>
std::expected<T, std::string> transport_error_text(std::expected<T, TransportError> result) {
    if (!result) return std::unexpected(result.error().to_string());
    if constexpr (std::is_void_v<T>) {
        return {};
    } else {
        return std::move(*result);
    }
}

}  // namespace kx::client::network_transport

template <>
inline constexpr bool kx::base::enable_display<kx::client::network_transport::LobbyError> = true;
