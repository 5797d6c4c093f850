// The selection pause at the start of a human team's turn, and the
// retirement of the active kelbo when its turn ends other than by the turn
// machine's own hand-over: its pause ends, its tools wind down, a weapon it
// still holds counts as used, its markers are cleared, its pose restored and
// its active time accounted.
#pragma once

#include <cstdint>

#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"

namespace kx::client::hotseat_match::engine {

inline constexpr std::uint8_t kUtilityIdentityA = 45;
inline constexpr std::uint8_t kUtilityIdentityB = 46;

// Journals the pause start (kind 1075), blocks the controller and starts the
// team's countdown; 0 seconds does nothing.
[[nodiscard]] StepResult start_selection_pause(TurnState& turn, RequestJournal& journal, std::uint32_t slot,
                                               std::uint8_t seconds);

// Retires the kelbo of `slot` on the tick's working copy (committed on
// success). `weapon_used` is the tick's weapon-used flag.
[[nodiscard]] StepResult apply_selection_pause(TurnFlow& flow, std::uint32_t slot, bool& weapon_used);

[[nodiscard]] StepResult finish_weapon_hold(TurnFlow& flow, sim::ActorTable& table, std::uint32_t slot,
                                            bool& weapon_used);
[[nodiscard]] StepResult end_turn_by_utility(TurnFlow& flow, std::uint32_t slot, bool& weapon_used);
[[nodiscard]] StepResult return_actor_to_match_pose(TurnFlow& flow, sim::ActorTable& table, std::uint32_t slot);

struct UtilityProfile {
    std::uint32_t value = 0;  // the profile kind: 14 for identity 45, 13 for 46
    std::uint32_t descriptor = 0;
    bool flag = false;
    bool operator==(const UtilityProfile&) const = default;
};
[[nodiscard]] StepValue<UtilityProfile> utility_action_profile(const TurnFlow& flow, std::uint32_t slot);

// The terrain the turn flow places a kelbo against: the planes staged in this
// tick, else the match's own; none when the match has no terrain.
const TerrainPlanes* current_staged_terrain(const TurnFlow& flow);

// The first utility's way back to the match pose: mode 101 without a pose,
// the utility state cleared, a weapon held through the utility finished.
[[nodiscard]] StepResult leave_utility_mode(TurnFlow& flow, sim::ActorTable& table, std::uint32_t slot,
                                            bool& weapon_used);

[[nodiscard]] StepResult drain_actor_requests_checked(RequestJournal& journal, sim::ActorTable& table);

// A pending weapon use of the slot lowers its team's stock of the
// remembered weapon (unless unlimited) and clears the flag.
void settle_pending_ammunition(MatchControls& controls, std::uint32_t slot);

}  // namespace kx::client::hotseat_match::engine
