// The player controls of a match as the engine applies them: the commands
// that choose a weapon, aim it, set its fuse, bounce, quantity, target,
// strike direction or girder variant and start a shot; the weapon selection
// with the poses and sprites it shows; the shooting step that charges and
// releases a held shot each tick; and the lifecycle operations that settle
// owed ammunition and give a kelbo its remembered weapon back.
//
// Commands from players, from computer players and from the controls
// themselves take the same road and differ only in their origin. A command
// whose preconditions fail changes nothing and is not an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "kx/client/hotseat_match/engine/core/targets_stage.hpp"
#include "kx/sim/ballistics.hpp"

namespace kx::client::hotseat_match::engine {
struct PreparedWeaponRecord;
struct MatchControls;
class MatchPoses;
struct TickWork;
}  // namespace kx::client::hotseat_match::engine

namespace kx::client::hotseat_match::controls {

using engine::ControlsNotice;
using engine::MatchControls;
using engine::MatchPoses;
using engine::PreparedWeaponRecord;
using engine::StageCommand;
using engine::TickWork;
using ControlsResult = std::expected<void, sim::MovementSessionError>;

// Where a command came from.
enum class Origin : std::uint8_t { Player = 0, Computer = 1, Controls = 2 };

// The weapon predicates.
bool offers_fuse(const PreparedWeaponRecord& weapon);
bool offers_quantity(const PreparedWeaponRecord& weapon);
bool offers_bounce(const PreparedWeaponRecord& weapon);
// A weapon the shooting step charges and releases: the plain, homing and
// cluster projectiles and the Voda Vizivud.
bool passes_charged_shot_test(const PreparedWeaponRecord& weapon);

// The aim `aim` (0..0x10000) for a weapon with terrain-tool id `tool` (-1
// none) and weapon number `weapon`, in whole steps of 512.
std::uint32_t normalize_aim(std::int32_t tool, std::uint8_t weapon, std::uint32_t aim);

// The activation caption of a selection: what the weapon offers and the
// kelbo chose.
struct ActivationCaption {
    bool offers_fuse = false;
    std::uint32_t fuse_seconds = 0;
    bool offers_quantity = false;
    std::uint32_t quantity = 0;
    std::uint32_t action_code = 0;
    std::int32_t stock_snapshot = 0;
    std::uint32_t bounce = 0;  // 2: the weapon offers no bounce choice
    bool operator==(const ActivationCaption&) const = default;
    // As the HUD's notice: the fuse flag, then the six other words.
    ControlsNotice notice() const;
};

// The caption of `slot`'s action; none when its action code is 0 or names
// no weapon of the list.
std::optional<ActivationCaption> apply_fuse_choice(const MatchControls& controls,
                                                   std::span<const PreparedWeaponRecord> weapons, std::size_t slot);

// The sprites a weapon shows when it is taken up.
struct SelectionSprites {
    std::optional<std::uint32_t> draw;  // shown only with the draw flag
    std::uint32_t held = 0;
    std::uint32_t held_phase = 0;  // 0x8000 for the aimed sprites
    std::string_view draw_item;
    std::string_view held_item;
};
SelectionSprites selection_sprites(std::uint8_t weapon);
// The sprite a weapon shows while its shot is held in prefire.
std::uint32_t prefire_sprite(std::uint8_t weapon);

// Enters pose 103 with the weapon's sprites (`draw`: with its draw sprite).
[[nodiscard]] ControlsResult select_weapon_pose(TickWork& work, const MatchPoses& poses, std::size_t slot,
                                                std::uint8_t weapon, bool draw);
// Enters pose 105 with the weapon's prefire sprite at `aim`; a kelbo that
// shows that sprite already enters it again without one.
[[nodiscard]] ControlsResult show_prefire_sprite(TickWork& work, const MatchPoses& poses, std::size_t slot,
                                                 std::uint8_t weapon, std::uint32_t aim);

// The team's weapon at activation: the remembered position while the team
// has stock of it, else the eligible weapon with the lowest number.
[[nodiscard]] std::expected<std::optional<std::size_t>, std::string> select_activation(
    std::optional<std::size_t> remembered, const MatchControls& controls, std::span<const PreparedWeaponRecord> weapons,
    std::size_t team);

// Takes up the weapon at `position` for `slot`; true when the activation
// caption is wanted.
[[nodiscard]] std::expected<bool, sim::MovementSessionError> select_weapon(TickWork& work, const MatchPoses& poses,
                                                                           std::size_t slot, std::size_t position,
                                                                           Origin origin);

// The firearm and melee starts of a fire command, which their own hosts
// carry out.
class CloseWeaponStarts {
public:
    virtual ~CloseWeaponStarts() = default;
    // True when a use started.
    [[nodiscard]] virtual std::expected<bool, sim::MovementSessionError> start(StageCommand&) { return false; }
};

// Applies one command to the controls of its kelbo.
[[nodiscard]] std::expected<ControlsNotice, sim::MovementSessionError> apply_match_controls(StageCommand& stage,
                                                                                            const MatchPoses& poses,
                                                                                            CloseWeaponStarts& starts);

// The lifecycle.
void consume_pending_ammunition(MatchControls& controls, std::size_t slot);
void reset_kelbo_turn_controls(MatchControls& controls, std::size_t slot);
void reset_team_turn_controls(MatchControls& controls, std::span<const PreparedWeaponRecord> weapons, std::size_t slot,
                              bool remember);
// A kelbo that took a blow (a blast or a contact hit) in movement state
// `movement_state`: unless its hold guard (actor word 445) is up, the use it
// owes is paid from its team's stock; its action-use (firearm), melee, tool
// and phase (mobility) records go back to idle, and its busy byte is cleared
// unless it is drilling (110) or using the Ruze Vovir (113).
void reset_hit_controls(MatchControls& controls, std::size_t slot, std::uint32_t movement_state, bool hold_guard);
// The same return to idle without the stock: the phase (mobility) record
// cleared, the firearm done, the melee and the tool finished, each with its
// countdown cleared, and the busy byte cleared unless the kelbo is in mode 110
// or 113. A drowning kelbo, whose owed use is paid first, ends its use so.
void finish_use_records(MatchControls& controls, std::size_t slot, std::uint32_t movement_state);

// Whether the slot's control has work under way: a firearm, melee or
// terrain-tool use between its start and its end. The turn and round clocks
// wait for it, and a retreat starts only once it is over.
[[nodiscard]] bool control_work_pending(const MatchControls& controls, std::size_t slot);
// Team 1..6; another fails with "inventory active team".
[[nodiscard]] ControlsResult clear_team_selection(MatchControls& controls, std::uint32_t team);
// Re-arms `slot` with its remembered weapon (or the team's choice).
[[nodiscard]] ControlsResult restore_remembered_capability(TickWork& work, const MatchPoses& poses, std::size_t slot);
// Re-enters the held weapon's selection pose.
[[nodiscard]] ControlsResult current_weapon_selection(TickWork& work, const MatchPoses& poses, std::size_t slot);

// The shooting step of one tick.
struct ControlIdle {
    bool held_weapon_handled = false;
    bool ammunition_consumed = false;
    bool operator==(const ControlIdle&) const = default;
};
struct ShotRelease {
    sim::LaunchPacket packet;
    std::size_t position = 0;
};
using ControlOutcome = std::variant<ControlIdle, ShotRelease>;
[[nodiscard]] std::expected<ControlOutcome, sim::MovementSessionError> control(TickWork& work, const MatchPoses& poses,
                                                                               std::size_t slot);

// The controls as the command dispatch reaches them.
class MatchPlayerControls : public engine::PlayerControls {
public:
    MatchPlayerControls(const MatchPoses* poses, CloseWeaponStarts* starts) : poses_(poses), starts_(starts) {}
    [[nodiscard]] std::expected<ControlsNotice, sim::MovementSessionError> apply_match_controls(
        StageCommand& stage) override;

private:
    const MatchPoses* poses_;
    CloseWeaponStarts* starts_;
};

}  // namespace kx::client::hotseat_match::controls
