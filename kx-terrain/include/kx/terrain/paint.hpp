// Painting primitives of generation over indexed planes and one-bit masks, the
// palette compaction of a finished landscape, and the land-texture step (the
// theme's texture tiled over the solid shape, with grass fringes on top of the
// ground and under overhangs). Every primitive clips at its target's edges.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kx/terrain/indexed_plane.hpp"
#include "kx/terrain/job.hpp"
#include "kx/terrain/mono_image.hpp"
#include "kx/terrain/terrain_error.hpp"
#include "kx/terrain/theme.hpp"

namespace kx::terrain {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A theme palette as 256 slots of red, green, blue.
using PaletteTable = std::array<std::uint8_t, 768>;

}  // namespace kx::terrain

namespace kx::terrain::paint {

// The zero-skip blit of the whole source at (x, y), optionally mirrored left
// to right. Both planes must be views of 1..4096 × 1..4096 with enough bytes;
// code 2 otherwise, with the target unchanged.
[[nodiscard]] TerrainStatus blit(IndexedPlane& target, const IndexedPlane& source, std::int32_t x, std::int32_t y,
                                 bool mirror);

// Non-zero source pixels land only on target pixels that are 0.
void blit_into_empty(IndexedPlane& target, const IndexedPlane& source, std::int32_t x, std::int32_t y);

// Sets the mask bit under every non-zero source pixel; never clears one.
void blit_mono(MonoImage& target, const IndexedPlane& source, std::int32_t x, std::int32_t y);

// Renumbers the used slots 1..n in ascending order of their old slots and
// returns their colours.
std::vector<Rgb> compact(IndexedPlane& landscape, const PaletteTable& palette);

}  // namespace kx::terrain::paint

namespace kx::terrain {

// The grass profile: first and last non-zero row of each of the 128 columns
// (height and −1 for an empty column).
struct GrassProfile {
    std::array<std::int32_t, 128> first{};
    std::array<std::int32_t, 128> last{};
};
GrassProfile grass_profile(const IndexedPlane& grass);

[[nodiscard]] TerrainStatus apply_land_texture(IndexedPlane& landscape, const Theme& theme, JobContext& job);

}  // namespace kx::terrain
