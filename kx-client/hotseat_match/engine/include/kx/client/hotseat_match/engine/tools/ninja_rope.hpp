// The rope of a kelbo: aiming and firing it, the head's flight until it
// strikes the landscape or runs out, hanging on it in mode 120 (swinging,
// reeling, firing again from the air, letting go), and the weapon a kelbo
// uses from it. The rules work on the tick's working copies; the chain
// itself lives in the actor record (constraint_host.hpp), the rest of the
// rope's state in the slot's rope record of the player controls.
//
// A hanging kelbo moves only through the rope's own steps (the swing of the
// dry motion, the flight step, the synchronous rope stage and these
// commands), never through the walk rule.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kx/client/hotseat_match/engine/core/commands.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"
#include "kx/sim/movement_errors.hpp"
#include "kx/sim/movement_terrain.hpp"
#include "kx/sim/provider_phase.hpp"

namespace kx::client::hotseat_match::engine {

class MatchPoses;
class AttachedLaunchServices;
class ConstraintPlacement;
struct ProjectileServices;
struct PreparedWeaponRecord;

inline constexpr std::uint32_t kRopeAimMode = 112;
inline constexpr std::uint32_t kRopeReleasedMode = 114;
inline constexpr std::uint32_t kRopeHangMode = 120;
inline constexpr std::uint32_t kRopeFireSound = 54;
inline constexpr std::uint32_t kRopeContactSound = 55;
inline constexpr std::uint32_t kRopeHangPose = 22;
inline constexpr std::uint32_t kRopeReleasePose = 23;
inline constexpr std::uint32_t kRopeAimPose = 369;
// The weapon the rope is, and the flight of its head (whole pixels).
inline constexpr std::uint8_t kRopeWeapon = 29;
inline constexpr std::int32_t kRopeFlightStep = 20;
// The reach of a rope whose record names none: the longest chain the
// constraint keeps (255 whole segments and a last one).
inline constexpr std::int32_t kDefaultRopeLength = 2040;
inline constexpr std::size_t kMaxRopeUseReceipts = 1024;

// What the rope's rules borrow for one call: the tick's flow (its actor
// table is the step's working table), the prepared poses, the kelbo's
// movement view for the placement checks (none refuses every placement, a
// given placement takes its place) and the launch of attached weapons (none
// refuses them).
struct RopeWork {
    TurnFlow& flow;
    const MatchPoses& poses;
    const sim::MovementTerrain* view = nullptr;
    AttachedLaunchServices* launch = nullptr;
    ConstraintPlacement* placement = nullptr;
    // What a strike used from the rope flies its carrier with and an animal
    // released from it walks in; none refuses them.
    const ProjectileServices* projectiles = nullptr;
    TickWork& work() const { return flow.work; }
};

// The rope words of a slot: use committed (451), shots left (452), flying
// (444), then the rope record's distance flown, maximum length, launch
// phase and attached-weapon counter.
struct RopeWords {
    std::int32_t committed = 0;
    std::int32_t shots = 0;
    std::int32_t flying = 0;
    std::array<std::int32_t, 4> record{};
    friend bool operator==(const RopeWords&, const RopeWords&) = default;
};
[[nodiscard]] std::expected<RopeWords, std::string> rope_actor_slot(const TickWork& work, std::size_t slot);
// Index 0, 1, 2: words 451, 452, 444.
[[nodiscard]] std::expected<void, std::string> write_rope_word(TickWork& work, std::size_t slot, std::uint32_t index,
                                                               std::int32_t value);
// Drains the posted messages, then clears the slot's rope aim byte.
[[nodiscard]] std::expected<void, std::string> clear_rope_aim(TickWork& work, std::size_t slot);

// Enters `mode` with `poses`: a kelbo leaving the rope (any mode but 120 and
// 121) lets go of it first, taking the match's fall context.
[[nodiscard]] std::expected<void, std::string> enter_rope_pose(RopeWork& rope, std::size_t slot, std::uint32_t mode,
                                                               std::span<const sim::PoseRecord> poses = {});

// The standing poses that follow the weapon in hand.
bool is_aiming_sprite(std::uint32_t sprite);
// Whether a pose of `provider` may show the controls' `value` as its frame:
// an aiming sprite lays its frames out over the aim, 0 to 0x10000, so it
// takes any aim and nothing else.
bool pose_provider_accepts(std::uint32_t provider, std::int32_t value);
// The idle sprite of a held sprite, none without a row (271 only for teams
// whose flag is 0).
std::optional<std::uint32_t> idle_sprite_of(std::uint32_t held, bool team_flag);
// The poses of a base idle sprite: 268 and 271 for 271, else the sprite alone.
std::vector<sim::PoseRecord> idle_base_poses(const MatchPoses& poses, std::uint32_t sprite);
[[nodiscard]] std::expected<std::vector<sim::PoseRecord>, sim::MovementSessionError> enter_idle_pose(
    const sim::PreparedControl& actor, std::span<const std::uint32_t, 6> team_flags, const MatchPoses& poses);
// Run each actor step for a kelbo in mode 101.
[[nodiscard]] std::expected<void, std::string> refresh_idle_pose(sim::PreparedControl& actor, bool team_flag,
                                                                 const MatchPoses& poses);

// The idle pose refresh of a kelbo standing in mode 101 in the step's
// table, its team's flag being its surrender flag; a failure is parked and
// ends the step with "rope idle pose refresh". No poses: nothing to refresh.
[[nodiscard]] std::expected<void, sim::MovementSessionError> refresh_standing_pose(TickWork& work,
                                                                                   sim::ActorTable& table,
                                                                                   std::size_t slot,
                                                                                   const MatchPoses* poses);

// Whether a standing kelbo draws its selected tool: a selection, mode 101,
// the weapon in hand with its aim gate open, the flag (it stands still), more
// than 24 ticks of standing and a tool that is not the Bungee or the
// Parachute; the selected descriptor.
std::optional<std::size_t> rope_tool_ready(const TickWork& work, std::size_t slot, std::uint32_t mode, bool flag);

// Words 1108 and 1109 become 1 and 15073.
[[nodiscard]] std::expected<void, std::string> mark_rope_hold(sim::ActorTable& actors, std::size_t slot);

// What the rope is fired with: aim (0 down .. 0x10000 up), facing and the
// extra shots its descriptor grants.
struct RopeEntry {
    std::uint32_t aim = 0;
    std::int32_t facing = 1;
    std::int8_t repeat = 0;
};
// The launch phase of a shot: aim / 2 facing right, (0x20000 − aim) / 2 facing left.
std::uint32_t rope_launch_phase(std::uint32_t aim, std::int32_t facing);
// Fires the head from the slot: shots, launch phase, distance 0, flying, the
// firing sound.
[[nodiscard]] std::expected<void, std::string> launch_rope(RopeWork& rope, std::size_t slot, const RopeEntry& entry);
// The rope entry from standing (mode 112 with pose 369 at the aim, then the shot).
[[nodiscard]] std::expected<void, std::string> enter_rope_aim(RopeWork& rope, std::size_t slot, const RopeEntry& entry);
// The jump off a hanging rope: unless the input gate holds without the
// override, the fall context, mode 114 with pose 23 and the next shot's
// phase (the swing's low half XOR 0x8000, clamped to 0x6666..0x9999).
[[nodiscard]] std::expected<void, std::string> release_rope(RopeWork& rope, std::size_t slot);
std::uint32_t refire_phase(std::uint32_t swing);

// The weapon record the slot holds: its current selection, when that names a
// record of the match.
const PreparedWeaponRecord* held_weapon_record(const TickWork& work, std::size_t slot);
// Whether a weapon rides the rope: it carries an animal, whose repeat runs
// while the kelbo hangs. The record's rope-carry byte is its animal
// profile's state, 2 when it has none.
bool rides_the_rope(const PreparedWeaponRecord& record);

// One rope tick of a slot whose head flies or that hangs with a repeat
// armed: the head's flight, then the hang phase, the repeat of an animal
// released from the rope. Whether the landscape changed: the hang phase's
// report that the release has finished.
[[nodiscard]] std::expected<bool, sim::MovementSessionError> step_rope_flight(RopeWork& rope, std::size_t slot);
// Commits the first attachment of a turn as a rope use: request 1060, the
// receipt (at most 1024 a tick), the pending ammunition, the kelbo settled
// against the terrain and the retreat time.
[[nodiscard]] std::expected<void, std::string> commit_rope_use(RopeWork& rope, std::size_t slot,
                                                               const std::array<std::uint32_t, 8>& payload);
[[nodiscard]] std::expected<void, sim::MovementSessionError> rope_idle_weapon_draw(RopeWork& rope, std::size_t slot);

// The hang steering of one slot over the rope.
[[nodiscard]] std::expected<void, std::string> rope_impulse(sim::ActorTable& actors, std::size_t slot, std::int32_t dx,
                                                            std::int32_t dy);
[[nodiscard]] std::expected<void, std::string> write_rope_inputs(sim::ActorTable& actors, std::size_t slot,
                                                                 std::array<std::uint32_t, 4> up_down_left_right);
[[nodiscard]] std::expected<std::int32_t, std::string> rope_length(const sim::ActorTable& actors, std::size_t slot);
[[nodiscard]] std::expected<std::int32_t, std::string> rope_length_limit(const TickWork& work, std::size_t slot);
// Reels the rope over the kelbo's movement view (none: nowhere admitted); a
// refused length leaves every word as it was.
[[nodiscard]] std::expected<bool, std::string> update_rope_length(TickWork& work, std::size_t slot, std::int32_t length,
                                                                  const sim::MovementTerrain* view,
                                                                  ConstraintPlacement* placement = nullptr);

// The coefficients the swing of an attached kelbo runs with: C0 scales its
// velocity each pass (1.0), C8 bounds the damped arc around hanging straight
// down (a sixteenth of a turn).
inline constexpr std::int32_t kRopeSwingC0 = 0x10000;
inline constexpr std::int32_t kRopeSwingC8 = 0x1000;

// The attached profile of a slot's selected weapon.
struct WeaponClass {
    std::int32_t klass = 0;
    std::int32_t subtype = 0;
    std::int32_t extra = 0;
    friend bool operator==(const WeaponClass&, const WeaponClass&) = default;
};
WeaponClass weapon_class(const PreparedWeaponRecord& record);
struct AttachedProfile {
    std::int32_t in_hand = 0;  // animal word 0, the use's phase
    std::int32_t gate = 0;     // animal word 5 (1 in the class-2 drop's words)
    WeaponClass klass;
    std::int32_t uses = 0;     // animal word 3
    std::int32_t counter = 0;  // rope record field 3
    std::int32_t charge = 0;
    std::array<std::int32_t, 2> use_words{};
};
[[nodiscard]] std::expected<AttachedProfile, std::string> rope_attached_profile(const TickWork& work, std::size_t slot);
// Ends an attached use: animal words 0, 3, 4 and word 445 cleared, request
// 1061 and the ammunition when the use had a phase or is still to be paid.
[[nodiscard]] std::expected<void, std::string> finish_attached_use(TickWork& work, std::size_t slot);

// The packet a class-2 weapon drops with from the rope.
struct DropPacket {
    std::uint32_t team = 0;
    std::uint32_t kelbo = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    bool target_present = false;
    std::int32_t target_x = 0;
    std::int32_t target_y = 0;
    std::uint32_t bounce = 0;
    std::uint32_t fuse_ms = 0;
    friend bool operator==(const DropPacket&, const DropPacket&) = default;
};
[[nodiscard]] std::expected<DropPacket, std::string> attached_drop_packet(const TickWork& work, std::size_t slot);
// A class-1 weapon thrown from the rope along the kelbo's velocity (straight
// down with strength 0 at rest); whether it was thrown.
[[nodiscard]] std::expected<bool, std::string> throw_attached_weapon(RopeWork& rope, std::size_t slot);
// A strike called from the rope (its carrier launched at the slot's target);
// whether it was called.
[[nodiscard]] std::expected<bool, std::string> call_attached_strike(RopeWork& rope, std::size_t slot);
// A class-2 weapon dropped from the rope; whether it was dropped.
[[nodiscard]] std::expected<bool, std::string> drop_attached_weapon(RopeWork& rope, std::size_t slot);

// One command of the active kelbo while the rope is selected or in use:
// whether the rope handled it. `turn_flag` is the turn's active flag.
struct RopeCommandView {
    std::uint32_t mode = 0;
    std::size_t slot = 0;
    bool turn_flag = false;
};
[[nodiscard]] std::expected<bool, std::string> dispatch_rope_command(RopeWork& rope, const MatchCommand& command,
                                                                     const RopeCommandView& view);

// The points of the rope to draw: anchor, chain and kelbo while hanging (at
// most 258), the kelbo and the head while flying, none otherwise.
[[nodiscard]] std::expected<std::vector<std::pair<std::int32_t, std::int32_t>>, std::string> rope_tether_points(
    const sim::PreparedControl& actor, std::int32_t distance, std::uint32_t launch_phase);

}  // namespace kx::client::hotseat_match::engine
