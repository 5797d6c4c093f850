// The inventory and actor actions of the two utilities a kelbo takes from its
// inventory (the profile of its selected descriptor says which): entering and
// leaving their modes with the poses the modes need, the per-tick mode
// sequences and the hold step of the first utility; and the small actor
// actions the turn flow and the tool hosts share (falls, the recovery of a
// kelbo's contact after a terrain change, the dying kelbo handled next).
//
// Each action works on a copy of the actor table (random state included),
// written back only when it succeeded.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"
#include "kx/sim/provider_phase.hpp"

namespace kx::client::hotseat_match::engine {

// The prepared poses of the match, by pose number.
class MatchPoses {
public:
    virtual ~MatchPoses() = default;
    [[nodiscard]] virtual std::expected<sim::PoseRecord, std::string> pose(std::uint32_t number) const = 0;
};

struct UtilityPoses {
    std::uint32_t entry = 0;
    std::uint32_t hold = 0;
};
inline constexpr UtilityPoses kFirstUtilityPoses{268, 271};
inline constexpr UtilityPoses kSecondUtilityPoses{282, 285};
inline constexpr std::uint32_t kHoldPose = 300;
inline constexpr std::uint32_t kHoldFollowPose = 303;
inline constexpr std::uint32_t kSecondUtilityWeapon = 47;

// What the utilities need of the weapon and tool side. The defaults are those
// of a match without strikes, constraints or tools.
class UtilityHost {
public:
    virtual ~UtilityHost() = default;
    // The first utility's strike, with its fuse and second setting values.
    [[nodiscard]] virtual StepResult launch_strike(TickWork&, sim::ActorTable&, std::uint32_t /*slot*/,
                                                   std::int32_t /*fuse*/, std::int32_t /*second*/) {
        return {};
    }
    // One movement step of the kelbo in its current mode.
    [[nodiscard]] virtual StepResult step_kelbo(TickWork&, sim::ActorTable&, std::uint32_t /*slot*/) { return {}; }
    // The second utility's use: its request and effect.
    [[nodiscard]] virtual StepResult use_second_utility(TickWork&, sim::ActorTable&, std::uint32_t /*slot*/) {
        return {};
    }
    [[nodiscard]] virtual StepResult release_constraint(TickWork&, sim::ActorTable&, std::uint32_t /*slot*/) {
        return {};
    }
    // The first word of the slot's tool context; 0 when the tool is done.
    virtual std::uint32_t tool_context_word(TickWork&, std::uint32_t /*slot*/) { return 0; }
    [[nodiscard]] virtual StepResult close_tool(TickWork&, std::uint32_t /*slot*/) { return {}; }
};

// True when a turn is active and its kelbo is the one the controls hold as
// selected for the active team.
bool active_kelbo_is_selected(const MatchControls& controls, const TurnState& turn);

// Puts the kelbo of `slot` into mode `action` of its selected utility.
[[nodiscard]] StepResult enter_utility_mode(TurnFlow& flow, const MatchPoses& poses, std::uint32_t slot,
                                            std::uint32_t action, bool& weapon_used);
// The second utility's modes (101, 103, 106, 107, 115); a kelbo with a
// pending contact value lets go of its constraint first.
[[nodiscard]] StepResult enter_second_utility_mode(TurnFlow& flow, const MatchPoses& poses, UtilityHost& host,
                                                   std::uint32_t slot, std::uint32_t mode, bool& weapon_used);

// The hold step of the first utility in mode 105.
[[nodiscard]] StepResult use_utility_hold(TurnFlow& flow, const MatchPoses& poses, UtilityHost& host,
                                          std::uint32_t slot);
// The per-tick sequences of the two utilities.
[[nodiscard]] StepResult run_utility_modes(TurnFlow& flow, const MatchPoses& poses, UtilityHost& host,
                                           std::uint32_t slot, bool& weapon_used);
[[nodiscard]] StepResult run_second_utility_modes(TurnFlow& flow, const MatchPoses& poses, UtilityHost& host,
                                                  std::uint32_t slot, bool& weapon_used);

// Enters the falling state of a kelbo (mode `target`) on copies of its slot
// and of the random state.
[[nodiscard]] std::expected<void, sim::MovementSessionError> actor_enter_fall(sim::ActorTable& actors,
                                                                              std::uint64_t slot, std::uint32_t target);

struct RecoveryAction {
    std::array<bool, 2> handled{};
    bool mark_only = false;
    std::array<std::uint64_t, 2> revision{};  // the caller's revision pair
    // Set for a launch of a projectile weapon (`is_projectile_weapon`); the
    // contact rule does not tell the two apart yet.
    bool projectile_weapon = false;
};

// Re-enters the contact state (mode 125) of a kelbo with a pending contact
// value after its terrain changed, against the staged terrain.
[[nodiscard]] StepResult recover_actor_terrain_contact(RecoveryAction& action, const TerrainPlanes* staged,
                                                       const TerrainPlanes& current, std::uint64_t slot,
                                                       sim::ActorTable& actors);

// Puts the kelbo of `slot` into the aiming mode (103, its pose queue
// restarted) of a terrain tool: tool 25 takes pose 112 at progress `aim`,
// preceded by its entry pose 106 at progress 0 when the kelbo stands in mode
// 101; tool 26 takes pose 144 and any other tool pose 94, both at progress 0.
[[nodiscard]] std::expected<void, std::string> enter_tool_pose(sim::ActorTable& actors, const MatchPoses& poses,
                                                               std::uint64_t slot, std::uint32_t tool,
                                                               std::uint32_t aim);

struct ActorToolView {
    std::uint32_t word_1112 = 0;
    std::int32_t tool_word = 0;
    std::uint32_t rotation = 0;  // movement word 30
    bool operator==(const ActorToolView&) const = default;
};
[[nodiscard]] std::expected<ActorToolView, sim::MovementSessionError> actor_tool_view(const sim::ActorTable& actors,
                                                                                      const MatchControls& controls,
                                                                                      std::uint64_t slot);

// Among the occupied slots with bound health exactly 0 and a mode other than
// 132, the one with the smallest x; on equal x the lower slot.
std::optional<std::size_t> next_dying_kelbo(const sim::ActorTable& actors);

}  // namespace kx::client::hotseat_match::engine
