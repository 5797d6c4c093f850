// A fast keyed hash of byte strings for the caches that key on long byte
// identities. The keys are drawn once per store from the system's random
// source, so the bucket a key lands in cannot be chosen from outside.
#pragma once

#include <cstdint>
#include <string_view>

namespace kx::ui {

struct KeyedHash {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 1;

    // A hash with fresh random keys.
    static KeyedHash seeded();

    std::uint64_t operator()(std::string_view s) const;
};

}  // namespace kx::ui
