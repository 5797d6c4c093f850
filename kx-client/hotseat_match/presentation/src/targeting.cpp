// The targeting steps of a frame, in the order the frame calls them: the
// pick, the pointer record, the cursor request and, after the world, the
// mark. The mappings they share are at the top.
#include "kx/client/hotseat_match/presentation/targeting.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "kx/client/hotseat_match/engine/actors/match_controls.hpp"
#include "kx/client/hotseat_match/engine/actors/target_cursor.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/viewer/viewer_camera.hpp"
#include "kx/sim/rope_constraint.hpp"
#include "kx/sim/roster.hpp"
#include "kx/sim/turn_state.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/response.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

using Words = sim::KelboMovementWords;
// World coordinates are fixed point with 16 fraction bits, so 65536 is one pixel. The constant is
// 64 bits wide so that products with terrain sizes do not overflow 32 bits.
constexpr std::int64_t kOne = 65536;
// This is 256 pixels above the terrain's top edge, since y grows downwards. It becomes the upper
// limit for a teleport when the terrain has no roof.
constexpr std::int32_t kTeleportHeadroom = -256 * 65536;

// Callers do their arithmetic in 64 bits and test it here before narrowing.
bool fits32(std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}
// Keeps the low 32 bits, so a sum past the range wraps instead of overflowing: 2147483648 becomes
// -2147483648.
std::int32_t wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// All four edges count as inside, including the max edges. A NaN coordinate fails the comparisons
// and is outside.
bool inside(ui::Rect r, ui::Pos2 p) { return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y; }

// The current kelbo's slot, when it names an occupied slot below 48.
struct Current {
    // The two pointers borrow from the MatchCore given to current_slot, so a Current must not
    // outlive that core or a change to its actor table.
    std::size_t slot = 0;
    const sim::PreparedControl* actor = nullptr;
    const engine::SlotControls* controls = nullptr;
};
// Team and kelbo numbers start at 1 and map to eight slots per team: team 3, kelbo 2 gives 2 * 8 +
// 1 = 17. Zeros must be refused before the unsigned subtraction, because kelbo 0 of team 2 would
// otherwise wrap round to slot 7.
std::optional<Current> current_slot(const engine::MatchCore& core) {
    const auto owner = core.state.turn.active();
    if (!owner || owner->team < 1 || owner->kelbo < 1 || !core.actors) return std::nullopt;
    const std::size_t slot = (owner->team - 1u) * 8u + (owner->kelbo - 1u);
    if (slot >= sim::kActorSlots || core.actors->slots[slot].empty()) return std::nullopt;
    return Current{slot, &core.actors->slots[slot], &core.controls.slots[slot]};
}

// Returns a pointer into core.weapons, or null when nothing is selected or the descriptor falls
// outside the table. The negative test has to come before the cast to size_t. Callers that need a
// weapon number treat null as 0.
const engine::PreparedWeaponRecord* selected_record(const engine::MatchCore& core, const engine::SlotControls& s) {
    if (!s.current_selection || s.descriptor < 0 || static_cast<std::size_t>(s.descriptor) >= core.weapons.size())
        return nullptr;
    return &core.weapons[static_cast<std::size_t>(s.descriptor)];
}

// Health counts only while the low bit of binding_present is set. It is read as a signed value, so
// 0xFFFFFFFF is -1 and fails the test.
bool alive(const sim::PreparedControl& c) {
    return (c.binding_present & 1u) != 0 && static_cast<std::int32_t>(c.binding.health) >= 1;
}
// A weapon use is under way in one of the slot's busy records.
bool busy(const engine::SlotControls& s) {
    // The mobility record is compared differently from the rest: phase 1 does not make the slot
    // busy, phase 2 and above do.
    return s.firearm.phase != 0 || s.melee.phase != 0 || s.terrain_tool.phase != 0 || s.mobility.phase > 1;
}

