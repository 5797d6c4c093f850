// The retained sprite batch of a preview scene: which atlas frame is shown
// where, as textured quads into the atlas, and the composite of the terrain
// with those frames painted on it. A refresh repaints only the rows of the
// old and new sprite boxes, and one whose pose did not change touches no
// pixels. Its lists are reserved once, at creation, and never grow.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/base/display.hpp"

namespace kx::client::match_scene {

struct SceneAtlas;

inline constexpr std::size_t kSceneMaxInstances = 256;

// One sprite placed in the scene.
struct SceneInstance {
    std::size_t frame = 0;
    std::int32_t x = 0, y = 0;  // 16.16, the reference point
    std::int32_t offset_x = 0, offset_y = 0;
    std::int32_t anchor_x = 0, anchor_y = 0;
    bool mirrored = false;
    friend bool operator==(const SceneInstance&, const SceneInstance&) = default;
};

// One textured quad into the atlas.
struct SceneDraw {
    std::size_t frame = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // clipped, right and bottom exclusive
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    std::int32_t source_x = 0, source_y = 0;
    bool mirrored = false;
    friend bool operator==(const SceneDraw&, const SceneDraw&) = default;
};

struct SceneRect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const SceneRect&, const SceneRect&) = default;
};

struct SceneBatchError {
    enum class Kind : std::uint8_t { InstanceCount, Frame, Extent, Allocation };
    Kind kind = Kind::Extent;
    std::string to_string() const;
};

// The pixels a refresh works on: the terrain and the picture shown, both
// width × height × 4 RGBA bytes.
struct ScenePicture {
    std::span<const std::uint8_t> background;
    std::span<std::uint8_t> composite;
    std::uint16_t width = 0, height = 0;
};

struct SceneBatch {
    std::vector<SceneInstance> instances;  // at most kSceneMaxInstances
    std::vector<SceneDraw> draws;          // at most kSceneMaxInstances
    std::uint16_t width = 0, height = 0;   // the scene size the draws were computed for
    // Counts the refreshes that changed the composite; `repainted` is the
    // area the last of them copied from the background and painted.
    std::uint64_t revision = 0;
    std::optional<SceneRect> repainted;

    // Empty, recorded size 0 × 0, with room for every instance and draw.
    [[nodiscard]] static std::expected<SceneBatch, SceneBatchError> create();

    // Brings the draws, `dirty` (the composite area holding sprite pixels)
    // and the composite up to date with `requested`. Everything is checked
    // before the first change: a failed refresh leaves the batch, `dirty` and
    // the composite as they were.
    [[nodiscard]] std::expected<void, SceneBatchError> refresh(std::span<const SceneInstance> requested,
                                                               const SceneAtlas& atlas, ScenePicture picture,
                                                               std::optional<SceneRect>& dirty);
};

}  // namespace kx::client::match_scene

template <>
inline constexpr bool kx::base::enable_display<kx::client::match_scene::SceneBatchError> = true;
