// Draw keys, the remote-fire test, the banner, the turn status and the rest
// tests, all over the committed match.
#include "kx/client/hotseat_match/engine/core/observe.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/client/hotseat_match/engine/weapons/strike_host.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using Words = sim::KelboMovementWords;
namespace pw = projectile_word;

// Raw record words are unsigned. Reading them as signed lets coordinates, levels and the body kind
// go below zero, so a stored 0xFFFFFFFF reads as -1.
std::int32_t word(const MatchProjectile& p, std::size_t n) { return static_cast<std::int32_t>(p.words[n]); }

// Flattens the one-based team and kelbo numbers into an actor slot, eight slots to a team: team 2,
// kelbo 3 gives 8 + 2 = 10.
std::optional<std::size_t> active_slot(const TurnState& turn) {
    // Zero numbers must be turned away before the subtraction, which would otherwise wrap. The
    // upper end is not checked here, so a caller has to bound the result before indexing with it.
    if (turn.active_owner == 0 || turn.active_team < 1 || turn.active_kelbo < 1) return std::nullopt;
    return (turn.active_team - 1u) * 8u + (turn.active_kelbo - 1u);
}

// The depth overrides of a projectile record, tested before its rank.
std::optional<std::uint32_t> depth_override(const MatchProjectile& p) {
    // The order of these tests is the priority: a raised record ignores its held and fixed-depth
    // words. A raised depth of 5 gives 0xE0005.
    if ((p.words[pw::kRaised] & 1u) != 0) return 0xE0000u + p.words[pw::kRaisedDepth];
    if ((p.words[pw::kHeld] & 1u) != 0) return 0x70000u;
    if ((p.words[pw::kFixedDepthFlag] & 1u) != 0) return p.words[pw::kFixedDepth];
    // Only a record whose low ballistic byte is 2 and whose hidden word is zero falls through to
    // the ranked depths.
    if ((p.words[pw::kBallisticByte] & 0xFFu) != 2 || p.words[pw::kHidden] != 0) return 0x40000u;
    return std::nullopt;
}

// The sprite and value of an initial mine (and of a projectile drawn like one).
[[nodiscard]] std::expected<void, std::string> mine_sprite(const MatchProjectile& p, const ProjectileSide& side,
                                                           DrawKey& key) {
    // Tested before the key is written, so a failure leaves sprite and value as they were.
    if (!side.mine_state_present(p)) return std::unexpected("The initial mine has no retained mine state.");
    // Only an armed mine blinks. The low 30 bits of the clock are cut into steps of 250 and odd
    // steps blink: 100 gives step 0 and is steady, 300 gives step 1 and blinks, 600 gives step 2
    // and is steady again.
    const bool blinking = word(p, pw::kArmed) != 0 && ((p.words[pw::kBlinkClock] & 0x3FFFFFFFu) / 250u) % 2u == 1u;
    key.sprite = blinking ? 469u | kSpriteBlinkFlag : 470u;
    key.value = word(p, pw::kValue);
    // Either state word replaces the sprite pair chosen above, and this pair carries no blink
    // flag.
    if (word(p, pw::kStateB) != 0 || word(p, pw::kStateA) != 0) {
        key.sprite = blinking ? 543u : 544u;
        // State B also clears the value, while state A alone keeps it.
        key.value = word(p, pw::kStateB) == 0 ? word(p, pw::kValue) : 0;
    }
    return {};
}

// Armed and unarmed mines lie in separate depth bands and move up by two per rank: an armed mine
// of rank 3 gets 0x80007, an unarmed one 0xF0007.
std::uint32_t mine_depth(const MatchProjectile& p, std::uint32_t rank) {
    return (word(p, pw::kArmed) == 0 ? 0xF0001u : 0x80001u) + 2u * rank;
}