// The context's latest pointer, when it lies over the hovered canvas.
struct Pointer {
    std::optional<ui::Pos2> latest;
    bool counts = false;
};
// A placeholder context yields an empty result before its input is touched. The position can be
// set while counts is false, for example when the pointer is outside the canvas, so callers test
// counts before they dereference latest.
Pointer canvas_pointer(const ui::Response& canvas) {
    Pointer out;
    if (canvas.ctx.is_placeholder()) return out;
    canvas.ctx.with_input([&](ui::InputState& in) { out.latest = in.pointer; });
    out.counts = out.latest && canvas.hovered && inside(canvas.rect, *out.latest);
    return out;
}

// View kind 1 goes through the plane canvas and other kinds through the camera. The plane route
// does not test the point against rect, so it relies on the caller having done so through
// canvas_pointer.
std::optional<WorldPoint> map_pointer(const TargetingView& view, const viewer::ViewerCamera& camera, ui::Rect rect,
                                      ui::Pos2 point) {
    if (view.kind == 1) return pointer_to_world_fixed(view.canvas, point);
    return targeting::camera_point(camera, rect, point);
}

// Keeps the cursor 8 pixels short of the right edge and 24 short of the bottom. On a 1920 by 696
// terrain x ends at 1912 and y at 672, and y starts at 0, or at -256 for a teleport without a
// roof. The two max calls also keep std::clamp's lower bound from exceeding its upper one, which
// would be undefined.
WorldPoint clamp_cursor(WorldPoint p, const engine::MatchCore& core, bool teleport) {
    const std::int64_t w = std::int64_t{core.terrain.width} * kOne;
    const std::int64_t h = std::int64_t{core.terrain.height} * kOne;
    const std::int64_t top = teleport && !core.terrain.has_roof() ? kTeleportHeadroom : 0;
    // Worlds narrower than 8 or lower than 24 pixels keep the lower bound.
    const std::int64_t right = std::max<std::int64_t>(w - 8 * kOne, 0);
    const std::int64_t bottom = std::max<std::int64_t>(h - 24 * kOne, top);
    return {static_cast<std::int32_t>(std::clamp<std::int64_t>(p.x, 0, right)),
            static_cast<std::int32_t>(std::clamp<std::int64_t>(p.y, top, bottom))};
}

}  // namespace

// The callback may replace the point, so callers must go on with the returned value. Without a
// callback an ordinary target passes unchanged, while teleports and girders are refused.
std::optional<WorldPoint> check_clicked_target(const ClickedTargetCheck& check, WorldPoint point, bool teleport,
                                               bool girder) {
    if (check) return check(point, teleport, girder);
    if (teleport || girder) return std::nullopt;
    return point;
}

// Undoes the plane's perspective. The offset from the canvas centre is divided by the scale, then
// by far / (far - near), and added to the plane's origin. With far 1024 and near 512 the ratio is
// 2.0, so a point 100 pixels right of centre at scale 1 lies 50 world pixels right of the origin.
std::optional<WorldPoint> pointer_to_world_fixed(const PlaneCanvas& c, ui::Pos2 point) {
    const float cx = c.screen_base.x + static_cast<float>(c.width / 2) * c.scale;
    const float cy = c.screen_base.y + static_cast<float>(c.height / 2) * c.scale;
    const float lx = (point.x - cx) / c.scale;
    const float ly = (point.y - cy) / c.scale;
    // A zero scale ends up here as infinity or NaN. NaN would slip through the range test below,
    // as its comparisons are all false, and the later cast to an integer would be undefined.
    if (!std::isfinite(lx) || !std::isfinite(ly)) return std::nullopt;
    const double fx = static_cast<double>(lx) * 65536.0;
    const double fy = static_cast<double>(ly) * 65536.0;
    constexpr double lo = -2147483648.0, hi = 2147483647.0;
    if (fx < lo || fx > hi || fy < lo || fy > hi) return std::nullopt;
    // Computed in 64 bits because the difference of two 32-bit values can overflow. Zero would
    // divide by zero in the next step, and a negative depth has no usable ratio.
    const std::int64_t d = std::int64_t{c.plane.far} - c.plane.near;
    if (d < 1) return std::nullopt;
    const std::int64_t q = std::int64_t{c.plane.far} * kOne / d;
    // The ratio can round down to 0, for instance when far is 0, and it is the divisor of the next
    // two lines.
    if (!fits32(q) || q == 0) return std::nullopt;
    // The operands were limited to 32 bits above, so the product with kOne stays within 64 bits.
    // The division truncates towards zero.
    const std::int64_t x = static_cast<std::int64_t>(std::floor(fx)) * kOne / q;
    const std::int64_t y = static_cast<std::int64_t>(std::floor(fy)) * kOne / q;
    if (!fits32(x) || !fits32(y)) return std::nullopt;
    const auto whole = [](std::int32_t origin) {
        // Rounds the origin to the nearest whole pixel: 2.5 is 163840, adding 32768 gives 196608,
        // which is 3.0. The 64-bit sum avoids overflow for an origin near the 32-bit maximum.
        return static_cast<std::uint32_t>(origin + std::int64_t{32768}) & 0xFFFF0000u;
    };
    // The addition is modulo 2^32, which also handles negative offsets: -1.0 is 0xFFFF0000, and
    // adding 5.0 (0x50000) leaves 0x40000, or 4.0, in the low half.
    return WorldPoint{wrap32(static_cast<std::uint32_t>(x) + std::uint64_t{whole(c.plane.origin_x)}),
                      wrap32(static_cast<std::uint32_t>(y) + std::uint64_t{whole(c.plane.origin_y)})};
}

