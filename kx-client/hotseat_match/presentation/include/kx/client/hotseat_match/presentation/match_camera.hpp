// The camera policy of a running match: how the frame frames the terrain
// when the match starts, keeps the view inside the engine's bounds, follows
// the action, adapts to the display choice and the UI scale, pans at the
// window edge or with the mouse, shakes, and jumps to the active kelbo. The
// camera itself is the viewer's `ViewerCamera`, kept in the presentation.
// Also here: the world view plane, the 16.16 mapping of world points onto a
// scene plane. Main thread; nothing here reads the clock.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/viewer/viewer_camera.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/response.hpp"

namespace kx::ui {
class Context;
class Ui;
}  // namespace kx::ui

namespace kx::client::hotseat_match::presentation {

inline constexpr std::string_view kDisplayChoiceKey = "normal-ui-display-choice";
inline constexpr std::string_view kMatchCameraLabel = "Match camera";
inline constexpr std::string_view kViewPlaneIneligibleText = "The normal world view plane is ineligible.";
inline constexpr std::string_view kFixedZeroDenominatorText = "fixed division denominator is zero";
inline constexpr std::string_view kFixedQuotientText = "fixed division quotient exceeds a signed word";

// The world-scale index of the display choice (0 original, 1 more, 2 wide),
// kept in the UI memory beside the display record under the same key.
struct WorldScaleChoice {
    std::uint8_t index = 0;
    friend bool operator==(const WorldScaleChoice&, const WorldScaleChoice&) = default;
};

// The engine's presentation words of a tick, 16.16: the shake level and the
// camera bounds' left margin, top and bottom. Zero bounds are never valid,
// so a match whose engine publishes none keeps an unbounded camera.
struct CameraWords {
    std::int32_t shake_level = 0;
    std::int32_t bounds_left = 0;
    std::int32_t bounds_top = 0;
    std::int32_t bounds_bottom = 0;
};

// What framing reads besides the presentation: the terrain size, the
// frame's viewport, the engine's words, the display choice's index (none:
// no display choice yet) and the window's whole UI scale.
struct CameraFraming {
    std::uint32_t terrain_width = 0, terrain_height = 0;
    viewer::Viewport viewport = *viewer::Viewport::create(640.0, 480.0, 1.0);
    CameraWords words;
    std::optional<std::uint8_t> display_index;
    double ui_scale = 1.0;
};

// Steps 1 to 5 of a frame's camera: initial framing, engine bounds, the
// display choice and scale, and follow.
void frame_camera(FrameState& frame, const CameraFraming& in);

// What the player did to the camera outside the canvas this frame (the
// camera controls, the focus button), and the targeting switches that
// stop the mouse camera.
struct CameraInteraction {
    bool moved_by_controls = false;
    bool immersive = false;
    bool targeting_weapon = false;
    bool map_pick_armed = false;
    bool classic_controls = false;
};
struct CanvasOutcome {
    ui::Rect rect;        // the canvas on screen
    ui::Rect image_rect;  // the whole terrain on screen
    ui::Response response;
};
// Steps 6 to 10: edge pan, mouse pan, the world canvas and the manual-camera
// bookkeeping. The frame's camera must exist.
CanvasOutcome camera_canvas(ui::Ui& region, FrameState& frame, const CameraInteraction& in);

// The frame's camera: the match camera shaken horizontally by the shake
// level at the counter's phase; never shaken with reduce motion.
viewer::ViewerCamera shaken_camera(const viewer::ViewerCamera& camera, std::int32_t shake_level,
                                   std::uint32_t outer_counter, bool reduce_motion);
// The shake's 16.16 phase of a counter, wrapped to 32 bits on purpose.
std::int32_t shake_phase(std::uint32_t outer_counter);

// Zooms to scale 4 on the point 32 pixels above the active kelbo; a kelbo
// outside the image moves the camera only when the camera has bounds.
void focus_active_kelbo(viewer::ViewerCamera& camera, const engine::MatchCore& core);

struct WorldViewPlane {
    std::int32_t origin_x = 0, origin_y = 0;  // 16.16 world units
    std::int32_t near = 0, far = 0;
};
// What the scene hands the world half of a frame: kind 1 carries a plane.
struct WorldViewDescriptor {
    std::uint8_t kind = 0;
    WorldViewPlane plane;
};
[[nodiscard]] std::expected<WorldPoint, std::string> world_view_plane(const WorldViewPlane& plane, WorldPoint point);
[[nodiscard]] std::expected<WorldPoint, std::string> world_view_origin(const WorldViewDescriptor& descriptor);

// The window's whole UI scale, at least 1: how many 640 × 480 screens fit.
double match_ui_scale(const ui::Context& ctx);

}  // namespace kx::client::hotseat_match::presentation
