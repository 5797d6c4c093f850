// The dispatch of a tick's commands, run once by the actor step on its
// working copy. Each command is checked against the turn, may interrupt or
// count as an action of the active kelbo, and the turn-level commands
// (manual selection, skip, surrender) are carried out here. The command then
// goes, in this order, to the stages that act on the team's projectiles, on
// the kelbo's tool, on its selected weapon and on targets and the player
// controls. The stages are reached through `CommandStages`, so each can be
// built on its own.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <span>
#include <string>

#include "kx/client/hotseat_match/engine/core/commands.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"
#include "kx/sim/movement_errors.hpp"

namespace kx::client::hotseat_match::engine {

namespace command_kind {
inline constexpr std::uint8_t kInput = 0;
inline constexpr std::uint8_t kSelectCapability = 1;
inline constexpr std::uint8_t kTarget = 2;
inline constexpr std::uint8_t kCpuTarget = 3;
inline constexpr std::uint8_t kStrikeDirection = 4;
inline constexpr std::uint8_t kGirderVariant = 5;
inline constexpr std::uint8_t kInventoryChange = 6;
inline constexpr std::uint8_t kManualSelection = 7;
inline constexpr std::uint8_t kAim = 8;
inline constexpr std::uint8_t kAnalogueAim = 9;
inline constexpr std::uint8_t kFuseStep = 10;
inline constexpr std::uint8_t kFuseSet = 11;
inline constexpr std::uint8_t kSecondSetting = 12;
inline constexpr std::uint8_t kSettingFlag = 13;
inline constexpr std::uint8_t kFirePressed = 14;
inline constexpr std::uint8_t kFireReleased = 15;
inline constexpr std::uint8_t kUtilityMarker = 16;
inline constexpr std::uint8_t kSkip = 17;
inline constexpr std::uint8_t kSurrender = 18;
}  // namespace command_kind

namespace request_code {
inline constexpr std::uint32_t kAction = 1058;
}  // namespace request_code

// Weapon ids of the two turn-ending utilities.
inline constexpr std::uint8_t kSkipGoWeapon = 45;
inline constexpr std::uint8_t kSurrenderWeapon = 46;

// The refusals that do not depend on the state of a tick: the slot range and
// payload words out of range for their kind. The runtime and the network
// admission run it before a command reaches a tick, where it would fail on
// every peer alike.
[[nodiscard]] std::expected<void, std::string> precheck_match_command(const MatchCommand& command);

// One command as the stages see it. `work.actors` is the dispatch's working
// actor table; `snapshot` is the addressed slot's record before the command.
class PlayerControls;
class MatchPoses;
}  // namespace kx::client::hotseat_match::engine
namespace kx::client::hotseat_match::controls {
class CloseWeaponStarts;
}  // namespace kx::client::hotseat_match::controls
namespace kx::client::hotseat_match::engine {

struct StageCommand {
    TickWork& work;
    const MatchCommand& command;  // kind 9 already read as kind 8
    const sim::PreparedControl& snapshot;
    bool active = false;     // the slot is the active, living kelbo of the turn
    bool computer = false;   // the command came from a computer player
    bool restarted = false;  // set by a stage that restarted the slot's messages
};

using StageResult = std::expected<void, sim::MovementSessionError>;
using HandledResult = std::expected<bool, sim::MovementSessionError>;

// The stages of the dispatch. The defaults stand for stages not built yet:
// they act on nothing, except that the targets-and-controls stage applies
// the player controls.
class CommandStages {
public:
    virtual ~CommandStages() = default;
    // The team's projectiles that accept input; called for the active kelbo
    // only. True ends the command.
    [[nodiscard]] virtual HandledResult projectile_control(StageCommand& stage);
    // Attached fire, rope and installed tools; called when the slot has a
    // selection. True ends the command.
    [[nodiscard]] virtual HandledResult tool_commands(StageCommand&) { return false; }
    // The selected weapon. True ends the command.
    [[nodiscard]] virtual HandledResult weapon_commands(StageCommand&) { return false; }
    // Targets and the player controls (none set: the match's own controls,
    // with the firearm and melee starts of `close_weapon_starts`).
    [[nodiscard]] virtual StageResult targets_and_controls(StageCommand& stage);
    void set_player_controls(PlayerControls* controls) { player_controls_ = controls; }
    // The poses the targets stage enters a rope capability's aim with (none:
    // no pose is prepared).
    void set_aim_poses(const MatchPoses* poses) { aim_poses_ = poses; }

protected:
    // Where a fire command starts a firearm or melee use; none starts none.
    virtual controls::CloseWeaponStarts* close_weapon_starts() { return nullptr; }

private:
    PlayerControls* player_controls_ = nullptr;
    const MatchPoses* aim_poses_ = nullptr;
};

// Whether the command counts as an action of the active, living kelbo of
// `slot`; sets the turn's action flag when it does.
bool note_match_action(MatchControls& controls, const sim::PreparedControl& actor, const MatchCommand& command,
                       std::size_t slot);

// Dispatches the tick's commands, the first `cpu_commands` of which came from
// computer players, on `flow.work` (whose actor table is the dispatch's
// working copy). `restarted[s]` is raised for a slot whose messages a command
// restarted. Stops at the first failure.
[[nodiscard]] std::expected<void, sim::MovementSessionError> dispatch_command(
    TurnFlow& flow, CommandStages& stages, std::span<const MatchCommand> commands, std::size_t cpu_commands,
    std::array<bool, sim::kActorSlots>& restarted);

}  // namespace kx::client::hotseat_match::engine
