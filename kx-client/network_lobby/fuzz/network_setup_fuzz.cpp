// Fuzz target: a host's Setup as a joiner receives it. A Setup is read whole
// or refused with one of its sentences; an accepted one encodes to exactly
// the bytes it was read from, so its digest is the one the host announced.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "kx/base/check.hpp"
#include "kx/client/network_lobby/setup.hpp"

namespace lobby = kx::client::network_lobby;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    auto setup = lobby::NetworkSetup::decode(input);
    if (!setup) {
        const std::string_view text = setup.error();
        KX_CHECK(text == lobby::kMalformedSetup || text == lobby::kSetupVersionText ||
                     text.starts_with(lobby::kMalformedTerrain),
                 "a refused Setup says why in one of its sentences");
        return 0;
    }
    auto again = setup->encode();
    KX_CHECK(again.has_value(), "an accepted Setup encodes");
    KX_CHECK(std::ranges::equal(*again, input), "an accepted Setup encodes to the bytes it was read from");
    return 0;
}
