// The match camera's policy over the viewer's camera. The camera's offset is
// in points (the image's displacement from centred), so pans move it by
// points; centres and bounds are in image pixels, which are world pixels.
#include "kx/client/hotseat_match/presentation/match_camera.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/viewer/canvas.hpp"
#include "kx/sim/prepared_control.hpp"
#include "kx/sim/rope_constraint.hpp"
#include "kx/sim/roster.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

// Camera words and world points are 16.16 fixed point: 65536 units make one world pixel.
constexpr double kCameraOne = 65536.0;
constexpr std::array<double, 3> kWorldScaleFactors{1.0, 0.75, 0.5};
constexpr double kEdgePanSpeed = 900.0;  // points a second at full strength
// Compared with |dx| + |dy| of the gathered motion, not with its straight-line length.
constexpr double kMousePanThreshold = 16.0;
constexpr std::uint32_t kManualHold = 100;

// Converts between the camera's two units: an effective scale of 2 on a display with 2 pixels per
// point gives 1 point per image pixel.
double points_per_pixel(const viewer::ViewerCamera& c) { return c.effective_scale() / c.viewport.pixels_per_point(); }

// A scale change that keeps the image point at the viewport's centre.
template <class Change>
void keeping_centre(viewer::ViewerCamera& camera, Change change) {
    // The centre has to be read before the change, because the offset is in points and stands for
    // a different image position at another scale.
    const viewer::ViewPoint centre = camera.source_center();
    change(camera);
    camera.center_on(centre.x, centre.y);
}

void apply_bounds(viewer::ViewerCamera& camera, const CameraWords& words) {
    const double l = words.bounds_left / kCameraOne;
    const double t = words.bounds_top / kCameraOne;
    const double b = words.bounds_bottom / kCameraOne;
    // The words carry no right edge; it mirrors the left one in a world 1920 pixels wide, so a
    // left bound of 100 gives a right bound of 1820.
    const double r = 1920.0 - l;
    for (const double v : {l, t, b, r})
        if (!std::isfinite(v) || std::abs(v) > 32768.0) return;
    // Empty or inverted bounds are ignored like the out-of-range ones above, and the camera keeps
    // the extent it had.
    if (!(l < r) || !(t < b)) return;
    camera.extent = viewer::ImageExtent{l, t, r, b};
    camera.clamp_view();
}

void apply_display_choice(FrameState& frame, viewer::ViewerCamera& camera, std::uint8_t index, double ui_scale) {
    // The first call turns on large_scales and sets the current scale again, so that the switch
    // itself does not change the zoom.
    if (!camera.large_scales) {
        const double scale = camera.effective_scale();
        keeping_centre(camera, [&](viewer::ViewerCamera& c) {
            c.large_scales = true;
            c.set_pixel_scale(scale);
        });
    }
    // An index past the table takes the last factor, 0.5.
    const double factor = kWorldScaleFactors[std::min<std::size_t>(index, kWorldScaleFactors.size() - 1)];
    // The zoom is reset only when the choice changes, with 255 standing for no choice yet; while
    // it stays the same, the player's own zoom survives from frame to frame.
    if (frame.last_display_choice == 255 || frame.last_display_choice != index) {
        keeping_centre(camera, [&](viewer::ViewerCamera& c) { c.set_pixel_scale(factor * ui_scale); });
    } else if (frame.last_ui_scale > 0.0f && static_cast<double>(frame.last_ui_scale) != ui_scale) {
        // A change of interface scale keeps the zoom in proportion: at 0.75, going from interface
        // scale 1 to 2 gives 1.5.
        const double scale = camera.effective_scale() * ui_scale / static_cast<double>(frame.last_ui_scale);
        keeping_centre(camera, [&](viewer::ViewerCamera& c) { c.set_pixel_scale(scale); });
    }
    frame.last_display_choice = index;
    frame.last_ui_scale = static_cast<float>(ui_scale);
}

