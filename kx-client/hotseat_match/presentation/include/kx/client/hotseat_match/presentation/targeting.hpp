// Aiming the weapons that need a place in the world (the Girder, the
// Teleport, the homing weapons and the strikes): the targeting state the
// frame keeps for the current kelbo, the screen-to-world mappings, the pick
// that turns a click into the chosen target, the pointer record the input
// hook reads, the team cursor's request and the vector mark painted where
// no cursor sprite is prepared. Nothing here changes the engine's state:
// requests wait in the targeting state until the runtime takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "kx/client/hotseat_match/presentation/match_camera.hpp"
#include "kx/client/hotseat_match/presentation/targeting_state.hpp"
#include "kx/client/viewer/world_pointer.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Painter;
struct Response;
}  // namespace kx::ui
namespace kx::client::hotseat_match::engine {
struct PreparedWeaponRecord;
}

namespace kx::client::hotseat_match::presentation {

// The engine's clicked-target check over the committed match: the final
// point, or none when the target is refused. A frame without one accepts
// plain points unchanged and refuses the Teleport and the Girder.
using ClickedTargetCheck = std::function<std::optional<WorldPoint>(WorldPoint point, bool teleport, bool girder)>;
std::optional<WorldPoint> check_clicked_target(const ClickedTargetCheck& check, WorldPoint point, bool teleport,
                                               bool girder);

// The plane and canvas geometry of a world drawn on a scene plane.
struct PlaneCanvas {
    WorldViewPlane plane;
    std::int32_t width = 0, height = 0;  // world pixels
    ui::Pos2 screen_base;                // the view's top-left, points
    float scale = 1.0f;                  // points per world pixel
};
// The world view: kind 1 with a plane canvas, otherwise the frame camera.
struct TargetingView {
    std::uint8_t kind = 0;
    PlaneCanvas canvas;
};

// The screen point on a plane canvas as a 16.16 world point: the inverse of
// `world_view_plane`.
std::optional<WorldPoint> pointer_to_world_fixed(const PlaneCanvas& canvas, ui::Pos2 point);

namespace targeting {

// The screen point over the camera's image, as a 16.16 image point;
// nothing outside the canvas.
std::optional<WorldPoint> camera_point(const viewer::ViewerCamera& camera, ui::Rect canvas, ui::Pos2 point);
// The same, and nothing outside the image.
std::optional<WorldPoint> camera_point_in_image(const viewer::ViewerCamera& camera, ui::Rect canvas,
                                                std::uint32_t width, std::uint32_t height, ui::Pos2 point);

// One targeting action per frame: false when this context already took one
// in its current frame, otherwise the claim is recorded.
bool claim_frame(TargetingState& state, const ui::Context& ctx);

// The chosen target of a click on the world canvas, already checked.
std::optional<WorldPoint> pick_target(TargetingState& state, const ui::Response& canvas,
                                      const viewer::ViewerCamera& camera, const engine::MatchCore& core,
                                      const TargetingView& view, const ClickedTargetCheck& check);

// The frame's pointer record without its frame number. `manual_selection`
// is the runtime's answer whether the team could switch kelbo now.
viewer::WorldPointer world_pointer_state(const TargetingState& state, const ui::Response& canvas,
                                         const viewer::ViewerCamera& camera, const engine::MatchCore& core,
                                         const TargetingView& view, bool pointer_aim, std::uint32_t current_aim,
                                         bool manual_selection);

// Where the team cursor stands this frame, if it is asked for.
std::optional<WorldPoint> cursor_request(const TargetingState& state, const ui::Response& canvas,
                                         const viewer::ViewerCamera& camera, const engine::MatchCore& core,
                                         const TargetingView& view);

// The cross-hair over the aimed target, and the girder's outline; `origin`
// is the screen point of the coordinates' zero and `scale` points per pixel.
[[nodiscard]] std::expected<void, std::string> paint_targeting_mark(const ui::Painter& painter,
                                                                    const engine::MatchCore& core,
                                                                    const TargetingView& view, ui::Pos2 origin,
                                                                    float scale);

// The current kelbo's selected weapon, when the slot is active and the
// weapon takes a target (a targeting kind or a strike record).
struct TargetedWeapon {
    std::size_t slot = 0;
    const engine::PreparedWeaponRecord* record = nullptr;
};
std::optional<TargetedWeapon> targeted_weapon(const engine::MatchCore& core);

// The targeting state's upkeep before the strip: the current kelbo, its
// weapon and whether that weapon still needs a target. `switch_on` is the
// runtime's targeting switch; `classic` the classic-controls setting.
void update_targeting_state(TargetingState& state, const engine::MatchCore& core, bool switch_on, bool classic);

}  // namespace targeting

// An unfilled rectangle with square corners.
void stroke_highlight_rect(const ui::Painter& painter, ui::Rect rect, float width, ui::Color32 colour);

}  // namespace kx::client::hotseat_match::presentation
