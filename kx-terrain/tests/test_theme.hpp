// A hand-built theme for the terrain tests: slots are chosen directly, with no
// palette loading in between.
#pragma once

#include "kx/terrain/paint.hpp"
#include "kx/terrain/theme.hpp"

namespace kx::terrain::test {

inline IndexedPlane filled(std::uint16_t w, std::uint16_t h, std::uint8_t v) {
    return {std::vector<std::uint8_t>(std::size_t{w} * h, v), w, h};
}

// Texture of slot 5, a grass image 129 × 12 (rows 2..7 of every column set,
// rim slot 9 at column 128), a 48 × 8 bridge of slot 7 and one 16 × 16 object.
inline Theme small_theme() {
    Theme t;
    t.land_texture = filled(256, 256, 5);
    t.soil = filled(8, 8, 6);
    t.grass = IndexedPlane::zeros(129, 12);
    for (std::uint32_t c = 0; c < 128; ++c)
        for (std::uint32_t r = 2; r <= 7; ++r) t.grass.at(c, r) = 8;
    t.grass.at(128, 0) = 9;
    t.bridge_left = filled(8, 8, 7);
    t.bridge = filled(48, 8, 7);
    t.bridge_right = filled(8, 8, 7);
    Object o;
    o.image = filled(16, 16, 10);
    o.weight = 1;
    o.collision = true;
    o.side = kSideDown;
    t.objects.push_back(o);
    return t;
}

inline PaletteTable small_palette() {
    PaletteTable p{};
    for (std::size_t i = 0; i < 768; ++i) p[i] = static_cast<std::uint8_t>(i * 7);
    return p;
}

}  // namespace kx::terrain::test
