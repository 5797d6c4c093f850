// The match frame as a list of named steps. A frame whose scene composes
// has a world view: the environment queue then paints the retained queue,
// where the scene's layers, the terrain and the bodies lie by rank. Without
// one (minimal visuals, or a scene that cannot compose) it paints the
// terrain, the plain water and the immediate queue of the world.
#include "kx/client/hotseat_match/presentation/match_frame.hpp"
#include "kx/client/hotseat_match/presentation/match_status.hpp"
#include "kx/client/hotseat_match/presentation/announcements.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/observe.hpp"
#include "kx/client/hotseat_match/presentation/control_strip.hpp"
#include "kx/client/hotseat_match/presentation/environment_queue.hpp"
#include "kx/client/hotseat_match/presentation/environment_sprites.hpp"
#include "kx/client/hotseat_match/presentation/frame_inputs.hpp"
#include "kx/client/hotseat_match/presentation/palette_refresh.hpp"
#include "kx/client/hotseat_match/presentation/presentation_textures.hpp"
#include "kx/client/hotseat_match/presentation/scene_composition.hpp"
#include "kx/client/hotseat_match/presentation/scene_painters.hpp"
#include "kx/client/hotseat_match/presentation/theme_presentation.hpp"
#include "kx/client/viewer/sampling.hpp"
#include "kx/client/viewer/world_pointer.hpp"
#include "kx/sim/roster.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/paint/indexed.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

// Fixed-point one with 16 fraction bits: 1.5 is held as 98304. The fade, whiteout and replay
// border values below use this scale.
constexpr std::int32_t kFixOne = 65536;

void message_label(ui::Ui& region, std::string text) { ui::Label(ui::WidgetText(std::move(text))).ui(region); }

// Step 1.
void sync_comfort(FrameState& frame, const std::optional<MatchComfort>& comfort) {
    // The stored settings are copied once per generation, and generations below 2 are ignored, so
    // the frame then keeps its own values. Reduced flashing is not copied here;
    // present_match_frame reads it from the stored record each frame.
    if (!comfort || comfort->generation < 2 || comfort->generation == frame.comfort_generation) return;
    frame.comfort_generation = comfort->generation;
    frame.reduce_motion = comfort->reduce_motion;
    frame.smooth_motion = comfort->smooth_motion;
    frame.follow_action = comfort->follow_action;
}

// Step 4: the theme's artwork, or why it is missing.
struct ThemeArtwork {
    // At most one of the two is set. A missing artwork costs a label and the frame goes on; a
    // palette failure makes present_match_frame refuse the frame.
    std::optional<std::string> unavailable;
    std::optional<std::string> device_palette_failure;
};
ThemeArtwork theme_artwork(const MatchPresentation& p) {
    ThemeArtwork out;
    // The records hold either a failure text or a pointer that may be null. A null pointer sets
    // neither field, so the frame is treated as having usable artwork.
    if (const auto* failure = std::get_if<std::string>(&p.theme_records)) {
        out.unavailable = *failure;
    } else if (const auto& records = std::get<0>(p.theme_records); records) {
        if (const auto* prefix = std::get_if<std::string>(&records->palette_prefix))
            out.device_palette_failure = *prefix;
    }
    return out;
}

// Turns the input's own error into the text shown to the player. Both the level step and the later
// frame steps go through here, so they report a missing counter in the same words.
std::expected<std::uint32_t, std::string> outer_counter(const MatchFrameInputs& in) {
    if (!in.outer_counter) return std::unexpected(fmt::format(kCounterUnavailableTemplate, in.outer_counter.error()));
    return *in.outer_counter;
}

// Step 15. A scene too large for the device at its detail level is drawn at
// the highest lower level that fits; only when none does is the frame refused.
std::expected<void, std::string> check_texture_limits(const ui::Context& ctx, MatchPresentation& p) {
    const std::uint64_t m = ctx.max_texture_side();
    // The terrain and the sprite atlases have no lower level to fall back to, so one edge over the
    // limit refuses the frame at once. A side equal to the limit still passes.
    if (p.terrain_width > m || p.terrain_height > m || p.largest_atlas_edge > m) return fail(kTextureLimitText);
    return check_scene_textures(ctx, p.scene);
}

