// What the runtime reads of the engine's match, in the words the admission
// rules use: the turn, the active kelbo and its slot, the team's controller,
// the held weapon, the stock and the tick.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/sim/prepared_control.hpp"
#include "kx/sim/roster.hpp"

namespace kx::client::hotseat_match::runtime::reads {

inline std::unexpected<std::string> refuse(std::string_view text) { return std::unexpected(std::string(text)); }

inline constexpr std::uint8_t kGirder = 27;

inline std::uint64_t tick(const engine::MatchCore& core) { return core.actors->tick_counter(); }
inline std::uint8_t phase(const engine::MatchCore& core) { return core.state.turn.phase; }
inline bool frozen(const engine::MatchCore& core) { return phase(core) == sim::turn_phase::kMatchOver; }
inline bool decided(const engine::MatchCore& core) { return core.state.turn.outcome.has_value(); }
inline std::optional<sim::TurnOwner> active(const engine::MatchCore& core) { return core.state.turn.active(); }
inline std::size_t slot_of(sim::TurnOwner owner) { return sim::actor_slot(owner.team, owner.kelbo); }
inline bool valid_owner(sim::TurnOwner owner) {
    return owner.team >= 1 && owner.team <= 6 && owner.kelbo >= 1 && owner.kelbo <= 8;
}
inline std::optional<std::size_t> active_slot(const engine::MatchCore& core) {
    const auto owner = active(core);
    if (!owner || !valid_owner(*owner)) return std::nullopt;
    return slot_of(*owner);
}
inline bool occupied(const engine::MatchCore& core, std::size_t slot) { return !core.actors->slots[slot].empty(); }
inline bool alive(const engine::MatchCore& core, std::size_t slot) {
    const sim::PreparedControl& c = core.actors->slots[slot];
    return !c.empty() && (c.binding_present & 1u) != 0 && static_cast<std::int32_t>(c.binding.health) >= 1;
}
inline std::uint32_t pose(const engine::MatchCore& core, std::size_t slot) {
    return core.actors->slots[slot].movement.words[sim::KelboMovementWords::kMode];
}
inline bool pose_in(const engine::MatchCore& core, std::size_t slot, std::uint32_t low, std::uint32_t high) {
    if (!occupied(core, slot)) return false;
    const std::uint32_t p = pose(core, slot);
    return p >= low && p <= high;
}
// A team without a controller record counts as human.
inline bool computer_team(const engine::MatchCore& core, std::uint8_t team) {
    const auto& teams = core.configuration.teams;
    return teams && team >= 1 && team <= 6 && (*teams)[team - 1].computer_controlled;
}
inline bool active_team_computer(const engine::MatchCore& core) {
    const auto owner = active(core);
    return owner && computer_team(core, owner->team);
}
// The weapon position the slot holds, none when unarmed.
inline std::optional<std::size_t> held_position(const engine::MatchCore& core, std::size_t slot) {
    const engine::SlotControls& s = core.controls.slots[slot];
    if (!s.current_selection || s.descriptor < 0) return std::nullopt;
    const auto position = static_cast<std::size_t>(s.descriptor);
    if (position >= core.weapons.size()) return std::nullopt;
    return position;
}
// A weapon use is under way in one of the slot's busy records (firearm,
// melee, terrain tool, or a mobility tool past being armed).
inline bool busy(const engine::SlotControls& s) {
    return s.firearm.phase != 0 || s.melee.phase != 0 || s.terrain_tool.phase != 0 || s.mobility.phase > 1;
}
inline std::int32_t stock(const engine::MatchCore& core, std::size_t team, std::size_t position) {
    if (team >= core.controls.teams.size() || position >= engine::kWeaponEntries) return 0;
    return core.controls.teams[team].stock[position];
}

}  // namespace kx::client::hotseat_match::runtime::reads
