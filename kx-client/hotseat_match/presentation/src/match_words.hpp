// What the world painters read of the engine's records, under the names the
// painters use: a kelbo's pose, facing, lean and rope words, a projectile's
// look. The engine keeps its records as the movement rules and weapon visits
// number them; this is the one place that knows which word is which, and
// what the engine does not keep reads as its neutral value.
#pragma once

#include <cstdint>
#include <optional>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/observe.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::client::hotseat_match::presentation::words {

using W = sim::KelboMovementWords;

inline std::int32_t s32(std::uint32_t v) { return static_cast<std::int32_t>(v); }

struct KelboWords {
    const sim::PreparedControl& a;
    const engine::SlotControls& c;
    std::size_t slot;

    std::uint32_t team() const { return static_cast<std::uint32_t>(slot / 8 + 1); }
    std::uint32_t kelbo() const { return static_cast<std::uint32_t>(slot % 8 + 1); }
    std::uint32_t state() const { return a.movement.words[W::kMode]; }
    std::uint32_t pose_sprite() const { return a.movement.words[W::kCurrentPose + 1]; }
    std::int32_t pose_phase() const { return s32(a.movement.words[W::kCurrentPose]); }
    std::int32_t facing() const { return s32(a.movement.words[W::kFacing]); }
    // The lean (−1, 0, +1) the ground's slope gives against the facing.
    std::int32_t slope() const { return s32(a.lean); }
    std::int32_t x() const { return s32(a.movement.words[W::kX]); }
    std::int32_t y() const { return s32(a.movement.words[W::kY]); }
    std::int32_t vx() const { return s32(a.movement.words[W::kVx]); }
    std::int32_t vy() const { return s32(a.movement.words[W::kVy]); }
    // Where the walk cycle started: a walking kelbo is drawn there.
    std::int32_t walk_x() const { return s32(a.movement.words[W::kWalkStartX]); }
    // The torch's aim level and the rope's swing angle, 16.16.
    std::int32_t level() const { return s32(c.aim); }
    std::int32_t swing() const { return s32(a.movement.words[W::kRotationPhase] & 0xFFFFu); }
    bool health_context() const { return a.binding_present == 1; }
    std::int32_t health() const { return s32(a.binding.health); }
    // The health notice: running while the binding's second reset word is
    // set, its timer (16.16) the first, its number the slot's.
    std::uint32_t notice_flag() const { return a.binding.reset_b; }
    std::uint32_t notice_timer() const { return a.binding.reset_a; }
    std::uint32_t notice_number() const { return c.health_notice; }
    // The rope: attached flag and segment storage flag, the anchor, the
    // segment count and the angle of segment i.
    std::uint32_t tether_flag() const { return a.movement.words[W::kRopeAttached]; }
    std::uint32_t tether_storage() const { return a.movement.words[W::kPendingValue]; }
    std::uint32_t rope_line_flag() const { return a.movement.words[W::kEntryTail]; }
    std::int32_t anchor_x() const { return s32(a.rope_words[0]); }
    std::int32_t anchor_y() const { return s32(a.rope_words[1]); }
    std::uint32_t segments() const { return a.rope_words[3]; }
    std::int32_t segment_angle(std::size_t i) const { return s32(a.rope_segments[2 * i + 1]); }
    // The slot's rope aim: the fired length (pixels), its angle and reach.
    std::int32_t rope_length() const { return c.rope[0]; }
    std::int32_t rope_angle() const { return c.rope[2]; }
    bool rope_aim() const { return c.rope_aim != 0; }
    std::int32_t rope_reach() const { return c.rope[1]; }
    // Label and marker factors (16.16). The turn start gives the active
    // slot the pair (1, 1) and every other kelbo (65536, 65536), the pair a
    // kelbo's turn end writes back: taken as factors, the active kelbo's
    // labels and down arrow would stand some 400 pixels over the world's
    // top and the arrow over every kelbo but it. So the pair reads as the
    // slot's mark: labels stand at their kelbo (1.0) whether the slot is
    // active (1), at rest or unset (0), and the arrow marks the active
    // slot alone. Any other word is a factor as it stands.
    std::int32_t label_factor() const {
        return c.scale[0] == 0 || c.scale[0] == kActiveMark ? 65536 : c.scale[0];
    }
    std::int32_t marker_factor() const {
        if (c.scale[1] == kActiveMark) return 65536;
        return c.scale[1] == kAtRest ? 0 : c.scale[1];
    }
    static constexpr std::int32_t kActiveMark = 1;
    static constexpr std::int32_t kAtRest = 65536;
    std::int32_t aim_angle() const { return s32(c.aim); }
    std::int32_t charge() const { return c.charge; }
    std::uint32_t busy() const { return c.shot_phase; }
};

inline KelboWords kelbo(const engine::MatchCore& core, std::size_t slot) {
    return {core.actors->slots[slot], core.controls.slots[slot], slot};
}

// Whether the current kelbo of the turn is aiming with slot `slot`.
inline bool aiming(const engine::MatchCore& core, std::size_t slot) {
    const auto owner = core.state.turn.active();
    return owner && owner->team >= 1 && owner->kelbo >= 1 &&
           (owner->team - 1u) * 8u + (owner->kelbo - 1u) == slot && core.controls.slots[slot].current_selection;
}

struct ProjectileWords {
    const engine::MatchProjectile& p;
    engine::BallisticBody body;

    std::int32_t phase() const { return p.animation ? p.animation->phase : 0; }
    // The body's whole-tick counter: the frame counter of spinning and
    // direction looks.
    std::int32_t counter(const engine::MatchCore& core) const {
        return static_cast<std::int32_t>(core.actors->tick_counter() & 0x7FFFFFFFu);
    }
    bool carrier() const { return p.carrier.has_value(); }
    bool burning() const { return p.flame.has_value(); }
    bool hidden() const { return p.words[engine::projectile_word::kHidden] != 0; }
    // Free-flying: no owner holds it and it is in none of its placed states.
    bool free_flying() const {
        return !p.held() && !p.carrier && p.words[engine::projectile_word::kStateA] == 0 &&
               p.words[engine::projectile_word::kStateB] == 0;
    }
    std::int32_t fuse_length() const { return body.profile.primary_fuse; }
    std::int32_t fuse_left() const { return body.fuse1; }
};

inline ProjectileWords projectile(const engine::MatchProjectile& p) { return {p, p.body()}; }

// Whether the projectile shows its alternate art: either of its two words
// is non-zero.
inline bool alternate_art(const engine::MatchCore& core, const engine::MatchProjectile& p) {
    for (const engine::ProjectileArt& a : core.projectile_art)
        if (a.serial == p.serial) return a.words[0] != 0 || a.words[1] != 0;
    return false;
}

}  // namespace kx::client::hotseat_match::presentation::words