// Step 16.
void terrain_texture(const ui::Context& ctx, MatchPresentation& p) {
    // Needs frame.camera, so it must run after frame_camera. It uses that steady camera, not the
    // shaken copy made later for the world.
    FrameState& frame = p.frame;
    const ui::IndexedImage* indexed = frame.terrain_device_image.get();
    // A shaded copy, when there is one, takes the place of the prepared picture; the prepared
    // picture itself stays unshaded for later frames.
    const std::vector<std::uint8_t>& rgba = frame.shaded_terrain ? *frame.shaded_terrain : p.terrain_picture;
    refresh_terrain_texture(ctx, frame.terrain_texture,
                            {p.terrain_width, p.terrain_height, indexed, rgba, &*frame.camera});
    // Must follow the refresh, because it dereferences the texture handle that the refresh is
    // given to fill.
    viewer::presentation::update_sampling(ctx, *frame.terrain_texture.handle, terrain_first_pixel(indexed, rgba),
                                          *frame.camera);
}

// The whole terrain on screen under a camera, as the canvas places it.
ui::Rect screen_rect(const ui::Context& ctx, const viewer::ViewerCamera& camera, ui::Rect canvas) {
    const viewer::ImageRect r = camera.image_rect();
    double x = canvas.min.x + r.x;
    double y = canvas.min.y + r.y;
    // Classic mode puts the image's corner on a whole device pixel. At 2 pixels per point, x =
    // 10.3 becomes 20.6, rounds to 21 and comes back as 10.5. The size is left unrounded.
    if (camera.mode == viewer::ViewerMode::Classic) {
        const double ppp = ctx.pixels_per_point();
        x = std::round(x * ppp) / ppp;
        y = std::round(y * ppp) / ppp;
    }
    return ui::Rect::from_min_size({static_cast<float>(x), static_cast<float>(y)},
                                   {static_cast<float>(r.width), static_cast<float>(r.height)});
}

// Step 18: the scene's composition and the recolouring of its frames. A
// composition failure is a label and leaves the frame without a world view;
// a refresh failure fails the frame.
struct SceneStep {
    // False both when composing failed and when it succeeded without a view to show; only the
    // failure leaves a label.
    bool world_view = false;
};
[[nodiscard]] std::expected<SceneStep, std::string> scene_step(ui::Ui& region, MatchPresentation& p,
                                                               const engine::MatchCore& core,
                                                               const viewer::ViewerCamera& camera, ui::Rect canvas,
                                                               const FrameLevels& levels, std::uint32_t counter) {
    const ui::Rect image = screen_rect(region.ctx(), camera, canvas);
    environment::scene::SceneCompositionInputs in;
    // Screen points per terrain pixel: a terrain 1920 wide shown across 960 points gives 0.5. The
    // division relies on present_match_frame having refused a zero terrain width.
    in.ratio = static_cast<double>(image.width()) / p.terrain_width;
    // Without actors there is no shared waterline word to read, and the input keeps its default.
    if (core.actors) in.waterline = static_cast<std::int32_t>(core.actors->shared[sim::shared_word::kWaterline]);
    // Keeps the low 16 bits, so the scene's frame number wraps: counter 65537 gives 1.
    in.frame = counter & 0xFFFFu;
    in.canvas_x = canvas.min.x;
    in.canvas_y = canvas.min.y;
    in.canvas_width = canvas.width();
    in.canvas_height = canvas.height();
    // The world point under the canvas centre is the camera's centre.
    const double cx = (static_cast<double>(canvas.center().x) - image.min.x) / in.ratio;
    // Undoes the screen placement. With the canvas centre at y = 300, the image top at -100 and a
    // ratio of 2, the point is terrain row 200.
    const double cy = (static_cast<double>(canvas.center().y) - image.min.y) / in.ratio;
    // 32768 times 65536 is 2^31, one more than a signed 32-bit value holds. A centre that far out,
    // or one that is not finite, leaves the camera inputs at their defaults instead of being
    // converted.
    if (std::isfinite(cx) && std::isfinite(cy) && std::abs(cx) < 32768.0 && std::abs(cy) < 32768.0) {
        // Converts to 16.16 fixed point: 100.5 becomes 6586368.
        in.camera_x = static_cast<std::int32_t>(std::lround(cx * kFixOne));
        in.camera_y = static_cast<std::int32_t>(std::lround(cy * kFixOne));
    }
    environment::scene::SceneComposition composed;
    auto due = environment::scene::compose_scene(p.scene, p.theme_records, core, in, p.scene.frame, composed);
    // The draws and admissions of the last successful composition stay in the presentation, since
    // they are replaced only below this return.
    if (!due) {
        message_label(region, fmt::format("Selected scene retained: {}", due.error()));
        return SceneStep{};
    }
    // Taken over even when no view is due, so the stored lists match the latest successful
    // composition.
    p.scene_draws = std::move(composed.draws);
    p.scene_admissions = std::move(composed.admissions);
    if (!*due) return SceneStep{};
    // Recolouring waits until a view is known to be due, so a frame without one neither pays for
    // it nor can fail on it.
    if (auto refreshed = environment::scene::refresh_scene_palettes(p.scene, levels.fade, levels.whiteout); !refreshed)
        return std::unexpected(std::move(refreshed.error()));
    return SceneStep{true};
}