void follow(FrameState& frame, viewer::ViewerCamera& camera) {
    if (!frame.follow_action || frame.reduce_motion) return;
    // Without smooth motion the camera sits on the current point; with it, the fraction places it
    // between the previous and current points.
    double t = frame.smooth_motion ? frame.interpolation_fraction : 1.0;
    const WorldPoint a = frame.focus.previous;
    const WorldPoint b = frame.focus.current;
    // Widened before subtracting, since the difference of two 32-bit coordinates may not fit in 32
    // bits.
    const std::int64_t dx = std::int64_t{b.x} - a.x;
    const std::int64_t dy = std::int64_t{b.y} - a.y;
    const auto fits31 = [](std::int64_t d) { return d >= -(std::int64_t{1} << 30) && d < (std::int64_t{1} << 30); };
    // A jump of about 16384 pixels or more on either axis, or a fraction that is not finite, is
    // not interpolated: the camera goes straight to the current point.
    if (!std::isfinite(t) || !fits31(dx) || !fits31(dy)) t = 1.0;
    t = std::clamp(t, 0.0, 1.0);
    camera.center_on((a.x + static_cast<double>(dx) * t) / kCameraOne,
                     (a.y + static_cast<double>(dy) * t) / kCameraOne);
}

// How far into the edge zone the pointer is: positive at the low edge.
double edge_strength(double p, double low, double high, double zone) {
    // With low = 100 and zone = 20, a pointer at 110 gives 0.5 and one at 100 gives the full 1.
    // The high edge mirrors this with negative values, and the low edge wins if the zones overlap.
    if (p < low + zone) return std::clamp((low + zone - p) / zone, -1.0, 1.0);
    if (p > high - zone) return std::clamp(-(p - (high - zone)) / zone, -1.0, 1.0);
    return 0.0;
}

bool edge_pan(const ui::Context& ctx, const FrameState& frame, viewer::ViewerCamera& camera, ui::Rect canvas) {
    if (!frame.pointer_switches.edge_pan) return false;
    std::optional<ui::Pos2> pointer;
    double dt = 0.0;
    ctx.with_input([&](ui::InputState& input) {
        pointer = input.pointer;
        // Capping the step at a tenth of a second limits one slow frame to a pan of 90 points per
        // axis.
        dt = std::clamp(static_cast<double>(input.predicted_dt), 0.0, 0.1);
    });
    if (!pointer || !canvas.contains(*pointer)) return false;
    // Five percent of the shorter side, kept between 12 and 40 points: a canvas 600 points high
    // and wider than that has a zone of 30.
    const double zone = std::clamp(0.05 * std::min(canvas.width(), canvas.height()), 12.0, 40.0);
    const double sx = edge_strength(pointer->x, canvas.min.x, canvas.max.x, zone);
    const double sy = edge_strength(pointer->y, canvas.min.y, canvas.max.y, zone);
    if (sx == 0.0 && sy == 0.0) return false;
    camera.offset.x += sx * kEdgePanSpeed * dt;
    camera.offset.y += sy * kEdgePanSpeed * dt;
    camera.clamp_view();
    // A pointer resting in the zone produces no input of its own, so the next frame is requested
    // here to keep the pan going.
    ctx.request_repaint();
    return true;
}

