// Fuzz target: "KXLB" lobby frames as a peer sends them. An accepted frame
// encodes back to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/net/lobby.hpp"

using namespace kx::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (auto message = LobbyMessage::decode(bytes)) {
        auto encoded = message->encode();
        KX_CHECK(encoded.has_value(), "a decoded frame encodes");
        KX_CHECK(std::ranges::equal(*encoded, bytes), "a decoded frame encodes to its own bytes");
    } else {
        (void)message.error().to_string();
    }
    return 0;
}