// The targeting steps' view of the frame: the scene's plane canvas when a
// world view exists, else the frame camera's.
TargetingView targeting_view(const MatchPresentation& p, const SceneStep& scene) {
    // The default view stands for the camera's flat mapping; kind 1 below switches the targeting
    // code to the plane. targeting_mark branches on the same value.
    TargetingView view;
    if (!scene.world_view) return view;
    const environment::scene::SceneWorldView& w = p.scene.frame.world_view;
    view.kind = 1;
    // Copied from the same world view that paint_world reads, so aiming and drawing share one
    // plane, base and scale.
    view.canvas.plane = {w.origin_x, w.origin_y, w.near, w.far};
    view.canvas.width = w.width;
    view.canvas.height = w.height;
    view.canvas.screen_base = {static_cast<float>(w.base[0]), static_cast<float>(w.base[1])};
    view.canvas.scale = static_cast<float>(w.scale);
    return view;
}

// Step 27: the world under the frame's camera, clipped to the canvas.
[[nodiscard]] std::expected<void, std::string> paint_world(ui::Ui& region, MatchPresentation& p,
                                                           const engine::MatchCore& core,
                                                           const viewer::ViewerCamera& camera, ui::Rect canvas,
                                                           const FrameLevels& levels,
                                                           const std::optional<FirePresentationChoice>& fire,
                                                           std::uint32_t counter,
                                                           const environment::queue::RootRowParameters& root,
                                                           const std::optional<std::array<ReplayBorderPiece, 6>>& border,
                                                           const SceneStep& scene) {
    const ui::Rect image = screen_rect(region.ctx(), camera, canvas);
    // The clip is the overlap of canvas and region, so a canvas partly outside the region cannot
    // paint over its neighbours.
    FrameWorldView view(core, region.painter().with_clip_rect(canvas.intersect(region.clip_rect())));
    view.viewport = canvas;
    // Flat mapping: terrain pixel 0,0 lands on the image corner and the scale is points per
    // terrain pixel. A scene's world view overwrites both below.
    view.view.translation = image.min;
    view.view.scale = image.width() / static_cast<float>(p.terrain_width);
    std::optional<WorldQueue> retained;
    if (scene.world_view) {
        // World points map through the plane onto the viewport centre.
        const environment::scene::SceneWorldView& w = p.scene.frame.world_view;
        view.view.kind = 1;
        view.view.plane = {w.origin_x, w.origin_y, w.near, w.far};
        // The plane's origin belongs at the middle of the scene's canvas, not at its corner. With
        // base 10, width 640 and scale 2 the x translation is 10 + 320 * 2 = 650.
        view.view.translation = {static_cast<float>(w.base[0] + (w.width / 2) * w.scale),
                                 static_cast<float>(w.base[1] + (w.height / 2) * w.scale)};
        view.view.scale = static_cast<float>(w.scale);
        view.scene = true;
        environment::queue::RetainedQueueRequest request;
        request.counter = static_cast<std::int32_t>(counter);
        // A label setting that was never stored counts as detail 0.
        request.label_detail = label_detail_setting(region.ctx()).value_or(0);
        request.root = root;
        request.team_draw = true;
        auto queue = environment::queue::build_retained_queue(core, p, request);
        // Once the scene has a world view, a queue that cannot be built fails the frame; there is
        // no fallback to the immediate queue.
        if (!queue) return std::unexpected(fmt::format("Original draw queue unavailable: {}", queue.error()));
        retained = std::move(*queue);
    }
    const FrameState& frame = p.frame;
    // Fractional positions need smooth motion on and reduced motion off. In the other cases the
    // fraction is fixed at 1.0.
    view.interpolation = frame.reduce_motion || !frame.smooth_motion ? 1.0 : frame.interpolation_fraction;
    view.fade = levels.fade;
    view.whiteout = levels.whiteout;
    view.fire = fire;
    view.outer_counter = counter;
    // This is the frame's steady camera, while the placement above used the camera passed in,
    // which carries the shake. The view holds bare pointers to it and to the border, so both must
    // outlive the paint call; present_match_frame keeps them that long.
    view.camera = &*frame.camera;
    if (border) view.border = &*border;
    return environment::queue::paint_environment_queue(p, region, std::move(retained), view, root);
}

