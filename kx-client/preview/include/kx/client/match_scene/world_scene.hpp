// A preview scene: one terrain with one kelbo standing on it. The terrain
// keeps its collision mask as the match would own it; the picture is the
// terrain's colour image with the kelbo's frame painted over it, and only the
// rows the kelbo covered are repainted when it moves.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/base/display.hpp"
#include "kx/client/match_scene/scene_atlas.hpp"
#include "kx/client/terrain_source/terrain_source.hpp"

namespace kx::client::match_scene {

inline constexpr std::uint64_t kSceneInputMaxBytes = 16'777'216;
inline constexpr std::size_t kSceneMaxInstances = 256;

struct SceneInstance {
    std::size_t frame = 0;
    std::int32_t x = 0, y = 0;  // 16.16, the reference point
    std::int32_t offset_x = 0, offset_y = 0;
    std::int32_t anchor_x = 0, anchor_y = 0;
    bool mirrored = false;
    friend bool operator==(const SceneInstance&, const SceneInstance&) = default;
};

struct SceneDraw {
    std::size_t frame = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // clipped, right and bottom exclusive
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    std::int32_t source_x = 0, source_y = 0;
    bool mirrored = false;
    friend bool operator==(const SceneDraw&, const SceneDraw&) = default;
};

struct SceneBatch {
    std::vector<SceneInstance> instances;
    std::vector<SceneDraw> draws;
    std::uint16_t width = 0, height = 0;  // the scene size the draws were computed for
};

struct SceneRect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const SceneRect&, const SceneRect&) = default;
};

struct SceneError {
    enum class Kind : std::uint8_t {
        InputTooLarge = 0,       // bytes
        Colors = 6,              // inner
        Sprite = 7,              // inner
        ColorPlaneMismatch = 8,  // two sizes
        Reserve = 9,             // bytes
        Message = 10,            // inner
    };
    Kind kind = Kind::Message;
    std::uint64_t bytes = 0;
    std::uint32_t sizes[4]{};  // the colour image's width and height, then the collision plane's
    std::optional<std::string> inner;

    std::string to_string() const;
};

struct WorldScene {
    terrain_source::OwnedTerrain terrain;
    std::string description;
    std::vector<std::uint8_t> background;  // RGBA, scene_width × scene_height × 4
    std::vector<std::uint8_t> composite;   // the background with the kelbo painted on it
    std::uint16_t scene_width = 0, scene_height = 0;
    SceneAtlas atlas;
    std::size_t walk_frame_count = 0;
    SceneBatch batch;
    std::vector<SceneInstance> requested;
    std::optional<SceneRect> dirty;
    std::uint16_t anchor_x = 0, anchor_y = 0;  // the still pose, read as signed when placed

    // Brings the draws and the composite up to date with the still pose.
    void refresh_batch();
};

// The still scene of a parsed terrain and one kelbo sprite (frame 0 under
// profile 0) at `anchor`; `terrain_bytes` is the landscape file's size.
[[nodiscard]] std::expected<WorldScene, SceneError> prepare_scene_terrain(terrain_source::TerrainSource&& source,
                                                                          std::uint64_t terrain_bytes,
                                                                          std::span<const std::uint8_t> sprite,
                                                                          std::uint16_t anchor_x,
                                                                          std::uint16_t anchor_y);

}  // namespace kx::client::match_scene

template <>
inline constexpr bool kx::base::enable_display<kx::client::match_scene::SceneError> = true;