bool mouse_pan(const ui::Context& ctx, FrameState& frame, viewer::ViewerCamera& camera, const CameraInteraction& in) {
    if (!frame.pointer_switches.mouse_camera) return false;
    // With map picking armed or classic controls on, a weapon being targeted stops the pan, and
    // motion during that time is not gathered.
    if (in.targeting_weapon && (in.map_pick_armed || in.classic_controls)) return false;
    ui::Vec2 motion{};
    ctx.with_input([&](ui::InputState& input) { motion = input.pointer_motion; });
    // Motion that is not finite is dropped here, as once added it would spoil the running totals
    // for good.
    if (std::isfinite(motion.x) && std::isfinite(motion.y) && (motion.x != 0.0f || motion.y != 0.0f)) {
        frame.pan_accumulator[0] += motion.x;
        frame.pan_accumulator[1] += motion.y;
    }
    const double dx = frame.pan_accumulator[0];
    const double dy = frame.pan_accumulator[1];
    if (dx == 0.0 && dy == 0.0) return false;
    // Small motion stays in the accumulator until it adds up to 16, so 10 across and 7 down is
    // enough. While a manual hold is running, any motion pans at once.
    if (frame.focus.manual_hold == 0 && std::abs(dx) + std::abs(dy) < kMousePanThreshold) return false;
    frame.pan_accumulator = {0.0, 0.0};
    // The view goes with the pointer, so the image goes against it.
    camera.offset.x -= dx;
    camera.offset.y -= dy;
    camera.clamp_view();
    ctx.request_repaint();
    return true;
}

bool plain_press(const ui::Context& ctx) {
    bool pressed = false;
    ctx.with_input([&](ui::InputState& input) {
        const ui::Modifiers& m = input.modifiers;
        // Any of the four lowest button bits counts, but only with no modifier held.
        pressed = (input.buttons_pressed & 0x0F) != 0 && !m.alt && !m.ctrl && !m.shift && !m.mac_cmd;
    });
    return pressed;
}

std::int32_t to_fixed(double v) {
    const double r = std::round(v * kCameraOne);
    // Written as a negated range test so that NaN fails it too; the cast below is undefined for
    // values outside 32 bits. Such values become 0, and 1.5 becomes 98304.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return 0;
    return static_cast<std::int32_t>(r);
}

// Takes the view over from the followed subject after a manual move, and refreshes the visible
// size on each call, moved or not.
void manual_camera(FrameState& frame, const viewer::ViewerCamera& camera, bool moved, ui::Rect canvas) {
    if (moved) {
        const viewer::ViewPoint c = camera.source_center();
        if (std::isfinite(c.x) && std::isfinite(c.y)) {
            const WorldPoint centre{to_fixed(c.x), to_fixed(c.y)};
            frame.focus.manual_hold = kManualHold;
            frame.focus.follow_mode = 2;
            // follow reads these two points, so setting both to the present centre keeps it from
            // pulling the view back on the next frame.
            frame.focus.previous = frame.focus.current = centre;
            frame.focus.views = {centre, centre, centre};
        }
    }
    const double k = points_per_pixel(camera);
    const double w = std::round(canvas.width() / k);
    const double h = std::round(canvas.height() / k);
    // A size outside 1 to 8192 world pixels is not stored and the last good one stays. A canvas
    // 960 points wide at 0.5 points per pixel shows 1920.
    if (w >= 1.0 && w <= 8192.0 && h >= 1.0 && h <= 8192.0) {
        frame.focus.visible_width = static_cast<std::uint32_t>(w);
        frame.focus.visible_height = static_cast<std::uint32_t>(h);
    }
}

bool same_view(const viewer::ViewerCamera& a, const viewer::ViewerCamera& b) {
    return a.offset == b.offset && a.pixel_scale == b.pixel_scale && a.mode == b.mode;
}

}  // namespace

// The camera is created once and then kept in the frame. Bounds come first, then scale, and follow
// last, so the centre it sets is worked out with the extent and scale of this frame.
void frame_camera(FrameState& frame, const CameraFraming& in) {
    if (!frame.camera) {
        auto camera =
            viewer::ViewerCamera::create(in.terrain_width, in.terrain_height, in.viewport, viewer::ViewerMode::Classic);
        // The opening view at scale 1 is used only if the terrain reaches that point; smaller
        // terrain keeps the view the camera was created with.
        if (in.terrain_width >= 960 && in.terrain_height >= 348) {
            camera.set_pixel_scale(1.0);
            camera.center_on(960.0, 348.0);
        }
        frame.camera = camera;
    }
    viewer::ViewerCamera& camera = *frame.camera;
    apply_bounds(camera, in.words);
    if (in.display_index) apply_display_choice(frame, camera, *in.display_index, in.ui_scale);
    follow(frame, camera);
}

