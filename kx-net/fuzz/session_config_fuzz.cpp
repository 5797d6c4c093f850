// Fuzz target: a session configuration's encoding as it arrives inside a
// Config frame. An accepted configuration encodes back to the bytes it was
// read from and has a fingerprint.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/net/config.hpp"

using namespace kx::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    std::size_t position = 0;
    auto config = SessionConfig::decode(bytes, position);
    if (!config) {
        KX_CHECK(position == 0, "a refused configuration leaves the cursor");
        (void)config.error().to_string();
        return 0;
    }
    std::vector<std::uint8_t> encoded;
    config->encode(encoded);
    KX_CHECK(std::ranges::equal(encoded, bytes.first(position)), "a configuration encodes to its own bytes");
    KX_CHECK(config->fingerprint().has_value(), "a decoded configuration has a fingerprint");
    KX_CHECK(config->check_local(config->rules, config->assets, config->initial_state).has_value(),
             "a configuration is playable where everything matches");
    return 0;
}