namespace targeting {

// The camera takes positions relative to the canvas corner, hence the subtraction. The result is
// not limited to the terrain, so callers must clamp or test it.
std::optional<WorldPoint> camera_point(const viewer::ViewerCamera& camera, ui::Rect canvas, ui::Pos2 point) {
    if (!inside(canvas, point)) return std::nullopt;
    const auto source = camera.view_to_source(static_cast<double>(point.x) - canvas.min.x,
                                              static_cast<double>(point.y) - canvas.min.y);
    if (!source) return std::nullopt;
    const auto fixed = [](double v) {
        // Infinite and oversized values saturate at the 32-bit limits. NaN needs its own test,
        // since clamp would hand it through to an undefined cast.
        const double f = std::floor(v * 65536.0);
        if (std::isnan(f)) return std::int32_t{0};
        return static_cast<std::int32_t>(std::clamp(f, -2147483648.0, 2147483647.0));
    };
    return WorldPoint{fixed(source->x), fixed(source->y)};
}

// The far edges are exclusive: with a width of 100, x may reach 6553599 but 6553600 is refused.
// Points outside are dropped, not moved to the border.
std::optional<WorldPoint> camera_point_in_image(const viewer::ViewerCamera& camera, ui::Rect canvas,
                                                std::uint32_t width, std::uint32_t height, ui::Pos2 point) {
    const auto p = camera_point(camera, canvas, point);
    if (!p || width == 0 || height == 0 || p->x < 0 || p->y < 0) return std::nullopt;
    if (p->x >= std::int64_t{width} * kOne || p->y >= std::int64_t{height} * kOne) return std::nullopt;
    return p;
}

// Returns true for the first claim of a context in a frame and false when it claims again. Only
// the latest claim is remembered, so a second context can claim in the same frame and replaces the
// first. A successful claim is spent, so call this after the tests that could still reject the
// click.
bool claim_frame(TargetingState& state, const ui::Context& ctx) {
    const std::uint64_t frame = ctx.cumulative_frame_nr();
    if (state.claim_frame && state.claim_context == ctx && *state.claim_frame == frame) return false;
    state.claim_context = ctx;
    state.claim_frame = frame;
    return true;
}

// Relies on update_targeting_state for targeting_weapon. On success it returns the accepted world
// point and also stores it in the state as whole pixels. Nothing stored as the target changes when
// the click is refused.
std::optional<WorldPoint> pick_target(TargetingState& state, const ui::Response& canvas,
                                      const viewer::ViewerCamera& camera, const engine::MatchCore& core,
                                      const TargetingView& view, const ClickedTargetCheck& check) {
    if (!state.targeting_weapon || !(state.map_pick_armed || state.classic_controls) || !canvas.clicked)
        return std::nullopt;
    const auto current = current_slot(core);
    const engine::PreparedWeaponRecord* record = current ? selected_record(core, *current->controls) : nullptr;
    // This click yields no target. It leaves cursor_open alone, so further clicks end in this
    // branch until the cursor is opened elsewhere, such as by a change of kelbo or weapon.
    if (state.classic_controls && !state.cursor_open) {
        // Classic controls: the first click arms the selected weapon's cursor.
        if (current && alive(*current->actor) && !busy(*current->controls) && current->controls->active &&
            record && record->weapon_number != 0 && claim_frame(state, canvas.ctx))
            state.click_armed = record->weapon_number;
        return std::nullopt;
    }
    if (!canvas.pointer_pos) return std::nullopt;
    const std::uint8_t kind = record ? record->weapon_number : 0;
    const bool teleport = kind == kTeleportKind;
    const bool girder = kind == kGirderKind;
    const std::uint32_t width = core.terrain.width, height = core.terrain.height;
    std::optional<WorldPoint> point;
    if (view.kind == 1) {
        // The plane mapping accepts points outside the canvas, so they are refused here. The
        // camera mappings below make this test themselves.
        if (!inside(canvas.rect, *canvas.pointer_pos)) return std::nullopt;
        point = pointer_to_world_fixed(view.canvas, *canvas.pointer_pos);
    } else if (girder || teleport) {
        // These two kinds may point outside the terrain image: a teleport is pulled back into
        // range below, and a girder is left to the check.
        point = camera_point(camera, canvas.rect, *canvas.pointer_pos);
    } else {
        point = camera_point_in_image(camera, canvas.rect, width, height, *canvas.pointer_pos);
    }
    if (!point) return std::nullopt;
    // These limits match clamp_cursor, so the click lands where the cursor was shown. On a terrain
    // 640 wide, a click at x 700 becomes 632. Change both places together.
    if (teleport) {
        const std::int64_t top = core.terrain.has_roof() ? 0 : kTeleportHeadroom;
        const std::int64_t right = std::max<std::int64_t>((std::int64_t{width} - 8) * kOne, 0);
        point->x = static_cast<std::int32_t>(std::clamp<std::int64_t>(point->x, 0, right));
        point->y = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(point->y, top, std::max<std::int64_t>((std::int64_t{height} - 24) * kOne, top)));
    } else if (!girder) {
        // The camera route has already passed this test. It matters for the plane view, whose
        // mapping knows nothing of the terrain size.
        if (width == 0 || height == 0 || point->x < 0 || point->y < 0 || point->x >= std::int64_t{width} * kOne ||
            point->y >= std::int64_t{height} * kOne)
            return std::nullopt;
    }
    // Claimed before the check, so the callback runs at most once for a claimed frame, and a
    // refusal by it still spends the claim.
    if (!claim_frame(state, canvas.ctx)) return std::nullopt;
    const auto accepted = check_clicked_target(check, *point, teleport, girder);
    if (!accepted) return std::nullopt;
    // The shift rounds down to whole pixels, so -1.5 becomes -2. The stored y cannot be negative:
    // a teleport to y -100 is stored as 0, while the returned point keeps -100.
    state.target_x = static_cast<std::int16_t>(accepted->x >> 16);
    state.target_y = static_cast<std::uint16_t>(std::max(accepted->y >> 16, 0));
    state.target_set = true;
    // One arming yields one target. Closing the cursor also makes cursor_request return nothing
    // until it is reopened.
    state.map_pick_armed = false;
    state.cursor_open = false;
    return accepted;
}