// frame_camera must have run on this frame state before, as the camera is dereferenced without a
// test.
CanvasOutcome camera_canvas(ui::Ui& region, FrameState& frame, const CameraInteraction& in) {
    viewer::ViewerCamera& camera = *frame.camera;
    const ui::Context& ctx = region.ctx();
    const float width = std::max(region.available_width(), 1.0f);
    const float height = std::max(region.available_height(), 128.0f);
    const ui::Rect planned = ui::Rect::from_min_size(region.cursor(), {width, height});

    bool moved = in.moved_by_controls;
    const bool edge = frame.pointer_switches.edge_pan;
    const bool mouse = frame.pointer_switches.mouse_camera;
    // The pan call stands to the left of || so that it runs even when moved is already true.
    moved = edge_pan(ctx, frame, camera, planned) || moved;
    moved = mouse_pan(ctx, frame, camera, in) || moved;

    // Copied after the pans above, so the later comparison shows only what the canvas itself
    // changed.
    const viewer::ViewerCamera before = camera;
    const auto canvas = viewer::presentation::canvas_with_focus(region, camera, kMatchCameraLabel,
                                                                viewer::presentation::kWorldBackground, !in.immersive,
                                                                !edge && !mouse, width, height);
    // A changed viewport, as after a resize, can alter the view without any action by the player,
    // so it does not count as navigation.
    const bool navigated = !same_view(before, camera) && before.viewport == camera.viewport;
    // A plain press on the focused canvas also counts as a move, so it starts the manual hold even
    // if the view stays put.
    moved = moved || navigated || (canvas.response.has_focus() && plain_press(ctx));
    manual_camera(frame, camera, moved, canvas.response.rect);
    return {canvas.response.rect, canvas.image_rect, canvas.response};
}

std::int32_t shake_phase(std::uint32_t outer_counter) {
    // Computed in 64 bits: counter × 7 × 65536 overflows 32 bits within a
    // minute of play; the phase is a turn fraction, so wrapping is intended.
    const std::int64_t counter = static_cast<std::int32_t>(outer_counter);
    // A counter of 50 gives 7 × 65536 = 458752. The division comes last, so the steps between keep
    // their precision.
    const std::int64_t phase = counter * 7 * 65536 / 50;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(phase)));
}

// Works on a copy, so the swing is never stored in the caller's camera and cannot build up over
// frames.
viewer::ViewerCamera shaken_camera(const viewer::ViewerCamera& camera, std::int32_t shake_level,
                                   std::uint32_t outer_counter, bool reduce_motion) {
    viewer::ViewerCamera out = camera;
    if (shake_level == 0 || reduce_motion) return out;
    const viewer::ViewPoint centre = out.source_center();
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) return out;
    const auto [sine, cosine] = sim::constraint_coefficients(static_cast<std::uint32_t>(shake_phase(outer_counter)));
    (void)cosine;
    const double cx = std::trunc(centre.x * kCameraOne);
    if (!(cx >= -2147483648.0 && cx <= 2147483647.0)) return out;
    // Sine times eight times the level, with the sine's 16 fraction bits shifted out: a sine of
    // 65536 and a level of 65536 give 524288, a swing of 8 pixels.
    const std::int64_t swing = (std::int64_t{sine} * (std::int64_t{shake_level} * 8)) >> 16;
    // Added as unsigned, so a sum past the 32-bit range wraps instead of being signed overflow.
    // Only x swings; y keeps its centre.
    const auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(cx)) +
                                             static_cast<std::uint32_t>(swing));
    out.center_on(x / kCameraOne, centre.y);
    return out;
}

