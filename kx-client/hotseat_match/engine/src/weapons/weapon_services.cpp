// Small services of the weapon actors, the turn start and the presentation.
#include "kx/client/hotseat_match/engine/weapons/weapon_services.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"
#include "kx/formats/game_weapon_settings.hpp"
#include "kx/sim/int128.hpp"
#include "kx/sim/movement_errors.hpp"
#include "kx/sim/movement_modes.hpp"

namespace kx::client::hotseat_match::engine {

// The bounds test runs before the slot is indexed, so an out-of-range slot and an empty one end in
// the same bounds error. The two movement words are read back as signed 32-bit coordinates.
[[nodiscard]] std::expected<ActorPoint, std::string> actor_position(const sim::ActorTable& actors, std::uint64_t slot) {
    if (slot >= sim::kActorSlots || actors.slots[slot].empty())
        return std::unexpected(to_string(sim::MovementSessionError::bounds("match actor slot")));
    const auto& words = actors.slots[slot].movement.words;
    return ActorPoint{static_cast<std::int32_t>(words[sim::KelboMovementWords::kX]),
                      static_cast<std::int32_t>(words[sim::KelboMovementWords::kY])};
}

// A negative time clears the bound, while any other value can only raise it: with 3000 stored,
// 5000 gives 5000 and 2000 leaves 3000.
void grant_retreat_time(sim::TurnState& turn, std::int32_t retreat_ms, bool scheme_floor) {
    turn.retreat_bound = retreat_ms < 0 ? 0 : std::max(turn.retreat_bound, retreat_ms);
    // The floor comes last so that it also lifts a bound just cleared to 0. The configured retreat
    // is in seconds, so 3 becomes 3000.
    if (scheme_floor) turn.retreat_bound = std::max<std::int32_t>(turn.retreat_bound, turn.config.retreat * 1000);
}

bool is_turn_kelbo(const sim::TurnState& turn, std::size_t slot) {
    // Teams run from 1 to 6 and kelbos from 1 to 8. Both are checked before actor_slot turns the
    // pair into a table index.
    if (turn.phase != sim::turn_phase::kActive || turn.active_owner == 0 || turn.active_team < 1 ||
        turn.active_team > 6 || turn.active_kelbo < 1 || turn.active_kelbo > 8)
        return false;
    return sim::actor_slot(turn.active_team, turn.active_kelbo) == slot;
}

// Puts one actor into a pose, working on a copy so that a failed pose lookup or pose entry leaves
// the slot as it was. Journal requests are drained before the slot is read and again after it
// changes.
std::expected<void, std::string> step_actor_movement(TurnFlow& flow, const MatchPoses& poses, std::size_t slot,
                                                     std::uint32_t pose, bool restart, std::uint32_t sprite,
                                                     std::optional<std::uint32_t> frame) {
    TickWork& work = flow.work;
    sim::ActorTable& table = work.actors;
    // Draining first lets the emptiness test and the copies below see requests that were still
    // waiting in the journal.
    KX_TRY(drain_actor_requests_checked(work.journal, table));
    if (slot >= sim::kActorSlots || table.slots[slot].empty())
        return std::unexpected(to_string(sim::MovementSessionError::bounds("match actor slot")));
    // The idle pose takes the place of a plain return to pose 101.
    if (pose == 101 && !restart && !frame) {
        // The snapshot shows whether the idle hook did anything. If any byte of the slot differs,
        // the hook's result stands; if none does, control falls through and pose 101 is entered in
        // the ordinary way.
        const sim::PreparedControl before = table.slots[slot];
        KX_TRY(flow.hooks.enter_idle_pose(work, table, slot));
        if (std::memcmp(&before, &table.slots[slot], sizeof before) != 0)
            return drain_actor_requests_checked(work.journal, table);
    }
    auto record = poses.pose(sprite);
    if (!record) return std::unexpected(std::move(record.error()));
    // Without an explicit frame the pose starts at phase 0.
    record->phase = frame.value_or(0);
    sim::PreparedControl copy = table.slots[slot];
    if (auto r = sim::enter_match_pose_inner(copy, pose, restart, std::span(&*record, 1), std::nullopt); !r)
        return std::unexpected(to_string(sim::MovementSessionError{
            sim::MovementSessionError::Actor{slot, sim::PreparedControlError{sim::PreparedControlError::Movement{
                                                       sim::MovementError{sim::MovementError::Service{r.error()}}}}}}));
    // The slot is committed before the last drain, because that drain works on the table and not
    // on the copy.
    table.slots[slot] = copy;
    return drain_actor_requests_checked(work.journal, table);
}

std::uint64_t count_living_actors(std::span<const sim::PreparedControl> actors) {
    std::uint64_t living = 0;
    // binding_present is added as a number, so an actor with health left but a zero there does not
    // raise the count.
    for (const auto& actor : actors)
        if (!actor.empty() && actor.binding.health != 0) living += actor.binding_present;
    return living;
}

bool is_projectile_weapon(std::uint32_t id) {
    if (id == 0 || id > 48) return false;
    // Within 1 to 48 the listed ids are exceptions, so 28 and 48 pass while 27 and 29 do not.
    return id != 16 && !(id >= 25 && id <= 27) && !(id >= 29 && id <= 32) && !(id >= 45 && id <= 47);
}

namespace {

// A GAME record word's key: tag 0, the weapon byte, the word's offset.
bool names_game_word(const formats::GameWeaponSetting& entry, std::uint16_t offset) {
    // The weapon byte in bits 8 to 15 is not compared here, so callers must narrow the weapon
    // themselves. Key 0x00240500 matches offset 0x24 whatever weapon is wanted.
    return (entry.key & 0xFFu) == 0 && (entry.key >> 16) == offset;
}

}  // namespace

[[nodiscard]] std::expected<std::int32_t, std::string> weapon_setting_by_key(WeaponSettingValues settings,
                                                                             std::uint8_t weapon,
                                                                             std::uint16_t offset) {
    // The table and the settings are parallel: the row that matches gives the index of the value.
    // The first match wins.
    const auto table = formats::game_weapon_setting_table();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (names_game_word(table[i], offset) && table[i].slot() == weapon) return settings[i];
    return std::unexpected(fmt::format("Strike {} is missing checked GAME word {:x}.", weapon, offset));
}

[[nodiscard]] std::expected<std::int32_t, std::string> petrol_bomb_missing_setting(WeaponSettingValues settings,
                                                                                   std::uint16_t offset) {
    // The search covers only these rows, both ends included, and that range stands in for a weapon
    // test. Table and settings must both reach index 332.
    constexpr std::size_t kFirst = 322;
    constexpr std::size_t kLast = 332;
    const auto table = formats::game_weapon_setting_table();
    for (std::size_t i = kFirst; i <= kLast; ++i)
        if (names_game_word(table[i], offset)) return settings[i];
    return std::unexpected(fmt::format("Zuvoru Ridu is missing checked setting {:#x}.", offset));
}

std::string petrol_bomb_profile_error() { return "Zuvoru Ridu selection exceeds its original byte profile."; }

bool same_preparation_option(const PreparationOption& a, const PreparationOption& b) {
    // Only the low 48 bits of value take part, so options that differ above them still count as
    // the same.
    return a.byte_a == b.byte_a && a.byte_b == b.byte_b && a.first == b.first && a.second == b.second &&
           (a.value & 0xFFFF'FFFF'FFFFu) == (b.value & 0xFFFF'FFFF'FFFFu);
}

std::uint32_t fade_label_colour(const std::int32_t& level, std::uint32_t colour) {
    // Level 0 keeps the full colour and 65536 gives black; levels outside that range are clamped.
    // At 32768 a channel of 255 becomes 127. Bits above the three channels come out as zero.
    const std::uint32_t light = 65536u - static_cast<std::uint32_t>(std::clamp(level, 0, 65536));
    std::uint32_t faded = 0;
    for (unsigned shift : {0u, 8u, 16u}) {
        const std::uint32_t channel = (colour >> shift) & 0xFFu;
        faded |= ((channel * light) >> 16) << shift;
    }
    return faded;
}

std::string to_string(FixedDivisionError error) {
    return error == FixedDivisionError::DenominatorZero ? "fixed division denominator is zero"
                                                        : "fixed division quotient exceeds a signed word";
}

namespace {

using Fixed = std::expected<std::int64_t, FixedDivisionError>;

// (numerator × 65536) / denominator, truncated, as a signed 32-bit 16.16 value.
[[nodiscard]] Fixed fixed_divide(std::int64_t numerator, std::int64_t denominator) {
    if (denominator == 0) return std::unexpected(FixedDivisionError::DenominatorZero);
    // The 128-bit product cannot overflow for any 64-bit numerator, so the range check below sees
    // the true quotient. For example, 3 / 2 gives 98304, which is 1.5.
    const sim::i128 quotient = static_cast<sim::i128>(numerator) * 65536 / denominator;
    if (quotient < std::numeric_limits<std::int32_t>::min() || quotient > std::numeric_limits<std::int32_t>::max())
        return std::unexpected(FixedDivisionError::QuotientOverflow);
    return static_cast<std::int64_t>(quotient);
}

// The shift rounds towards negative infinity, unlike fixed_divide, which truncates towards zero.
// The result keeps the 16.16 form of v.
std::int64_t project(std::int64_t v, std::int64_t centre, std::int64_t scale) { return ((v - centre) * scale) >> 16; }

// Rounds a 16.16 value to the nearest whole, halves upwards: 1.5 becomes 2.0. Widening first keeps
// the addition from overflowing near the top of the range.
std::int64_t whole_pixel(std::int32_t v) { return (static_cast<std::int64_t>(v) + 0x8000) & ~std::int64_t{0xFFFF}; }

// The box's screen extent along one axis.
struct Extent {
    // Comes from the box's first coordinate and is not sorted, so a reversed box has low above
    // high. Width tests therefore take the absolute difference.
    std::int64_t low = 0;
    std::int64_t high = 0;
};

struct Framing {
    // This is a copy, so zooming does not touch the caller's plane until the whole fit has
    // succeeded.
    CameraPlane plane;
    std::int64_t scale = 0;
    std::int64_t cx = 0;
    std::int64_t cy = 0;
    const CameraTargetBox& box;
    // Computed afresh on each call, so the extent follows a scale changed by zoom_to_margin.
    Extent horizontal() const { return {project(box.x0, cx, scale), project(box.x1, cx, scale)}; }
    Extent vertical() const { return {project(box.y0, cy, scale), project(box.y1, cy, scale)}; }
};

// Zooms out so that `span` (16.16 world units) covers `margin` pixels. False
// when the new depth falls below one unit.
[[nodiscard]] std::expected<bool, FixedDivisionError> zoom_to_margin(Framing& framing, std::int64_t margin,
                                                                     std::int64_t span) {
    // A box with no width or height reaches this point whenever its margin is not zero.
    if (span == 0) return std::unexpected(FixedDivisionError::DenominatorZero);
    const auto s = fixed_divide(margin, std::llabs(span));
    if (!s) return std::unexpected(s.error());
    const auto depth = fixed_divide(framing.plane.far, *s);
    if (!depth) return std::unexpected(depth.error());
    if (*depth < 1) return false;
    // The scale is derived again from the truncated depth, so that scale and near plane agree.
    // With far 512, a margin of 100 and a span of 50, the scale is 2, the depth 256 and near
    // becomes 256.
    const auto scale = fixed_divide(framing.plane.far, *depth);
    if (!scale) return std::unexpected(scale.error());
    framing.scale = *scale;
    framing.plane.near = static_cast<std::int32_t>(static_cast<std::int64_t>(framing.plane.far) - *depth);
    return true;
}

// The move along one axis that brings the extent inside the half margins.
[[nodiscard]] Fixed centring_move(const Extent& extent, std::int64_t half_margin, std::int64_t scale) {
    // The move is a screen distance divided by the scale, hence in world units. With a half margin
    // of 50, low at -20 and scale 2, the centre moves by 15 and low lands on -50. No move is
    // needed once the extent reaches both half margins. If it falls short on both sides, only the
    // low side is corrected.
    if (extent.low > -half_margin) return fixed_divide(extent.low + half_margin, scale);
    if (extent.high < half_margin) return fixed_divide(extent.high - half_margin, scale);
    return 0;
}

}  // namespace

// Changes the plane only when it returns true. False means that the depth, at the start or after a
// zoom, is below 1.
[[nodiscard]] std::expected<bool, FixedDivisionError> fit_camera_plane(CameraPlane& plane, std::uint64_t margins,
                                                                       const CameraTargetBox& box) {
    const std::int64_t depth = static_cast<std::int64_t>(plane.far) - plane.near;
    if (depth < 1) return false;
    // A zero far plane would make the scale zero, and centring_move divides by the scale.
    if (plane.far == 0) return std::unexpected(FixedDivisionError::DenominatorZero);
    const auto scale = fixed_divide(plane.far, depth);
    if (!scale) return std::unexpected(scale.error());

    Framing framing{plane, *scale, whole_pixel(plane.x), whole_pixel(plane.y), box};
    // Margins are packed as signed 16-bit numbers, horizontal in bits 0 to 15 and vertical in bits
    // 32 to 47: 0x000000C800000140 means 320 by 200.
    const auto margin_h = static_cast<std::int16_t>(margins & 0xFFFFu);
    const auto margin_v = static_cast<std::int16_t>((margins >> 32) & 0xFFFFu);

    // Zoom out until the box spans the horizontal, then the vertical margin.
    const std::int64_t mx = static_cast<std::int64_t>(std::abs(margin_h)) << 16;
    // The size test uses the margin's magnitude; its sign matters only for the centring below.
    if (const auto h = framing.horizontal(); std::llabs(h.high - h.low) < mx) {
        const auto zoomed = zoom_to_margin(framing, mx, static_cast<std::int64_t>(box.x1) - box.x0);
        if (!zoomed || !*zoomed) return zoomed;
    }
    const std::int64_t my = static_cast<std::int64_t>(std::abs(margin_v)) << 16;
    // Measured with the scale the horizontal step may have changed. A zoom here raises the scale
    // further, so the horizontal span stays covered, apart from rounding.
    if (const auto v = framing.vertical(); std::llabs(v.high - v.low) < my) {
        const auto zoomed = zoom_to_margin(framing, my, static_cast<std::int64_t>(box.y1) - box.y0);
        if (!zoomed || !*zoomed) return zoomed;
    }

    // Centre the box inside half the margins.
    const std::int64_t hx = static_cast<std::int64_t>(margin_h) * 0x8000;
    // Multiplying by 0x8000 gives half the margin in 16.16 form, so 200 pixels become 100.0.
    const std::int64_t hy = static_cast<std::int64_t>(margin_v) * 0x8000;
    const auto dx = centring_move(framing.horizontal(), hx, framing.scale);
    if (!dx) return std::unexpected(dx.error());
    const auto dy = centring_move(framing.vertical(), hy, framing.scale);
    if (!dy) return std::unexpected(dy.error());

    // The move is added to the original centre, so its fraction survives although the extents were
    // measured from the rounded one. Unsigned addition makes an overflow wrap instead of being
    // undefined.
    plane.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(plane.x) + static_cast<std::uint32_t>(*dx));
    plane.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(plane.y) + static_cast<std::uint32_t>(*dy));
    plane.near = framing.plane.near;
    return true;
}

}  // namespace kx::client::hotseat_match::engine