// Builds a fresh record and leaves the targeting state untouched. While the pointer is off the
// canvas, the aim and facing fields keep their defaults, but the three flags at the end are still
// filled in.
viewer::WorldPointer world_pointer_state(const TargetingState& state, const ui::Response& canvas,
                                         const viewer::ViewerCamera& camera, const engine::MatchCore& core,
                                         const TargetingView& view, bool pointer_aim, std::uint32_t current_aim,
                                         bool manual_selection) {
    viewer::WorldPointer out;
    const auto current = current_slot(core);
    const Pointer pointer = canvas_pointer(canvas);
    if (pointer.counts) {
        out.over_world = 1;
        const auto mapped = map_pointer(view, camera, canvas.rect, *pointer.latest);
        if (mapped && pointer_aim && current) {
            const sim::PreparedControl& actor = *current->actor;
            const float ax = static_cast<float>(static_cast<std::int32_t>(actor.movement.words[Words::kX])) / 65536.0f;
            const float ay = static_cast<float>(static_cast<std::int32_t>(actor.movement.words[Words::kY])) / 65536.0f;
            const float px = static_cast<float>(mapped->x) / 65536.0f;
            const float py = static_cast<float>(mapped->y) / 65536.0f;
            // The angle runs from 0 straight below the actor to 65536 straight above, with 32768
            // level. The absolute x difference folds left and right together; the side is handled
            // through facing further down.
            const float turn = std::atan2(std::fabs(px - ax), py - ay);
            std::int64_t angle = std::lround(turn / std::numbers::pi_v<float> * 65536.0f);
            const engine::SlotControls& s = *current->controls;
            if (s.target_cursor) {
                // The clamp guards the cast to unsigned that normalize_aim needs. Without a record
                // it gets -1 and weapon number 0.
                angle = std::clamp<std::int64_t>(angle, 0, kOne);
                const engine::PreparedWeaponRecord* record = selected_record(core, s);
                angle = controls::normalize_aim(record ? record->commands.terrain_tool : -1,
                                                record ? record->weapon_number : 0, static_cast<std::uint32_t>(angle));
            }
            out.aim_changed = 1;
            // The division truncates towards zero, so a difference under 512 gives no steps: from
            // 30000 to 32768 is 2768, or 5 steps. aim_changed is set even when the result is 0.
            out.aim_steps = static_cast<std::int32_t>((angle - std::int64_t{current_aim}) / 512);
            const bool facing_left = static_cast<std::int32_t>(actor.movement.words[Words::kFacing]) < 0;
            // Flipped so that positive means in front of the actor. A turn is asked for when the
            // pointer is more than 8 pixels behind: facing left at x 100 with the pointer at 120,
            // dx is -20 and facing becomes 1. The margin stops a pointer near the actor's own x
            // from flipping it back and forth.
            float dx = px - ax;
            if (facing_left) dx = -dx;
            if (dx < -8.0f) out.facing = facing_left ? 1 : -1;
        }
    }
    out.pointer_flag = state.targeting_weapon && (state.map_pick_armed || state.classic_controls) && state.cursor_open;
    out.next_kelbo_available = manual_selection ? 1 : 0;
    out.state_flag = current && current->actor->movement.words[Words::kMode] == 120 ? 1 : 0;
    return out;
}