void focus_active_kelbo(viewer::ViewerCamera& camera, const engine::MatchCore& core) {
    const auto owner = core.state.turn.active();
    if (!owner || owner->team < 1 || owner->team > 6 || owner->kelbo < 1 || owner->kelbo > 8) return;
    const std::size_t slot = sim::actor_slot(owner->team, owner->kelbo);
    if (slot >= sim::kActorSlots || !core.actors) return;
    const sim::PreparedControl& actor = core.actors->slots[slot];
    if (actor.empty()) return;
    const auto ax = static_cast<std::int32_t>(actor.movement.words[sim::KelboMovementWords::kX]);
    const auto ay = static_cast<std::int32_t>(actor.movement.words[sim::KelboMovementWords::kY]);
    const double x = ax / kCameraOne;
    // Aims 32 pixels above the kelbo's own position, as y grows downwards.
    const double y = (static_cast<double>(ay) - 32.0 * kCameraOne) / kCameraOne;
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    const bool inside = x >= 0.0 && y >= 0.0 && x <= camera.image_width && y <= camera.image_height;
    // A point outside the image is accepted only when the camera has an extent; otherwise the view
    // is left as it was.
    if (!inside && !camera.extent) return;
    // The scale is set before centring, since the offset that centres a point depends on the
    // scale.
    camera.set_pixel_scale(4.0);
    camera.center_on(x, y);
}

std::expected<WorldPoint, std::string> world_view_plane(const WorldViewPlane& plane, WorldPoint point) {
    const std::int64_t d = std::int64_t{plane.far} - plane.near;
    if (d < 1) return std::unexpected(std::string(kViewPlaneIneligibleText));
    if (plane.far == 0) return std::unexpected(std::string(kFixedZeroDenominatorText));
    // The factor far / (far - near) in 16.16: near 100 and far 200 give 131072, or 2.0. Both tests
    // above come first, so the divisor is at least 1 and a zero far plane is refused.
    const std::int64_t q = std::int64_t{plane.far} * 65536 / d;
    if (q < std::numeric_limits<std::int32_t>::min() || q > std::numeric_limits<std::int32_t>::max())
        return std::unexpected(std::string(kFixedQuotientText));
    const auto whole = [](std::int32_t v) {
        // Rounds to the nearest whole pixel by adding half and clearing the fraction bits, with
        // halves going up: 1.5 becomes 2 and -1.5 becomes -1.
        return static_cast<std::int64_t>((std::int64_t{v} + 32768) & ~std::int64_t{0xFFFF});
    };
    const auto map = [&](std::int32_t p, std::int32_t origin) {
        // Two 16.16 values multiplied carry 32 fraction bits, so the shift by 16 on the next line
        // restores the format; a result too wide keeps its low 32 bits.
        const std::int64_t product = (std::int64_t{p} - whole(origin)) * q;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(product >> 16)));
    };
    return WorldPoint{map(point.x, plane.origin_x), map(point.y, plane.origin_y)};
}

std::expected<WorldPoint, std::string> world_view_origin(const WorldViewDescriptor& descriptor) {
    // A descriptor of any other kind has no plane to apply and gives the zero point as a success,
    // not an error.
    if (descriptor.kind != 1) return WorldPoint{};
    return world_view_plane(descriptor.plane, WorldPoint{});
}

double match_ui_scale(const ui::Context& ctx) {
    const double p = ctx.pixels_per_point();
    const ui::Vec2 size = ctx.content_rect().size();
    const double w = std::max(std::round(p * size.x), 1.0);
    const double h = std::max(std::round(p * size.y), 1.0);
    // The largest whole number of 640 by 480 screens that fits both ways: 1920 by 1080 gives 3
    // across and 2 down, so 2. Smaller windows still get 1.
    return std::clamp(std::min(std::floor(h / 480.0), std::floor(w / 640.0)), 1.0, 255.0);
}

}  // namespace kx::client::hotseat_match::presentation