// Step 20: the pick, the pointer record and the cursor request. A pick of
// the world replaces one of the homing target panel.
void targeting_cursor(const ui::Context& ctx, MatchPresentation& p, const ui::Response& canvas, const viewer::ViewerCamera& camera,
                      const engine::MatchCore& core, const MatchFrameInputs& in, const TargetingView& view,
                      std::optional<WorldPoint>& pick) {
    // Without a hit on the world the caller's pick is left alone, so a choice made in the homing
    // panel survives.
    if (const auto world = targeting::pick_target(p.targeting, canvas, camera, core, view, in.target_check))
        pick = world;
    // Stays empty when no one holds the turn. The pointer state gets a separate flag for that,
    // because the number 0 passed for an empty marker could also be a real one.
    std::optional<std::int32_t> marker;
    if (const auto owner = core.state.turn.active()) {
        static constexpr std::array<std::uint32_t, 48> kNoSceneCounts{};
        marker = kelbo_pose_marker(core, KelboMarkers{}, kNoSceneCounts, owner->team, owner->kelbo);
    }
    viewer::WorldPointer::publish(
        targeting::world_pointer_state(p.targeting, canvas, camera, core, view, marker.has_value(),
                                       static_cast<std::uint32_t>(marker.value_or(0)), in.manual_selection),
        ctx);
    // Publishes the frame's cursor request, which paint_world_pointer reads afterwards. Kind 1
    // carries the requested value and the default means no request; team_cursor_state may still
    // drop it if the turn's owner is not valid.
    const auto request = targeting::cursor_request(p.targeting, canvas, camera, core, view);
    team_cursor_state(p.frame, core, request ? CursorRequest{1, *request} : CursorRequest{});
}