// Gives the position the target cursor should take this frame, or nothing while targeting is off
// or the cursor is closed. It follows the pointer over the canvas and otherwise rests 32 pixels
// above the actor, so an actor at y 200 gives 168.
std::optional<WorldPoint> cursor_request(const TargetingState& state, const ui::Response& canvas,
                                         const viewer::ViewerCamera& camera, const engine::MatchCore& core,
                                         const TargetingView& view) {
    if (!state.targeting_weapon || !state.cursor_open || !(state.map_pick_armed || state.classic_controls))
        return std::nullopt;
    const auto current = current_slot(core);
    if (!current) return std::nullopt;
    const sim::PreparedControl& actor = *current->actor;
    WorldPoint point{static_cast<std::int32_t>(actor.movement.words[Words::kX]),
                     wrap32(std::int64_t{static_cast<std::int32_t>(actor.movement.words[Words::kY])} - 32 * kOne)};
    if (const Pointer pointer = canvas_pointer(canvas); pointer.counts) {
        const auto mapped = map_pointer(view, camera, canvas.rect, *pointer.latest);
        // A pointer that is over the canvas but cannot be mapped gives no request; the resting
        // place above the actor is not used instead.
        if (!mapped) return std::nullopt;
        point = *mapped;
    }
    const engine::PreparedWeaponRecord* record = selected_record(core, *current->controls);
    const std::uint8_t kind = record ? record->weapon_number : 0;
    // A girder is limited by the size of its chosen image, so it needs a usable image and bypasses
    // clamp_cursor.
    if (kind == kGirderKind) {
        const auto image = engine::girder_bank(core, current->controls->girder_choice);
        if (!image || *image == nullptr || (*image)->width < 1 || (*image)->height < 1) return std::nullopt;
        const auto [x, y] = sim::clamp_girder_cursor(point.x, point.y, (*image)->width, (*image)->height);
        return WorldPoint{x, y};
    }
    return clamp_cursor(point, core, kind == kTeleportKind);
}

