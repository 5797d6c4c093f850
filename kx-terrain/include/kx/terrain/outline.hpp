// Outline generation: a shape seed and two roughness settings become the solid
// shape of a landscape (1 solid, 0 air in a 1920 × 696 byte plane). A template
// outline is split recursively with random sideways pushes that may not cross
// what is drawn so far, smoothed with a cubic B-spline, rasterised as column
// crossings and filled by parity from the top. Integer and fixed point only,
// apart from the binary64 edge normalisation.
#pragma once

#include <cstdint>
#include <expected>
#include <vector>

#include "kx/terrain/geometry.hpp"
#include "kx/terrain/indexed_plane.hpp"
#include "kx/terrain/job.hpp"
#include "kx/terrain/terrain_error.hpp"

namespace kx::terrain {

// The generator of terrain work: the match generator's constants on a local state.
inline std::uint32_t lcg_step(std::uint32_t x) { return x * 1664525u + 1013904223u; }

// Request kind of the 160 × 58 thumbnail, whose columns and rows are sampled every 12 pixels.
inline constexpr std::int32_t kKindThumbnail = 4;

struct GenerationParameters {
    std::uint32_t state = 0;        // after the three draws
    std::int32_t short_factor = 0;  // 16.16, very short edges
    std::int32_t long_factor = 0;   // 16.16, edges of 1920 pixels or more
    std::int32_t x_scale = 0;       // 16.16, 1.0 to just under 2.0
    std::int32_t y_scale = 0;       // 16.16, 1.0 to just under 1.5
    std::uint32_t flags = 0;        // bit 3 cavern; flags >> 1 the template

    friend bool operator==(const GenerationParameters&, const GenerationParameters&) = default;
};

struct ShapeResult {
    std::int32_t cavern = 0;
    std::uint32_t state = 0;  // after subdivision
    std::vector<Point> outline;
};

GenerationParameters generation_parameters(std::uint32_t seed, std::uint32_t short_roughness,
                                           std::uint32_t long_roughness);

// The parameters Grafitti drawings use: those of seed 4294967295, roughness 0 and 0.
GenerationParameters drawing_parameters();

// Draws the shape into `plane` (1920 × 696 zeros); for the thumbnail kind only
// its top-left 160 × 58 pixels are meaningful afterwards.
[[nodiscard]] std::expected<ShapeResult, TerrainError> generate_landscape_mask(IndexedPlane& plane,
                                                                               const GenerationParameters& parameters,
                                                                               std::int32_t kind,
                                                                               std::uint32_t mantissa_bits,
                                                                               JobContext& job);

struct OutlineContext {
    IndexedPlane& plane;
    std::vector<Point>& points;
    const GenerationParameters& parameters;
    std::uint32_t mantissa_bits;
    JobContext& job;
};

// Splits the edge a → b (16.16) and appends its points, b excluded.
[[nodiscard]] TerrainStatus subdivide_outline(OutlineContext& context, Point a, Point b, std::uint32_t seed,
                                              std::uint32_t depth);

}  // namespace kx::terrain