// Step 28: the vector mark, unless the team's own mark sprite is prepared.
[[nodiscard]] std::expected<void, std::string> targeting_mark(ui::Ui& region, const MatchPresentation& p,
                                                              const engine::MatchCore& core,
                                                              const viewer::ViewerCamera& camera, ui::Rect canvas,
                                                              const TargetingView& view) {
    const auto owner = core.state.turn.active();
    // The sprite is looked up under the team's own number, so team 3 asks for sprite 3. With no
    // turn owner the vector mark's painter is called as usual.
    if (owner && has_prepared_sprite(p.sprite_index, owner->team)) return {};
    const ui::Rect image = screen_rect(region.ctx(), camera, canvas);
    const ui::Painter painter = region.painter().with_clip_rect(canvas.intersect(region.clip_rect()));
    // The mark must use the mapping the world was painted with. On the plane, positions start from
    // the canvas middle, the same point paint_world derives; in the flat case they start from the
    // image corner.
    if (view.kind == 1) {
        const PlaneCanvas& c = view.canvas;
        const ui::Pos2 centre{c.screen_base.x + static_cast<float>(c.width / 2) * c.scale,
                              c.screen_base.y + static_cast<float>(c.height / 2) * c.scale};
        return targeting::paint_targeting_mark(painter, core, view, centre, c.scale);
    }
    return targeting::paint_targeting_mark(painter, core, view, image.min,
                                           image.width() / static_cast<float>(p.terrain_width));
}

// Step 21: the pointer sprite over a hovered canvas, in the colour of the
// pointer's team, while no targeting cursor is asked for.
[[nodiscard]] std::expected<void, std::string> paint_world_pointer(const ui::Context& ctx, MatchPresentation& p,
                                                                   const ui::Response& canvas) {
    // Doing nothing counts as success. The request tested here is the one targeting_cursor set
    // earlier in this frame, so the two calls must keep their order.
    if (p.frame.cursor_request.kind != 0 || !p.frame.pointer_switches.show_pointer || !canvas.hovered ||
        !canvas.pointer_pos)
        return {};
    // Pointer teams count from 0 to 5 here: team 2 gives sprite 618. An absent team or one of 6
    // and above falls back to 616 rather than running past the range.
    const std::uint32_t number = 616 + (p.frame.pointer_team && *p.frame.pointer_team < 6 ? *p.frame.pointer_team : 0);
    // Painted on an overlay layer of its own, so the pointer lies above the world although the
    // world is painted later in the frame.
    const ui::Painter painter =
        ctx.layer_painter(ui::LayerId{ui::Order::Overlay, ui::Id::from_text(viewer::world_pointer::kPointerKey)});
    auto painted =
        environment_sprites::paint_pointer_sprite(painter, p.sprites, p.sprite_index, number, *canvas.pointer_pos);
    if (!painted) return std::unexpected(std::move(painted.error()));
    return {};
}

// Weapon kinds whose cursor starts at a full period and uses the shorter one; see
// team_cursor_state.
bool counted_kind(std::uint32_t kind) { return (kind >= 21 && kind <= 24) || kind == 39 || kind == 40; }

}  // namespace

std::optional<std::array<ReplayBorderPiece, 6>> replay_border_pieces(std::int32_t level, std::uint32_t outer_counter) {
    if (level == 0) return std::nullopt;
    // Signed 32-bit arithmetic that wraps on purpose: 110·v and the
    // counter's phase both pass 32 bits for large inputs.
    const auto wrap = [](std::int64_t v) {
        // Going through unsigned keeps the low 32 bits, so 2^31 becomes -2^31. The sums are made
        // in 64 bits first, because overflow in signed 32-bit arithmetic would be undefined.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
    };
    const std::int64_t v = level;
    // The distance still to go: at level 65536 it is 0, at half level 32768.
    const std::int64_t u = wrap(std::int64_t{kFixOne} - v);
    // At full level this is (110 - 375) * 65536, or -265 units, and y1 below comes to -185.
    const std::int32_t x1 = wrap(110 * v - std::int64_t{375} * kFixOne);
    const std::int32_t y1 = wrap((std::int64_t{x1} + 80 * kFixOne)) & ~std::int32_t{1};
    // One whole unit per 25 counts: counter 25 gives 65536 and counter 1 gives 2621, the fraction
    // being cut. The counter is read as signed, so values from 2^31 up give a negative phase
    // before wrapping.
    const std::int32_t phase = wrap(std::int64_t{static_cast<std::int32_t>(outer_counter)} * kFixOne / 25);
    // Sprites 9 to 12 slide in from the four sides: at half level they stand 40 units off centre,
    // at full level at 0. Sprite 13 ends at 48, -32 and is at 108, -92 at half level. The array
    // order matters, since the root rows refer to pieces by index.
    return std::array<ReplayBorderPiece, 6>{{
        {x1, y1, 4294967294u, 602, phase},
        {0, wrap(-80 * u), 4294967295u, 9, 0},
        {0, wrap(80 * u), 4294967295u, 10, 0},
        {wrap(-80 * u), 0, 4294967295u, 11, 0},
        {wrap(80 * u), 0, 4294967295u, 12, 0},
        {wrap(48 * std::int64_t{kFixOne} + 120 * u), wrap(-32 * std::int64_t{kFixOne} - 120 * u), 4294967294u, 13, 0},
    }};
}