// Having nothing to mark is success with nothing painted. The one error comes from the plane
// mapping, and it is returned before any shape is added.
std::expected<void, std::string> paint_targeting_mark(const ui::Painter& painter, const engine::MatchCore& core,
                                                      const TargetingView& view, ui::Pos2 origin, float scale) {
    const auto current = current_slot(core);
    if (!current) return {};
    const engine::SlotControls& s = *current->controls;
    const engine::PreparedWeaponRecord* record = selected_record(core, s);
    const std::uint32_t pose = current->actor->movement.words[Words::kMode];
    // The null test on record has to precede the two conditions that read it.
    if (!s.target_cursor || !s.target.present || record == nullptr ||
        !(takes_target(record->weapon_number) || record->strike_payload != -1) ||
        core.state.turn.phase != sim::turn_phase::kActive || pose < 101 || pose > 103 || s.hold_state != 0)
        return {};
    WorldPoint at{s.target.x, s.target.y};
    if (view.kind == 1) {
        // Masking off the low 16 bits drops the fraction before projection and rounds down for
        // negative values too.
        auto mapped = world_view_plane(view.canvas.plane, WorldPoint{static_cast<std::int32_t>(at.x & ~0xFFFF),
                                                                     static_cast<std::int32_t>(at.y & ~0xFFFF)});
        if (!mapped) return std::unexpected(std::move(mapped.error()));
        at = *mapped;
    }
    const ui::Color32 yellow = ui::Color32::from_rgb(255, 255, 0);
    const ui::Stroke stroke{2.0f, yellow};
    // If the choice is above 17 or no girder images are loaded, the outline is skipped but the
    // circle and cross are still painted.
    if (record->weapon_number == kGirderKind && s.girder_choice <= 17 && core.girders) {
        const engine::GirderImage& image = (*core.girders)[s.girder_choice];
        // Centres the outline on the target's whole pixel: at x 300 with an image 40 wide, the
        // left edge is 280.
        const float left = static_cast<float>((at.x >> 16) - image.width / 2);
        const float top = static_cast<float>((at.y >> 16) - image.height / 2);
        const ui::Pos2 min{origin.x + left * scale, origin.y + top * scale};
        stroke_highlight_rect(painter,
                              ui::Rect::from_min_size(min, {static_cast<float>(image.width) * scale,
                                                            static_cast<float>(image.height) * scale}),
                              2.0f, yellow);
    }
    // Unlike the outline, the centre keeps its fraction. The circle's radius and the arms of the
    // cross are not multiplied by scale, so the mark stays the same size at every zoom.
    const ui::Pos2 c{origin.x + scale * (static_cast<float>(at.x) / 65536.0f),
                     origin.y + scale * (static_cast<float>(at.y) / 65536.0f)};
    painter.add(ui::Shape{ui::Shape::Circle{c, stroke, 6.0f, ui::Color32{}}});
    painter.line_segment({c.x - 10.0f, c.y}, {c.x + 10.0f, c.y}, stroke);
    painter.line_segment({c.x, c.y - 10.0f}, {c.x, c.y + 10.0f}, stroke);
    return {};
}

// Gives nothing while the slot's controls are inactive or the weapon takes no target. The record
// in the result still belongs to core.
std::optional<TargetedWeapon> targeted_weapon(const engine::MatchCore& core) {
    const auto current = current_slot(core);
    if (!current || !current->controls->active) return std::nullopt;
    const engine::PreparedWeaponRecord* record = selected_record(core, *current->controls);
    if (record == nullptr || !(takes_target(record->weapon_number) || record->commands.strike.has_value()))
        return std::nullopt;
    return TargetedWeapon{current->slot, record};
}