// Builds the key in three stages: check that the identity still names a live record, apply a depth
// override if there is one, then let the body kind or the weapon record choose sprite, value and
// depth.
[[nodiscard]] std::expected<std::optional<DrawKey>, std::string> projectile_key(const MatchCore& match,
                                                                                const CommonRegistry& registry,
                                                                                const RegistryEntity& identity,
                                                                                const ProjectileSide& side) {
    const auto& table = match.state.projectiles;
    // A table slot can be reused, so the index alone does not prove identity. The serial must
    // match too, or the key would describe a different projectile.
    if (identity.index >= table.size() || table[identity.index].state == MatchProjectile::kEmpty ||
        table[identity.index].serial != identity.serial)
        return std::unexpected("The admitted projectile identity is no longer live.");
    const MatchProjectile& p = table[identity.index];
    DrawKey key;
    key.category = RegistryEntity::kProjectile;
    key.index = identity.index;
    // An override returns before the rank lookup, so such a record needs no rank. Its key carries
    // only category, index and depth; position, flag, sprite and value keep their defaults.
    if (const auto depth = depth_override(p)) {
        key.depth = *depth;
        return key;
    }
    const auto rank = registry.rank(identity);
    if (!rank) return std::unexpected("The admitted physical projectile has no common rank.");
    key.x = word(p, pw::kX);
    key.y = word(p, pw::kY);
    key.flag = true;
    const std::uint32_t r = *rank;
    // Kinds 0 to 3 return from inside the switch. Only -1 leaves it and goes on to the weapon
    // record; other kinds are errors.
    switch (word(p, pw::kBodyKind)) {
        case 0: {
            if (auto m = mine_sprite(p, side, key); !m) return std::unexpected(std::move(m.error()));
            key.depth = mine_depth(p, r);
            return key;
        }
        case 1: {
            const auto resource = side.animal_resource(p);
            if (!resource) return std::unexpected("Anonymous world projectile has no animal state.");
            const auto sprite = side.animal_sprite(*resource);
            if (!sprite)
                return std::unexpected(
                    fmt::format("The animal static resource conversion {:x} is unsupported.", *resource));
            key.sprite = sprite->first;
            key.value = sprite->second;
            // This kind ignores its rank and has a fixed depth of 0, although a missing rank has
            // already been refused above.
            key.depth = 0;
            return key;
        }
        case 2: {
            const bool level = word(p, pw::kLevel) == 0;
            // The low half is sign-extended, so 0xFFFF becomes -1. Variant 100 below replaces this
            // with its own negated value word.
            key.value = static_cast<std::int16_t>(p.words[pw::kVariantHalf] & 0xFFFFu);
            switch (word(p, pw::kVariant)) {
                case 100:
                    key.sprite = level ? 451 : 448;
                    key.value = -word(p, pw::kVariantValue);
                    break;
                case 101: key.sprite = level ? 450 : 447; break;
                case 102: key.sprite = level ? 533 : 532; break;
                default: key.sprite = level ? 449 : 446; break;
            }
            key.depth = 0x90001u + 2u * r;
            return key;
        }
        case 3: {
            // Rounded down, also for a level below zero.
            const std::int64_t twice = 2 * static_cast<std::int64_t>(word(p, pw::kLevel));
            // Division truncates toward zero, so a negative remainder takes one more off. Level -1
            // gives -2 / 25 = 0, corrected to -1; level 25 gives 50 / 25 = 2.
            const std::int64_t step = twice / 25 - (twice % 25 < 0 ? 1 : 0);
            // The sprite stops at 455: level 25 gives 454, and level 38 and above give 455.
            key.sprite = static_cast<std::uint32_t>(std::min<std::int64_t>(452 + step, 455));
            if (word(p, pw::kStateB) != 0) key.sprite = 513;
            // The value comes from the pass counter shared by all actors, so bodies of this kind
            // stay in step. Fifty passes add 65536, so 25 passes give 32768. The product is formed
            // in 64 bits because it can outgrow 32.
            key.value = static_cast<std::int32_t>(
                static_cast<std::int64_t>(match.actors->shared[sim::shared_word::kActorPasses]) * 65536 / 50);
            key.depth = 0xD0001u + r;
            return key;
        }
        case -1: break;
        default: return std::unexpected("World body has no physical rank.");
    }

    // An ordinary projectile: its weapon record decides.
    if (p.weapon < 0 || static_cast<std::size_t>(p.weapon) >= match.weapons.size())
        return std::unexpected("The committed placed draw profile/state pairing is unsupported.");
    const PreparedWeaponRecord& weapon = match.weapons[static_cast<std::size_t>(p.weapon)];
    // Placement class 1 is drawn exactly like body kind 0, including the need for a retained mine
    // state.
    if (weapon.placement_class == 1) {
        if (auto m = mine_sprite(p, side, key); !m) return std::unexpected(std::move(m.error()));
        key.depth = mine_depth(p, r);
        return key;
    }
    key.depth = 0x50001u + 2u * r;
    if (weapon.profile == 3 && weapon.placement_class == 0) {
        // A nonzero time in the weapon record takes precedence over the projectile's own fuse. If
        // both are zero there is nothing to divide by, and the next line refuses the key.
        const std::int64_t d = weapon.time != 0 ? weapon.time : word(p, pw::kFuse);
        if (d == 0) return std::unexpected("The placed progress phase has an unavailable signed fuse division.");
        // The value runs down from full as progress grows: progress 25 of 100 gives 65536 - 16384
        // = 49152. Progress 0 gives 65536, which the clamp lowers to 65535, and progress beyond
        // the divisor is held at 0.
        const std::int64_t v = 65536 - static_cast<std::int64_t>(word(p, pw::kProgress)) * 65536 / d;
        key.sprite = 494;
        key.value = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, 65535));
    } else if (weapon.profile == 3 && weapon.placement_class == 2) {
        key.sprite = 483;
        key.value = word(p, pw::kValue);
    } else {
        return std::unexpected("The committed placed draw profile/state pairing is unsupported.");
    }
    if (word(p, pw::kStateA) != 0 || word(p, pw::kStateB) != 0) {
        // Shifts either placed sprite to its counterpart 72 higher, 494 to 566 and 483 to 555.
        // Here both state words clear the value, unlike the mine case, where state A keeps it.
        key.sprite += 72;
        key.value = 0;
    }
    return key;
}

}  // namespace