// Both levels end up between 0 and 65536: -5 becomes 0 and 70000 becomes 65536. Reduced flashing
// removes the whiteout but leaves the fade, and the camera shake takes its level separately.
FrameLevels frame_levels(std::int32_t fade_value, std::int32_t shake_level, bool reduce_flashing) {
    return {std::clamp(fade_value, 0, kFixOne), reduce_flashing ? 0 : std::clamp(shake_level, 0, kFixOne)};
}

void team_cursor_state(FrameState& frame, const engine::MatchCore& core, CursorRequest request) {
    const auto owner = core.state.turn.active();
    // The range tests come first because team and kelbo count from 1 and are turned into a slot
    // index right after. A turn owner whose slot is empty is treated like no owner.
    const bool valid = owner && owner->team >= 1 && owner->team <= 6 && owner->kelbo >= 1 && owner->kelbo <= 8 &&
                       core.actors && !core.actors->slots[sim::actor_slot(owner->team, owner->kelbo)].empty();
    // Without a valid owner the cursor state goes and the new request is ignored, so the ordinary
    // pointer can show again.
    if (!valid) {
        if (frame.team_cursor) frame.team_cursor->phase = 0;
        frame.team_cursor.reset();
        frame.cursor_request = {};
        return;
    }
    const std::size_t slot = sim::actor_slot(owner->team, owner->kelbo);
    std::uint32_t kind = 0;
    const engine::SlotControls& s = core.controls.slots[slot];
    // Kind stays 0 when nothing is selected or the descriptor lies outside the weapon list. The
    // sign is tested before the cast, since a negative value would turn into a huge index.
    if (s.current_selection && s.descriptor >= 0 && static_cast<std::size_t>(s.descriptor) < core.weapons.size())
        kind = core.weapons[static_cast<std::size_t>(s.descriptor)].kind;
    // The engine keeps no per-slot cursor value for the counted kinds yet:
    // their period is the 8192 of a zero value.
    const std::int32_t period = counted_kind(kind) ? 8192 : 40960;
    // A change of team, kelbo or weapon kind starts the cursor's cycle afresh; otherwise the phase
    // is carried over from the last frame through the copy below.
    const bool restart = !frame.team_cursor || frame.team_cursor->team != owner->team ||
                         frame.team_cursor->kelbo != owner->kelbo || frame.team_cursor->weapon_kind != kind;
    TeamCursorState state = frame.team_cursor.value_or(TeamCursorState{});
    state.team = owner->team;
    state.kelbo = owner->kelbo;
    state.weapon_kind = kind;
    state.period = period;
    // Counted kinds start at 8192, the full period, and the others at 0.
    if (restart) state.phase = counted_kind(kind) ? period : 0;
    frame.team_cursor = state;
    frame.cursor_request = request;
}

