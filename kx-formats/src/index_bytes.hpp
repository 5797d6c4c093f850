// Whole-buffer passes over palette indices shared by the remap and the sprite
// decoder: the largest index, and the table lookup once every index is known
// to have a slot. Both run once per decoded byte, so they are written for the
// compiler to vectorise or unroll.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace kx::formats::detail {

// The largest byte of `bytes`; 0 for none. Sixteen lanes at a time, so the
// loop compiles to packed maxima even where the optimiser does not vectorise.
inline std::uint8_t highest_byte(std::span<const std::uint8_t> bytes) {
    using Lanes = std::uint8_t __attribute__((vector_size(16)));
    constexpr std::size_t kLanes = sizeof(Lanes);
    const std::uint8_t* p = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    std::uint8_t highest = 0;
    if (n >= kLanes) {
        Lanes acc{};
        for (; i + kLanes <= n; i += kLanes) {
            Lanes v;
            std::memcpy(&v, p + i, kLanes);
            acc = acc > v ? acc : v;
        }
        for (std::size_t k = 0; k < kLanes; ++k) highest = acc[k] > highest ? acc[k] : highest;
    }
    for (; i < n; ++i) highest = p[i] > highest ? p[i] : highest;
    return highest;
}

// Replaces every byte b by lut[b]. Eight bytes are read and written as one
// word (assembled in a register, so no store has to be forwarded to a
// wider load) and the loop is bound by the lookups alone.
inline void apply_lut(std::span<std::uint8_t> bytes, const std::uint8_t (&lut)[256]) {
    std::uint8_t* p = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t in;
        std::memcpy(&in, p + i, 8);
        const auto at = [&](unsigned shift) { return std::uint64_t{lut[(in >> shift) & 0xFF]} << shift; };
        const std::uint64_t out = at(0) | at(8) | at(16) | at(24) | at(32) | at(40) | at(48) | at(56);
        std::memcpy(p + i, &out, 8);
    }
    for (; i < n; ++i) p[i] = lut[p[i]];
}

}  // namespace kx::formats::detail
