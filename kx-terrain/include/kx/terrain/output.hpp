// A generation request (the recipe the lobby shares) and the terrain data the
// generator makes from it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/terrain/geometry.hpp"
#include "kx/terrain/indexed_plane.hpp"
#include "kx/terrain/mono_image.hpp"
#include "kx/terrain/outline.hpp"
#include "kx/terrain/paint.hpp"
#include "kx/terrain/placement.hpp"

namespace kx::terrain {

// Request kinds; every other value behaves like the mono preview.
inline constexpr std::int32_t kKindLandscape = 0;
inline constexpr std::int32_t kKindDrawing = 1;  // Grafitti: a complete landscape from a drawing
inline constexpr std::int32_t kKindMonoPreview = 2;
inline constexpr std::int32_t kKindMonoPreviewAlt = 3;

inline bool is_complete_kind(std::int32_t kind) { return kind == kKindLandscape || kind == kKindDrawing; }

struct GenerationRequest {
    std::string theme;  // theme directory within the game data, at most 255 bytes
    std::string water;  // water directory, at most 255 bytes
    std::int32_t kind = kKindLandscape;
    std::int32_t mantissa_bits = 53;
    std::uint32_t shape_seed = 0;  // its lowest bit is the cavern bit
    std::uint32_t object_seed = 0;
    std::int32_t drawing_cavern = 0;
    std::uint8_t short_roughness = 0;
    std::uint8_t long_roughness = 0;
    std::uint8_t object_amount = 0;
    std::uint64_t request_id = 0;  // echoed; no part of generation or identity
    SharedMonoImage drawing;       // present exactly for the drawing kind
};

struct Output {
    std::vector<Rgb> palette;  // compacted; empty for previews
    MonoImage collision;
    MonoImage material;
    MonoImage cell_flags;  // 240 × 87
    std::vector<StartingPosition> starting_positions;
    std::vector<Point> outline;
    GenerationParameters parameters;
    std::uint32_t shape_state = 0;
    std::uint32_t object_state_after_objects = 0;
    std::uint32_t object_state = 0;
    std::optional<MonoImage> shape;
    std::optional<IndexedPlane> landscape;
    std::int32_t kind = 0;
    std::int32_t cavern = 0;
};

using SharedOutput = std::shared_ptr<const Output>;

}  // namespace kx::terrain
