// Fuzz target: a datagram on the presence socket. An accepted one names a
// valid player, whose own announcement would carry the trimmed name.
#include <cstddef>
#include <cstdint>

#include "kx/base/check.hpp"
#include "kx/client/network_lan/presence.hpp"

using namespace kx::client::network_lan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto presence = decode_presence(std::span<const std::uint8_t>(data, size));
    if (!presence) return 0;
    const auto announced = encode_presence(presence->player_token, presence->name);
    KX_CHECK(announced.has_value(), "an accepted name can be announced");
    const auto read = decode_presence(*announced);
    KX_CHECK(read && read->player_token == presence->player_token && read->name.size() <= presence->name.size(),
             "the announcement reads back trimmed");
    return 0;
}
