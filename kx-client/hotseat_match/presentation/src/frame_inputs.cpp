// The frame's inputs from the UI memory and the match state.
#include "kx/client/hotseat_match/presentation/frame_inputs.hpp"

#include <algorithm>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/sim/prepared_control.hpp"
#include "kx/sim/turn_state.hpp"

namespace kx::client::hotseat_match::presentation {

// Reads a frame's settings from the UI memory and derives team colours, the pose marker and the
// surviving object animations from match data. Nothing here writes to the UI memory or the match
// core; only prune_object_animations changes its arguments, dropping entries from the caller's two
// lists. A missing setting stays an empty optional in the first two readers and becomes false in
// the two boolean ones.
std::optional<FirePresentationChoice> reduce_fire_animation(const ui::Context& ctx) {
    return memory_value<FirePresentationChoice>(ctx, kFirePresentationKey);
}
std::optional<std::uint8_t> label_detail_setting(const ui::Context& ctx) {
    return memory_value<std::uint8_t>(ctx, kLabelDetailKey);
}
bool immersive_match(const ui::Context& ctx) { return memory_value<bool>(ctx, kImmersiveMatchKey).value_or(false); }
bool classic_controls(const ui::Context& ctx) { return memory_value<bool>(ctx, kClassicControlsKey).value_or(false); }

std::array<std::uint32_t, 6> team_colour_words(const TeamColours& colours) {
    std::array<std::uint32_t, 6> words{};
    for (std::size_t t = 0; t < words.size() && t < colours.colour_numbers.size(); ++t) {
        const std::uint8_t c = colours.colour_numbers[t];
        // Colour numbers count from 1, so 0 selects nothing. A skipped team keeps its word of 0.
        if (c < 1 || c > 7 || c > colours.table.size()) continue;
        const TeamColourEntry& e = colours.table[c - 1];
        if (!e.present || !e.prepared) continue;
        // Record bytes 0x10, 0x20, 0x30 give 0x30201001. The low bit is set so that black,
        // 0x00000001, stays distinct from the 0 of a team without a colour.
        words[t] =
            std::uint32_t{e.record[4]} << 8 | std::uint32_t{e.record[5]} << 16 | std::uint32_t{e.record[6]} << 24 | 1u;
    }
    return words;
}

std::array<std::uint32_t, 6> team_colour_words(const engine::MatchCore&) { return {}; }

std::optional<std::int32_t> kelbo_pose_marker(const engine::MatchCore& core, const KelboMarkers& match,
                                              std::span<const std::uint32_t, 48> scene_counts, std::uint8_t team,
                                              std::uint8_t kelbo) {
    constexpr std::uint32_t kAiming = 103;
    if (team < 1 || team > 6 || kelbo < 1 || kelbo > 8 || !core.actors) return std::nullopt;
    // Eight slots to a team, both numbers counted from 1: team 2, kelbo 3 is slot 8 + 2 = 10. The
    // range check above keeps the slot within 0 to 47.
    const std::size_t slot = std::size_t{team - 1u} * 8 + (kelbo - 1u);
    const sim::PreparedControl& actor = core.actors->slots[slot];
    if (actor.empty() || core.state.turn.phase != sim::turn_phase::kActive) return std::nullopt;
    const auto& teams = core.configuration.teams;
    // Without a team configuration this test is passed over and the remaining conditions decide.
    if (teams && (*teams)[team - 1].computer_controlled) return std::nullopt;
    const auto owner = core.state.turn.active();
    if (!owner || owner->team != team || owner->kelbo != kelbo) return std::nullopt;
    if (actor.movement.words[sim::KelboMovementWords::kMode] != kAiming) return std::nullopt;
    // A count in either source is enough; only when both are zero is there no marker.
    if (match.counts[slot] == 0 && scene_counts[slot] == 0) return std::nullopt;
    return match.pending[slot];
}

namespace {

bool keeps_animation(const engine::MatchCore& core, const engine::MatchProjectile& p) {
    // The projectile's weapon is an index into the core's weapon list; the kinds tested below are
    // the weapon_number found there. An index outside the list keeps no animation.
    if (p.weapon < 0 || static_cast<std::size_t>(p.weapon) >= core.weapons.size()) return false;
    const std::uint32_t kind = core.weapons[static_cast<std::size_t>(p.weapon)].weapon_number;
    return (kind >= 1 && kind <= 8) || kind == 33 || kind == 37 || kind == 38 || kind == 48;
}

void prune(std::vector<ObjectAnimation>& list, const engine::MatchCore& core) {
    // An entry stays only while some live world projectile carries the same key and has a weapon
    // of a kept kind, so one whose projectile has ended is dropped on the next call.
    std::erase_if(list, [&](const ObjectAnimation& entry) {
        return std::ranges::none_of(core.state.projectiles, [&](const engine::MatchProjectile& p) {
            return p.live() && p.world_part() && p.key() == entry.generation && keeps_animation(core, p);
        });
    });
}

}  // namespace

void prune_object_animations(std::vector<ObjectAnimation>& phases, std::vector<ObjectAnimation>& spins,
                             const engine::MatchCore& core) {
    prune(phases, core);
    prune(spins, core);
}

bool has_prepared_sprite(const std::unordered_map<std::uint32_t, std::size_t>& index, std::uint8_t team) {
    return index.contains(kTargetMarkSprite + team);
}

}  // namespace kx::client::hotseat_match::presentation