// Must run before the steps that read targeting_weapon. The flag is cleared first and set on the
// last line, so each early return leaves targeting off for the frame.
void update_targeting_state(TargetingState& state, const engine::MatchCore& core, bool switch_on, bool classic) {
    state.targeting_weapon = false;
    state.classic_controls = classic;
    const auto owner = core.state.turn.active();
    const bool has_owner = owner && owner->team >= 1 && owner->team <= 6 && owner->kelbo >= 1 && owner->kelbo <= 8;
    // Losing the owner counts as a change once; after that kelbo_known is false and the reset
    // below does not repeat.
    const bool changed = has_owner ? (!state.kelbo_known || state.team != owner->team || state.kelbo != owner->kelbo)
                                   : state.kelbo_known;
    const auto current = has_owner ? current_slot(core) : std::nullopt;
    if (changed) {
        state.kelbo_known = has_owner;
        state.team = has_owner ? owner->team : 0;
        state.kelbo = has_owner ? owner->kelbo : 0;
        // A new kelbo starts with an open cursor and no leftover arming, target or feedback. The
        // coordinates begin at its present target, or at the middle of the terrain, but target_set
        // stays false until a pick succeeds.
        state.cursor_open = true;
        state.map_pick_armed = false;
        state.target_set = false;
        state.feedback.clear();
        if (current && current->controls->active && current->controls->target.present) {
            state.target_x = static_cast<std::int16_t>(current->controls->target.x >> 16);
            state.target_y = static_cast<std::uint16_t>(std::max(current->controls->target.y >> 16, 0));
        } else {
            state.target_x = static_cast<std::int16_t>(core.terrain.width / 2);
            state.target_y = static_cast<std::uint16_t>(core.terrain.height / 2);
        }
    }
    if (!has_owner) return;
    if (!current || !current->controls->active) {
        state.map_pick_armed = false;
        return;
    }
    const engine::SlotControls& s = *current->controls;
    const engine::PreparedWeaponRecord* record = selected_record(core, s);
    const std::uint8_t kind = record ? record->weapon_number : 0;
    // Switching weapons reopens a cursor that an earlier pick closed. The remembered weapon is not
    // reset with the kelbo, so a new kelbo holding the same kind skips this step.
    if (!state.weapon_known || state.weapon_kind != kind) {
        state.weapon_known = true;
        state.weapon_kind = kind;
        state.cursor_open = true;
    }
    const bool strike = record && record->commands.strike.has_value();
    if (!(takes_target(kind) || strike)) {
        state.map_pick_armed = false;
        return;
    }
    const std::size_t team = current->slot / 8;
    const bool computer = core.configuration.teams && (*core.configuration.teams)[team].computer_controlled;
    // From here on the early returns leave map_pick_armed as it is, unlike those above.
    if (!switch_on || computer || core.state.turn.phase != sim::turn_phase::kActive || s.fired_this_turn) return;
    if (kind == kGirderKind && (s.terrain_tool.phase != 0 || s.terrain_tool.girder.present)) return;
    // A negative descriptor turns into a huge position, fails the bounds test and reads as a stock
    // of 0.
    const std::size_t position = static_cast<std::size_t>(s.descriptor);
    const std::int32_t stock =
        team < core.controls.teams.size() && position < engine::kWeaponEntries ? core.controls.teams[team].stock[position]
                                                                              : 0;
    // A roof blocks strikes unless the weapon carries an exemption. Weapons without a strike are
    // not affected.
    const bool strike_allowed = !strike || !core.terrain.has_roof() || record->commands.strike->exemption != 0;
    // Any stock other than 0 will do, so a negative count also allows targeting.
    state.targeting_weapon = stock != 0 && strike_allowed;
}

}  // namespace targeting

// The stroke is centred on the rectangle's edge, so a width of 2 reaches 1 pixel to either side.
void stroke_highlight_rect(const ui::Painter& painter, ui::Rect rect, float width, ui::Color32 colour) {
    painter.rect_stroke(rect, ui::CornerRadius{}, ui::Stroke{width, colour}, ui::StrokeKind::Middle);
}

}  // namespace kx::client::hotseat_match::presentation