// Runs the steps in a fixed order: settings, palettes, targeting, camera, textures, then scene,
// world and HUD. Later steps read what earlier ones left in the frame state, and a hard failure
// returns at once with its text, while softer ones add a label and go on.
MatchFrameOutcome present_match_frame(MatchPresentation& p, ui::Ui& region, const engine::MatchCore& core,
                                      const engine::TurnStatus& status, const MatchFrameInputs& in) {
    const ui::Context& ctx = region.ctx();
    FrameState& frame = p.frame;
    // Cleared before anything can report, so the diagnostic read at the end belongs to this frame.
    clear_announcement_diagnostic(ctx);

    // Settings and notices.
    const auto comfort = memory_value<MatchComfort>(ctx, kComfortKey);
    sync_comfort(frame, comfort);
    const bool reduce_flashing = comfort && comfort->reduce_flashing;
    // A replay always counts as immersive, whatever the setting, which hides the strip and the
    // homing panel.
    const bool immersive = in.action_replay || immersive_match(ctx);
    // An action replay draws no status lines: its fire choice is the stored one.
    const std::optional<FirePresentationChoice> fire =
        in.action_replay ? reduce_fire_animation(ctx) : draw_match_status(region, core);
    const ThemeArtwork artwork = theme_artwork(p);
    FrameLevels levels;
    // Missing artwork leaves the levels at their defaults, so the input's fade and whiteout are
    // not applied.
    if (artwork.unavailable) {
        message_label(region, fmt::format("Selected theme artwork is unavailable: {}", *artwork.unavailable));
    } else {
        if (artwork.device_palette_failure)
            return std::unexpected(
                fmt::format("Original device palette preparation failed: {}", *artwork.device_palette_failure));
        // Tested here so that a missing counter stops the frame before any palette is refreshed.
        // It is read again below because the branch without artwork skips this test.
        auto counter = outer_counter(in);
        if (!counter) return std::unexpected(std::move(counter.error()));
        levels = frame_levels(in.fade_value, in.words.shake_level, reduce_flashing);
    }

    // Palette refresh; the engine's landscape revision tells a change.
    if (core.landscape_revision != frame.landscape_revision) {
        frame.landscape_changed = true;
        frame.landscape_revision = core.landscape_revision;
    }
    if (auto refreshed = refresh_palettes(p, core, ctx, {levels.fade, levels.whiteout}); !refreshed)
        return std::unexpected(std::move(refreshed.error()));
    // Pictures without palette classes are drawn unshaded rather than
    // failing every faded frame; the frame says so.
    const bool shaded_frame = levels.fade != 0 || levels.whiteout != 0;
    // The two labels are independent: terrain without indexed data and atlases without classes can
    // each lack shading on their own.
    if (shaded_frame && !device_palette_mode(p)) {
        if (core.terrain.indexed.empty())
            message_label(region, terrain_palette_missing_text(p.terrain_palette, p.theme_records));
        if (has_unclassed_atlas(p)) message_label(region, std::string(kAtlasIdentityText));
    }
    auto counter = outer_counter(in);
    if (!counter) return std::unexpected(std::move(counter.error()));
    const auto border = replay_border_pieces(frame.replay_frame_level, *counter);
    // The draw queue's root rows: the root HUD's team list and the border
    // pieces. The engine keeps no status rows yet.
    environment::queue::RootRowParameters root;
    root.teams = core.state.root_hud.teams;
    root.replay_art = p.hud_art.get();
    // The rows carry index, rank, sprite number and phase; the positions reach the painter
    // separately through the view's border. The cast keeps the phase's bits when it is negative.
    if (border)
        for (std::size_t i = 0; i < border->size(); ++i)
            root.border.push_back({i, (*border)[i].rank,
                                   {(*border)[i].number, static_cast<std::uint32_t>((*border)[i].phase)}});

    // Targeting state and the homing target panel.
    std::optional<WorldPoint> pick;
    // A replay only switches weapon targeting off; the rest of the targeting state is left for
    // when the match resumes.
    if (in.action_replay) {
        p.targeting.targeting_weapon = false;
    } else {
        targeting::update_targeting_state(p.targeting, core, in.targeting_switch, classic_controls(ctx));
        // Must follow the update, which is handed the stored control setting; immersive play then
        // insists on the classic controls.
        if (immersive_match(ctx)) p.targeting.classic_controls = true;
        if (!immersive) homing_target_panel(region, p, core, in.target_check, pick);
    }

    // Camera.
    if (p.terrain_width == 0 || p.terrain_height == 0) return fail(kNoCameraExtentText);
    const double ppp = ctx.pixels_per_point();
    // A region squeezed to nothing still yields a viewport one point wide and high.
    const auto viewport = viewer::Viewport::create(std::max(static_cast<double>(region.available_width()), 1.0),
                                                   std::max(static_cast<double>(region.available_height()), 1.0), ppp);
    if (!viewport) return fail(kInvalidViewportText);
    if (!immersive) strip_status_notes(region, frame, in.timing_ms);
    CameraFraming framing;
    framing.terrain_width = p.terrain_width;
    framing.terrain_height = p.terrain_height;
    framing.viewport = *viewport;
    framing.words = in.words;
    // Without a stored choice the display index keeps its default.
    if (const auto choice = memory_value<WorldScaleChoice>(ctx, kDisplayChoiceKey))
        framing.display_index = choice->index;
    framing.ui_scale = match_ui_scale(ctx);
    // From here on frame.camera is dereferenced without a test, so no step that needs it may move
    // above this call.
    frame_camera(frame, framing);
    CameraInteraction interaction;
    interaction.immersive = immersive;
    // A replay skipped the targeting update, so the presentation's copy of this switch may be
    // stale and the setting is read directly.
    interaction.classic_controls = in.action_replay ? classic_controls(ctx) : p.targeting.classic_controls;
    interaction.targeting_weapon = p.targeting.targeting_weapon;
    interaction.map_pick_armed = p.targeting.map_pick_armed;
    if (!immersive) {
        // Reported to the canvas step as a move made by the controls, and done before it so that
        // the canvas already sees the new camera.
        if (strip_camera_controls(region, p, core)) {
            focus_active_kelbo(*frame.camera, core);
            interaction.moved_by_controls = true;
        }
    }
    const CanvasOutcome canvas = camera_canvas(region, frame, interaction);

    // GPU limits and the terrain texture.
    if (auto limits = check_texture_limits(ctx, p); !limits) return std::unexpected(std::move(limits.error()));
    terrain_texture(ctx, p);

    // World.
    const viewer::ViewerCamera camera =
        shaken_camera(*frame.camera, in.words.shake_level, *counter, frame.reduce_motion);
    auto scene = scene_step(region, p, core, camera, canvas.rect, levels, *counter);
    if (!scene) return std::unexpected(std::move(scene.error()));
    WorldViewDescriptor descriptor;
    if (scene->world_view) {
        const environment::scene::SceneWorldView& w = p.scene.frame.world_view;
        descriptor = {1, {w.origin_x, w.origin_y, w.near, w.far}};
    }
    // Only the error matters here. A plane without a usable origin fails the frame before
    // targeting works with it.
    if (auto origin = world_view_origin(descriptor); !origin) return std::unexpected(std::move(origin.error()));
    const TargetingView view = targeting_view(p, *scene);
    targeting_cursor(ctx, p, canvas.response, camera, core, in, view, pick);
    if (auto pointer = paint_world_pointer(region.ctx(), p, canvas.response); !pointer)
        return std::unexpected(std::move(pointer.error()));
    p.scene.reduce_motion = frame.reduce_motion;
    prune_object_animations(frame.phase_memory, frame.spin_memory, core);
    if (auto world = paint_world(region, p, core, camera, canvas.rect, levels, fire, *counter, root, border, *scene);
        !world)
        return std::unexpected(std::move(world.error()));
    // Painted after the world so that it lies on top.
    if (auto mark = targeting_mark(region, p, core, camera, canvas.rect, view); !mark)
        return std::unexpected(std::move(mark.error()));
    // The HUD and the replay frame's node, over the world.
    if (in.hud) in.hud(HudFrame{region, canvas.rect, core, status, p, levels});
    // Until the match page shows it, the frame's announcement problem is a
    // line under the world.
    if (auto diagnostic = read_announcement_diagnostic(ctx)) message_label(region, std::move(*diagnostic));
    // Kind 1 marks a real pick; the default outcome means nothing was picked.
    if (pick) return FramePick{1, *pick};
    return FramePick{};
}

}  // namespace kx::client::hotseat_match::presentation
