// Fuzz target: "KXNS" session frames as a peer sends them. An accepted frame
// encodes back to the same bytes; the same bytes read as a stored frame
// either fail or store back to what they held.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/net/codec.hpp"

using namespace kx::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (auto message = Message::decode(bytes)) {
        auto encoded = message->encode();
        KX_CHECK(encoded.has_value(), "a decoded frame encodes");
        KX_CHECK(std::ranges::equal(*encoded, bytes), "a decoded frame encodes to its own bytes");
    } else {
        (void)message.error().to_string();
    }
    std::size_t position = 0;
    if (auto frame = decode_stored_frame(bytes, position)) {
        std::vector<std::uint8_t> stored;
        KX_CHECK(encode_stored_frame(*frame, stored).has_value(), "a read stored frame stores");
        KX_CHECK(std::ranges::equal(stored, bytes.first(position)), "a stored frame stores to its own bytes");
    }
    return 0;
}
