// The scene composer: every frame, before the world is painted, it lays out
// the theme scene behind and around the world (the sky and margin colour
// fills, the sky gradient, the water and back bands with their parallax,
// the falling debris, the clouds and the scene children), each as an entry
// of the scene layer list with a draw rank, and yields the world view the
// frame draws through. Depth is a fixed perspective: an element's offset
// from the camera is scaled by 256 ÷ (256 + depth), so far elements move
// slower than the world and near ones faster.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/hotseat_match/presentation/scene_layers.hpp"

namespace kx::client::hotseat_match::presentation::environment::scene {

inline constexpr std::int32_t kSceneFar = 0x1000000;  // 256.0
inline constexpr std::int32_t kViewportMaxPixels = 4096;
inline constexpr std::int32_t kTerrainSceneRank = 0x140000;
inline constexpr std::int32_t kGradientSceneRank = 0x170000;
inline constexpr std::int32_t kSceneChildRank = 0x120000;
inline constexpr std::string_view kInvalidScaleText = "Invalid scene scale.";
inline constexpr std::string_view kViewportText = "The logical scene viewport exceeds its bounded pixel extent.";

// The camera (16.16) and the depth range of the projection.
struct ProjectionView {
    std::int32_t camera_x = 0, camera_y = 0;
    std::int32_t near = 0, far = kSceneFar;
};

// A projection is visible with its offsets from the viewport centre (and
// the words passed through), not visible, or a fixed division failure:
// byte 0 a zero denominator, 1 a quotient past a signed word.
struct Projected {
    std::int32_t x = 0, y = 0;
    std::uint32_t word_a = 0, word_b = 0;
    friend bool operator==(const Projected&, const Projected&) = default;
};
struct NotVisible {
    friend bool operator==(const NotVisible&, const NotVisible&) = default;
};
using Projection = std::variant<Projected, NotVisible, std::uint8_t>;

std::string_view fixed_division_text(std::uint8_t failure);

// 16.16 in and out; flag 1 takes x from depth b, flag 2 takes y from it.
Projection project_point(const ProjectionView& view, std::uint32_t flags, std::int32_t x, std::int32_t y,
                         std::int32_t depth_a, std::int32_t depth_b, std::uint32_t word_a, std::uint32_t word_b);
// Whole pixels and a whole depth in, whole-pixel offsets out.
Projection project_pixel_point(const ProjectionView& view, std::int32_t x, std::int32_t y, std::int32_t depth);
// 16.16 y and depth in, the whole-pixel y offset out.
Projection project_y(const ProjectionView& view, std::int32_t y, std::int32_t depth, std::uint32_t word);

// The visible part of the 1920-pixel world band that starts at `origin`
// (viewport pixels) and is `height` rows tall, or none.
std::optional<SceneBand> scene_band(std::array<std::int32_t, 2> origin, std::int32_t width, std::int32_t height,
                                    std::int32_t band_height, std::uint8_t mode);

// What the composer takes of the match and the frame besides the scene.
struct SceneCompositionInputs {
    std::int32_t margin = 0;     // off-world horizontal margin L, 16.16
    std::int32_t top = 0;        // off-world top line T, 16.16
    std::int32_t waterline = 0;  // whole pixels
    std::uint32_t frame = 0;     // the scene frame number
    double canvas_x = 0.0, canvas_y = 0.0, canvas_width = 0.0, canvas_height = 0.0;  // points
    std::int32_t camera_x = 0, camera_y = 0;                                         // 16.16 world
    double ratio = 1.0;                                                              // points per world pixel
};

// What a composition yields: the frame's draws and the scene children's
// admissions for the retained queue, beside the scene frame it writes.
struct SceneComposition {
    std::vector<ScenePreparedDraw> draws;
    std::vector<SceneChildAdmission> admissions;
};

// Whether the world layers are due (false with minimal visuals), or the
// failure text; on success `frame` and `out` hold this frame's scene, on
// failure both keep the previous frame's.
[[nodiscard]] std::expected<bool, std::string> compose_scene(const ThemeScene& scene,
                                                             const resources::ThemeScene& records,
                                                             const engine::MatchCore& core,
                                                             const SceneCompositionInputs& in, SceneFrame& frame,
                                                             SceneComposition& out);

}  // namespace kx::client::hotseat_match::presentation::environment::scene
