// A preview scene: one terrain with one kelbo on it, standing still, walking
// or falling. The terrain keeps its collision mask as the match would own it;
// the picture is the terrain's colour image with the kelbo's frame painted
// over it, and only the rows the kelbo covered are repainted when it moves.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/base/display.hpp"
#include "kx/client/preview/indexed_preview.hpp"
#include "kx/client/match_scene/airborne_frames.hpp"
#include "kx/client/match_scene/scene_batch.hpp"
#include "kx/client/match_scene/scene_atlas.hpp"
#include "kx/client/terrain_source/terrain_source.hpp"
#include "kx/client/walk_preview/walk_preview.hpp"

namespace kx::client::match_scene {

inline constexpr std::uint64_t kSceneInputMaxBytes = 16'777'216;
struct SceneError {
    enum class Kind : std::uint8_t {
        InputTooLarge = 0,  // bytes
        Terrain = 1,        // inner: the terrain source error; none when the file cannot be read at all
        Walk = 2,           // inner: the walking preview error
        NoWalk = 3,
        AirborneFrames = 4,      // inner
        AirborneState = 5,       // inner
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

inline constexpr std::uint32_t kAirborneAbsent = 2;
inline constexpr std::uint32_t kAirborneActive = 1;
inline constexpr std::uint32_t kAirborneRefused = 0;

// The dry-motion body of a falling preview kelbo with the preview's
// bookkeeping; presence kAirborneAbsent while the scene has none.
struct AirborneBody {
    std::uint32_t presence = kAirborneAbsent;
    std::uint32_t sprite_kind = 0;
    std::int32_t x = 0, y = 0;    // 16.16
    std::int32_t vx = 0, vy = 0;  // 16.16 pixels per tick
    std::uint32_t landing_word = 0;
    std::uint32_t state_word = 0;  // 123 airborne, 119 landed
    std::int32_t velocity_factor = 0;
    std::int32_t parameter = 0;
    std::int32_t vertical_ground_factor = 0;
    std::int32_t horizontal_ground_factor = 0;
    std::uint32_t word_88 = 0;
    std::uint32_t motion_enabled = 0;
    std::int32_t rotation_radius = 0;
    std::int32_t gravity_factor = 0;
    std::uint32_t contact_mask = 0;
    std::uint32_t footprint_identity = 0;
    std::int32_t bottom_row = 0;
    std::int32_t gravity = 0;
    std::int32_t horizontal_force = 0;
    std::int32_t horizontal_force_factor = 0;
    std::uint32_t running = 0;  // 1 while it may be stepped, 2 once stopped
};

// The exclusion flag of the airborne contact queries and what it was
// computed for.
struct ContactBaseline {
    bool valid = false;
    std::int32_t x = 0, y = 0;
    std::uint32_t mask = 0;
    std::uint32_t footprint_identity = 0;
    bool excluded = false;
    std::uint32_t sprite_kind = 0x2E;  // the services' record of the requested sprite
};

// What one airborne step did: whether the kelbo has landed, and the
// sprite it shows now.
struct AirborneStep {
    bool landed = false;
    std::uint32_t sprite_kind = 0x2E;
    friend bool operator==(const AirborneStep&, const AirborneStep&) = default;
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
    std::optional<walk_preview::WalkPreview> walk;
    std::optional<airborne_preview::AirborneFrames> airborne_frames;
    AirborneBody airborne;
    ContactBaseline contact_baseline;

    // A still scene of the sprite's frame 0; the anchor's low 16 bits are
    // the pixel coordinates.
    [[nodiscard]] static std::expected<WorldScene, SceneError> prepare(std::span<const std::uint8_t> terrain,
                                                                       std::span<const std::uint8_t> sprite,
                                                                       std::uint32_t anchor_x, std::uint32_t anchor_y);
    // A walking scene of the flat-walk sprite over the footprint image.
    [[nodiscard]] static std::expected<WorldScene, SceneError> prepare_with_walk(std::span<const std::uint8_t> terrain,
                                                                                 std::span<const std::uint8_t> walk,
                                                                                 std::span<const std::uint8_t> masks,
                                                                                 std::uint32_t anchor_x,
                                                                                 std::uint32_t anchor_y);
    // A walking scene that falls off edges: the three airborne sprites in
    // the order of AirborneFrames.
    [[nodiscard]] static std::expected<WorldScene, SceneError> prepare_with_airborne(
        std::span<const std::uint8_t> terrain, std::span<const std::uint8_t> walk, std::span<const std::uint8_t> masks,
        std::span<const std::uint8_t> fly, std::span<const std::uint8_t> land, std::span<const std::uint8_t> hard,
        std::uint32_t anchor_x, std::uint32_t anchor_y);

    // One walking step over the terrain's collision mask.
    [[nodiscard]] std::expected<walk_preview::WalkStep, SceneError> step_walk(const walk_preview::WalkRequest& request);
    // One tick of the fallen kelbo's dry motion against the terrain; the
    // picture follows the body even when the step fails.
    [[nodiscard]] std::expected<AirborneStep, SceneError> step_airborne();
    // Places the kelbo standing at a pixel position: no airborne body, the
    // walk restarted there.
    void reset_pose(std::uint16_t x, std::uint16_t y);

    // Brings the draws and the composite up to date with the pose: the
    // airborne body, else the walk, else the still anchor. A prepared scene
    // always satisfies the batch's checks.
    void refresh_batch();

private:
    SceneInstance requested_instance() const;
};

// The still scene of a parsed terrain and one kelbo sprite (frame 0 under
// profile 0) at `anchor`; `terrain_bytes` is the landscape file's size.
// `picture`, when given, is what decode_indexed_preview returned for the
// terrain's colour plane, and the result is the same as without it: the
// picture depends on the landscape alone, so a caller preparing scenes of
// one landscape with many sprites may decode it once.
[[nodiscard]] std::expected<WorldScene, SceneError> prepare_scene_terrain(
    terrain_source::TerrainSource&& source, std::uint64_t terrain_bytes, std::span<const std::uint8_t> sprite,
    std::uint16_t anchor_x, std::uint16_t anchor_y, const indexed_preview::IndexedPreview* picture = nullptr);

}  // namespace kx::client::match_scene

template <>
inline constexpr bool kx::base::enable_display<kx::client::match_scene::SceneError> = true;