// Has three outcomes: a key, an empty optional for a category that has none, or an error when the
// registry names something the match tables no longer hold.
[[nodiscard]] std::expected<std::optional<DrawKey>, std::string> collect_draw_ranks(const MatchCore& match,
                                                                                    const CommonRegistry& registry,
                                                                                    const RegistryEntity& identity,
                                                                                    const ProjectileSide& side) {
    switch (identity.category) {
        case RegistryEntity::kActor: {
            if (identity.id >= sim::kActorSlots || match.actors->slots[identity.id].empty())
                return std::unexpected("The admitted actor identity is no longer live.");
            const auto rank = registry.rank(identity);
            if (!rank) return std::unexpected("The admitted actor has no common physical rank.");
            DrawKey key;
            key.category = RegistryEntity::kActor;
            key.index = identity.id;
            // Actors take four depth steps per rank, so rank 2 gives 0xB0008. Position and sprite
            // are not filled in here.
            key.depth = 0xB0000u + 4u * *rank;
            return key;
        }
        case RegistryEntity::kGrave: {
            if (identity.index >= match.state.graves.size() || !match.state.graves[identity.index].present())
                return std::unexpected("The admitted grave identity is no longer live.");
            if (identity.serial != 0) return std::unexpected("The admitted grave generation is unsupported.");
            const auto rank = registry.rank(identity);
            if (!rank) return std::unexpected("The admitted grave has no common physical rank.");
            const MatchGrave& grave = match.state.graves[identity.index];
            DrawKey key;
            key.category = RegistryEntity::kGrave;
            key.index = identity.index;
            key.depth = 0x110000u + *rank;
            key.x = grave.body.x;
            key.y = grave.body.y;
            const std::int32_t style = grave.damage;
            // The damage chooses one of three sprite groups six apart, and the team is the offset
            // within it: damage 45 for team 2 gives 580 + 2 = 582. The limits are 30 and 60, both
            // inclusive for the lower group.
            key.sprite = (style < 31 ? 574u : style < 61 ? 580u : 586u) + static_cast<std::uint32_t>(grave.team);
            if (grave.facing > 0) key.sprite |= kGraveSinkingFlag;
            key.value = grave.phase;
            return key;
        }
        case RegistryEntity::kProjectile: return projectile_key(match, registry, identity, side);
        default: return std::optional<DrawKey>{};
    }
}

// True only while the given slot is the active, living kelbo and its team has an untriggered
// projectile that accepts a remote trigger.
bool remote_fire_available(const MatchCore& match, std::size_t slot) {
    const TurnState& turn = match.state.turn;
    if (turn.active_owner != 1 || turn.phase < 1 || turn.phase > 3) return false;
    const auto active = active_slot(turn);
    // The slot is bounded before it indexes the actor table below.
    if (!active || slot >= sim::kActorSlots || slot != *active) return false;
    const auto& kelbo = match.actors->slots[slot];
    // Health is read as signed, so a value that has dropped below zero counts as dead and not as a
    // huge number.
    if (kelbo.empty() || kelbo.binding_present == 0 || static_cast<std::int32_t>(kelbo.binding.health) <= 0)
        return false;
    const auto team = static_cast<std::uint32_t>(slot / 8 + 1);
    for (const auto& p : match.state.projectiles) {
        if (p.state == MatchProjectile::kEmpty || p.owner_team != team) continue;
        // A projectile already triggered, by flag or by word, cannot make remote fire available
        // again.
        if (p.triggered || p.trigger_word != 0) continue;
        if (p.remote_trigger) return true;
        // The record's own flag was enough above. Otherwise its weapon decides, and a negative or
        // out-of-range weapon index is skipped, not reported.
        if (p.weapon >= 0 && static_cast<std::size_t>(p.weapon) < match.weapons.size() &&
            match.weapons[static_cast<std::size_t>(p.weapon)].remote_second_fire)
            return true;
    }
    return false;
}

