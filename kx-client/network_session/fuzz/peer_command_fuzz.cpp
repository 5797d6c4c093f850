// Fuzz target: one command packet of a peer's frame, as the bridge checks it
// before anything runs. An accepted packet is one whole action of a kind
// peers may send, and encodes back to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/client/network_session/normal.hpp"

using namespace kx::client::network_session;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> packet(data, size);
    const auto action = check_peer_command(packet);
    if (!action) {
        KX_CHECK(action.error().kind == NetworkMatchError::Kind::Replay ||
                     action.error().kind == NetworkMatchError::Kind::NotPeerCommand,
                 "a refused packet is bad replay data or a command peers may not send");
        return 0;
    }
    const auto encoded = action->encode_packet();
    KX_CHECK(encoded.has_value(), "an accepted action encodes");
    KX_CHECK(std::equal(encoded->begin(), encoded->end(), packet.begin(), packet.end()),
             "an accepted packet encodes back to its bytes");
    return 0;
}
