// The texts of the transport's error and the structural forms of its events.
#include "kx/client/network_transport/session_transport.hpp"

#include <cstring>

#include <fmt/format.h>

#include "kx/base/debug_form.hpp"
#include "kx/base/debug_text.hpp"
#include "kx/base/overloaded.hpp"

namespace kx::client::network_transport {

// Turns events, disconnect reasons and transport errors into text, in two styles: to_string gives
// sentences for display, while debug_form gives the structure with its field names or values. In
// reasons and errors the kind decides which other fields are read; an event is a variant and is
// visited. An event's debug form includes that of its reason.
std::string DisconnectReason::debug_form() const {
    switch (kind) {
        case Kind::Left: return "Left";
        case Kind::TimedOut: return "TimedOut";
        case Kind::LocalClose: return "LocalClose";
        case Kind::Refused: return base::debug_tuple("Refused", base::debug_quoted(text));
    }
    // Reached only if kind holds none of the listed values. The switch has no default, so a
    // compiler can warn when a new kind is not handled.
    return "Left";
}

PeerId PeerEvent::peer() const {
    // Works for each alternative because all of them have a member named peer; a new alternative
    // without one would not compile.
    return std::visit([](const auto& event) { return event.peer; }, value);
}

std::string PeerEvent::debug_form() const {
    return std::visit(base::Overloaded{
                          [](const Connected& e) {
                              return base::debug_record("Connected", {{"peer", base::debug_value(e.peer)},
                                                                      {"resumed", base::debug_value(e.resumed)}});
                          },
                          [](const Message& e) {
                              // Shows the number of bytes instead of the content, which keeps the
                              // text short for large messages.
                              return base::debug_record("Message", {{"peer", base::debug_value(e.peer)},
                                                                    {"unreliable", base::debug_value(e.unreliable)},
                                                                    {"bytes", base::debug_value(e.bytes.size())}});
                          },
                          [](const Disconnected& e) {
                              return base::debug_record("Disconnected", {{"peer", base::debug_value(e.peer)},
                                                                         {"reason", e.reason.debug_form()}});
                          },
                      },
                      value);
}

// The caller passes the error number, so it can save errno before other calls change it. The
// result is of kind Other, with a text such as "bind: Address already in use".
TransportError TransportError::system(std::string_view context, int error_number) {
    return other(fmt::format("{}: {}", context, std::strerror(error_number)));
}

std::string TransportError::to_string() const {
    // Length, peer, service and text are each read only for the kinds that use them; for other
    // kinds their values do not show.
    switch (kind) {
        case Kind::MessageTooLarge:
            return fmt::format("a network message of {} bytes exceeds the {}-byte limit", length, kMaxMessageBytes);
        case Kind::PeerNotConnected: return fmt::format("player {} is not connected", peer);
        case Kind::NotConnected: return "not connected to a game";
        case Kind::ConnectionClosed: return "the connection has been closed";
        case Kind::ServiceUnavailable: return fmt::format("the {} service is unavailable: {}", service, text);
        case Kind::Other: return text;
    }
    return text;
}

std::string TransportError::debug_form() const {
    switch (kind) {
        case Kind::MessageTooLarge: return base::debug_tuple("MessageTooLarge", base::debug_value(length));
        case Kind::PeerNotConnected: return base::debug_tuple("PeerNotConnected", net::peer_debug_form(peer));
        case Kind::NotConnected: return "NotConnected";
        case Kind::ConnectionClosed: return "ConnectionClosed";
        case Kind::ServiceUnavailable:
            // This kind has two values, the service and the detail, so the form is built up step
            // by step.
            return base::DebugForm::tuple("ServiceUnavailable")
                .value(base::debug_quoted(service))
                .value(base::debug_quoted(text))
                .finish();
        case Kind::Other: return base::debug_tuple("Other", base::debug_quoted(text));
    }
    return "Other";
}

}  // namespace kx::client::network_transport