[[nodiscard]] std::expected<PreActionBanner, std::string> observe_pre_action_banner(const MatchCore& match,
                                                                                    std::uint32_t team) {
    const TeamRecord* record = nullptr;
    // The scan does not stop at a match, so the last record with this number is used.
    for (const auto& t : match.teams)
        if (t.team_number == team) record = &t;
    if (record == nullptr) return std::unexpected("Pre-action banner has no registered TEAM recipient.");
    // Being registered does not bound the number, and the banner values are indexed by team - 1,
    // so the range is checked separately.
    if (team < 1 || team > 6) return std::unexpected("Pre-action banner team exceeds its physical domain.");
    return PreActionBanner{match.state.banner_values[team - 1], record->name};
}

TurnStatus observe_turn_status(const MatchCore& match) {
    const TurnState& turn = match.state.turn;
    TurnStatus status;
    // The countdown is reported only while its set flag is clear and its second is nonzero.
    if (!match.state.countdown.set && match.state.countdown.second != 0)
        status.countdown = match.state.countdown.second;
    status.controls_ended = turn.controls_ended;
    status.shooting_acknowledgement = turn.shooting_acknowledgement;
    status.retreat = turn.retreat;
    status.controller_blocked = turn.controller_blocked;
    status.remaining = turn.remaining;
    if (turn.active_owner == 1) {
        const std::uint32_t team = turn.active_team, kelbo = turn.active_kelbo;
        // A team number outside 1 to 6 reads as no selection, which also keeps the index in range.
        const std::uint32_t selected = team >= 1 && team <= 6 ? match.controls.teams[team - 1].selected_kelbo : 0u;
        if (selected == 0) {
            status.selection = true;
        } else if (selected != kelbo) {
            // A selection that differs from the active kelbo is reported with team 0: active 3 and
            // selected 5 give the pair {0, 3} and value 5.
            status.owner = TurnOwnerPair{0, kelbo};
            status.kelbo_value = selected;
        } else {
            status.owner = TurnOwnerPair{team, kelbo};
            status.selection = true;
            if (team >= 1 && team <= match.team_count && kelbo >= 1 && kelbo <= 8) {
                const auto& slot = match.actors->slots[(team - 1) * 8 + (kelbo - 1)];
                if (!slot.empty()) {
                    status.actor = true;
                    status.kelbo_value = slot.aux[2];  // slot word 1114
                } else {
                    // The pair was stored before the slot was looked at, so an empty slot has to
                    // withdraw it. The selection flag stays set.
                    status.owner.reset();
                }
            }
        }
    } else {
        bool any_selected = false;
        // When the active owner is not 1, one selected kelbo in any team is enough to clear the
        // selection flag.
        for (const auto& t : match.controls.teams) any_selected = any_selected || t.selected_kelbo != 0;
        status.selection = !any_selected;
    }
    return status;
}

bool any_grave_moving(const MatchCore& match) {
    for (const auto& grave : match.state.graves)
        if (grave.present() && grave.body.moving()) return true;
    return false;
}

bool ProjectileSide::projectile_is_busy(const MatchProjectile& record) const {
    // The qualification is needed: the bare name would find this member and call itself without
    // end.
    return engine::projectile_is_busy(record);
}

bool any_projectile_busy(const MatchCore& match, const ProjectileSide& side) {
    for (const auto& p : match.state.projectiles)
        if (p.state != MatchProjectile::kEmpty && side.projectile_is_busy(p)) return true;
    return false;
}

bool any_actor_moving(const sim::ActorTable& actors) {
    for (const auto& slot : actors.slots) {
        if (slot.empty()) continue;
        const auto& w = slot.movement.words;
        // Any one nonzero word counts as motion, so a kelbo in water is not at rest even when both
        // velocities are zero.
        if (w[Words::kVy] != 0 || w[Words::kVx] != 0 || w[Words::kInWater] != 0 || w[Words::kFurtherMotion] != 0 ||
            w[Words::kGravityActing] != 0)
            return true;
        // Slot words 566 and 568: the damage total and the second reset word.
        if (slot.binding_present != 0 && (slot.binding.damage_total != 0 || slot.binding.reset_b != 0)) return true;
    }
    return false;
}

}  // namespace kx::client::hotseat_match::engine
