// The lobby error's texts.
#include "kx/client/network_transport/lobby_error.hpp"

#include "kx/base/overloaded.hpp"

namespace kx::client::network_transport {

// Picks the text by the kind of error held: a transport error words itself, a message stands as it
// is, and protocol text gets a prefix naming its source.
std::string LobbyError::to_string() const {
    return std::visit(base::Overloaded{
                          [](const Transport& e) { return e.error.to_string(); },
                          [](const Message& e) { return e.text; },
                          [](const Protocol& e) { return "network protocol error: " + e.text; },
                      },
                      value);
}

}  // namespace kx::client::network_transport
