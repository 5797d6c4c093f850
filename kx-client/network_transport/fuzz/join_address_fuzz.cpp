// Fuzz target: a typed or listed join address. A direct address reads back
// from its own standard notation; a relay address has a host and an id.
#include "kx/client/network_transport/join_address.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "kx/base/check.hpp"

using namespace kx::client::network_transport;
using namespace kx::client::network_transport::enet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto address = JoinAddress::parse(text);
    if (!address) {
        KX_CHECK(address.error().kind == TransportError::Kind::Other, "a rejected address says why");
        return 0;
    }
    if (const auto* direct = std::get_if<JoinAddress::Enet>(&address->value)) {
        KX_CHECK(SocketAddress::parse(direct->address.to_string()) == direct->address,
                 "a direct address reads back from its notation");
    } else {
        const auto& relay = std::get<JoinAddress::Noray>(address->value);
        KX_CHECK(!relay.server.host.empty() && !relay.id.empty(), "a relay address has a host and an id");
    }
    return 0;
}
