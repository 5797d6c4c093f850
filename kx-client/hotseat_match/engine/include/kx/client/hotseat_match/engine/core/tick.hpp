// The match tick: advances one match by exactly one 20 ms tick. It admits the
// tick's commands, applies pending cheats, lets the computer player act,
// merges the queues, steps the actors, visits the projectiles, runs the turn
// controller and then commits at once. A failed tick leaves the match exactly
// as it was, pending cheats and random state included (the state and controls
// it changed in place are put back from their tick-start copies).
//
// The later phases (computer player, actor step, projectiles, turn controller,
// terrain staging) reach the tick through TickPhases; IdleTickPhases is the
// implementation of a match in which nothing acts.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/engine/core/commands.hpp"
#include "kx/client/hotseat_match/engine/core/error_context.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/request_journal.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_changes.hpp"

namespace kx::client::hotseat_match::engine {

inline constexpr std::string_view kCheatAnnouncement = "*** OK ***";
inline constexpr std::uint32_t kCheatAnnouncementStyle = 23;

// One hit of a tick, in the order the engine journalled the damage: the
// kelbo's slot, the damage it took, whether it counts (the kelbo was not in
// its dying pose when hit) and whether it is left out of the hit count (a
// further hit on a kelbo already hit in this tick).
struct TickHit {
    std::uint32_t slot = 0;
    std::int32_t value = 0;
    bool counted = false;
    bool excluded = false;
    bool operator==(const TickHit&) const = default;
};

// A turn that began at a position of the tick's hit sequence.
struct TickTurnStart {
    std::size_t position = 0;
    std::uint8_t team = 0;
    std::uint8_t kelbo = 0;
    bool operator==(const TickTurnStart&) const = default;
};

// What kind of action the turn's kelbo is taking, by the weapon it holds.
namespace action_kind {
inline constexpr std::uint8_t kUnarmed = 0;
inline constexpr std::uint8_t kProjectile = 1;
inline constexpr std::uint8_t kStrike = 2;
inline constexpr std::uint8_t kOther = 3;  // placed, melee, tools
}  // namespace action_kind

struct TickOutcome {
    bool landscape_replaced = false;
    std::uint64_t tick_before = 0;  // the tick counter before this tick
    std::uint64_t tick = 0;         // after it
    std::uint32_t dry_motion_slots = 0;
    std::uint32_t stepped_slots = 0;
    std::uint32_t actor_passes = 0;       // shared word 13
    std::uint32_t dry_motion_passes = 0;  // shared word 14
    std::uint8_t applied_cheats = 0;      // cheat bits applied in this tick
    std::array<std::int32_t, sim::kActorSlots> tool_sums_27{};
    std::array<std::int32_t, sim::kActorSlots> tool_sums_28{};
    // The active kelbo's action ended in this tick (a weapon use, or the
    // turn's kelbo finished a teleport).
    bool action_complete = false;

    // What the action-replay window reads. The hits are the damage receipts
    // of the tick; the markers the weapon records of the projectiles the
    // tick's firings launched. The positions index the hit sequence: the
    // current action's completion is where the turn's settlement first
    // acknowledged the damage taken. The engine records no events, resets
    // or owner clears of its own yet, so those stay empty here.
    std::vector<TickHit> hits;
    std::vector<std::uint32_t> markers;
    std::vector<std::uint32_t> events;
    std::optional<std::size_t> completion;
    std::optional<std::size_t> reset;
    std::vector<TickTurnStart> new_turns;
    std::optional<std::size_t> owner_clear;
    // 1 when a new turn began in this tick, with its team and kelbo.
    std::uint8_t turn_event = 0;
    std::uint8_t turn_team = 0;
    std::uint8_t turn_kelbo = 0;
    std::uint8_t kind = action_kind::kUnarmed;  // `action_kind` of the active kelbo after the tick
};

// One rope use committed in the tick: the slot and the use's eight words.
struct RopeUseReceipt {
    std::uint64_t slot = 0;
    std::array<std::uint32_t, 8> payload{};
};

// A notice of the player controls in the tick: the team index (0..5), the
// notice value and its six words.
struct ControlsNoticeEntry {
    std::uint64_t team_index = 0;
    std::uint32_t value = 0;
    std::array<std::uint32_t, 6> data{};
    bool operator==(const ControlsNoticeEntry&) const = default;
};

class PreparedFootprints;

// One launch made on a kelbo's behalf: its weapon record and arguments.
struct AttachedLaunchEntry {
    std::size_t weapon = 0;
    LaunchRequest request;
    bool operator==(const AttachedLaunchEntry&) const = default;
};

struct TickContext {
    std::uint8_t control_byte = 0;
    // Copied from the match's control state; a reset request makes the first
    // two 0 and 1 for this tick.
    std::array<std::uint32_t, 3> control_words{};
    // The player controls' clock of the tick.
    std::int64_t milliseconds = 0;
    ErrorSlot error_slot;
    // The landscape revision whose collision mask the actor step borrowed for
    // the tick; none before the actor step borrows one.
    std::optional<std::uint64_t> borrowed_collision;
    bool landscape_changed = false;     // set by a phase that changed the landscape
    bool terrain_edits_queued = false;  // set by a phase that queued stamps or changes
    // The planes the actor step staged with the pending edits; the commit
    // takes them instead of staging again.
    std::optional<TerrainPlanes> staged_terrain;
    // The actor slots queued for removal in this tick; the projectile visit
    // removes them.
    std::vector<std::size_t> removed_actors;
    // The kelbo that dies in this tick; the projectile visit turns it into
    // its grave.
    std::optional<std::size_t> dying_actor;
    // How many of the merged commands, at their head, came from computers.
    std::size_t cpu_commands = 0;
    // Raised when a weapon use of the active kelbo has ended in this tick.
    bool action_complete = false;
    // Raised by a projectile that counts as activity in this tick (a strike
    // carrier).
    bool projectile_activity = false;
    // The blasts and stamps of the tick; the tick installs their staged
    // planes at its end.
    PendingTerrainChanges terrain_changes;
    // The per-actor steps' marks and weapon uses of the tick.
    ActorStepContext actor_steps;
    // The root projectiles the tick's firings launched, in firing order.
    std::vector<AttachedLaunchEntry> root_launches;
    // The velocities the revivo gave pushable bodies in the tick's dry
    // motion; the body physics step applies them.
    std::vector<PendingBodyVelocity> pending_body_velocities;
    // The rope uses committed in the tick (at most 1024), and whether a rope
    // was fired.
    std::vector<RopeUseReceipt> rope_receipts;
    bool rope_fired = false;
    // The revivo's body footprint of the tick's actor step (none outside
    // it); the Girder admission of the commands stamps the revivo with it.
    const sim::FootprintMask* kelbo_footprint = nullptr;
    // The world objects' footprints of the tick (none when the match
    // prepared none); the Girder admission stamps the objects with them.
    const PreparedFootprints* object_footprints = nullptr;
    // The notices the player controls gave for the tick's commands, whether
    // or not the root HUD's ring had room for them.
    std::vector<ControlsNoticeEntry> notices;
    // The slots in use in the working actor table, one bit a slot (slot 0
    // lowest), given only to phases that change nothing before the actor
    // step; none otherwise.
    std::optional<std::uint64_t> known_slots_in_use;
};

// The match landscape as the tick's changes see it.
LandscapeRef landscape_of(const MatchCore& core);

struct ActorStepResult {
    std::uint64_t tick_before = 0;
    std::uint32_t dry_motion_slots = 0;
    std::uint32_t stepped_slots = 0;
    std::uint32_t actor_passes = 0;
    std::uint32_t dry_motion_passes = 0;
};

// What the phases of one tick work on: the working copies and the journal.
// Only the parts of MatchCore that never change during a match are read
// through `core` (the rest through the members below); no phase writes it.
struct TickWork {
    const MatchCore& core;
    MatchControls& controls;
    sim::ActorTable& actors;
    MatchState& state;
    RequestJournal& journal;
    TickContext& context;
};

class TickPhases {
public:
    virtual ~TickPhases() = default;
    // Statistics attribution and the computer player of the active team;
    // returns this tick's command packets (none when no computer acted).
    [[nodiscard]] virtual std::expected<std::vector<CpuPacket>, std::string> computer_player(TickWork& work) = 0;
    // Collision views and the actors' footprint contacts.
    [[nodiscard]] virtual std::expected<void, std::string> footprint_contacts(TickWork& work) = 0;
    [[nodiscard]] virtual std::expected<ActorStepResult, sim::MovementSessionError> step_actors(
        TickWork& work, std::span<const MatchCommand> merged) = 0;
    [[nodiscard]] virtual std::expected<void, std::string> visit_projectiles(TickWork& work) = 0;
    [[nodiscard]] virtual std::expected<void, std::string> run_turn_controller(TickWork& work) = 0;
    // Called only when the tick queued terrain edits or a phase changed the
    // landscape and the actor step has not staged the planes already: the
    // staged planes that replace the match's, or none.
    [[nodiscard]] virtual std::expected<std::optional<TerrainPlanes>, std::string> stage_terrain_edits(
        TickWork& work) = 0;
    // Whether the phases may change the match state or the player controls.
    // The tick keeps tick-start copies of both only when they may change.
    virtual bool may_change_match_state() const { return true; }
};

// The frame of the actor step that holds even when nothing acts: the tick
// counter (refused at its maximum) and the two pass counters. The message
// queues and receipts of every occupied slot are already clear: the tick's
// working copy is made with them cleared. `in_use`, when given, is the mask
// of the slots in use (one bit a slot, slot 0 lowest), which saves reading
// all 48.
[[nodiscard]] std::expected<ActorStepResult, sim::MovementSessionError> step_idle_actors(
    sim::ActorTable& actors, std::optional<std::uint64_t> in_use = std::nullopt);

class IdleTickPhases : public TickPhases {
public:
    [[nodiscard]] std::expected<std::vector<CpuPacket>, std::string> computer_player(TickWork&) override { return {}; }
    [[nodiscard]] std::expected<void, std::string> footprint_contacts(TickWork&) override { return {}; }
    [[nodiscard]] std::expected<ActorStepResult, sim::MovementSessionError> step_actors(
        TickWork& work, std::span<const MatchCommand>) override {
        return step_idle_actors(work.actors, work.context.known_slots_in_use);
    }
    [[nodiscard]] std::expected<void, std::string> visit_projectiles(TickWork&) override { return {}; }
    [[nodiscard]] std::expected<void, std::string> run_turn_controller(TickWork&) override { return {}; }
    [[nodiscard]] std::expected<std::optional<TerrainPlanes>, std::string> stage_terrain_edits(TickWork&) override {
        return std::nullopt;
    }
    // False for these phases themselves, which change neither; true for any
    // phases derived from them.
    bool may_change_match_state() const override;
};

[[nodiscard]] std::expected<TickOutcome, std::string> tick_match(MatchCore& core,
                                                                 std::span<const MatchCommand> commands,
                                                                 std::uint8_t control_byte, TickPhases& phases);
[[nodiscard]] std::expected<TickOutcome, std::string> tick_match(MatchCore& core,
                                                                 std::span<const MatchCommand> commands,
                                                                 std::uint8_t control_byte);

// The one block copy of the whole actor table, slots and shared words.
void copy_actor_table(const sim::ActorTable& from, sim::ActorTable& to);

// The same result as `copy_actor_table` between two tables whose slots that
// are empty in both hold the same record: the shared words and every slot
// in use in either table are copied, the rest left alone. Every way a slot
// is emptied leaves the one empty record (an empty `PreparedControl` marked
// empty), so a match's tables and their working copies meet this; debug
// builds check it.
void copy_actor_slots_in_use(const sim::ActorTable& from, sim::ActorTable& to);
// The same, for a table another thread read last (a digest's copy): the
// empty marks of both tables are read first, in one pass, so that the
// reads of the far table's marks overlap instead of each waiting between
// two record copies.
void copy_actor_slots_into_far_table(const sim::ActorTable& from, sim::ActorTable& to);

// `copy_actor_slots_in_use`, with every slot in use arriving as an actor
// step starts it: no message in its queue, none counted, neither receipt
// taken. The clear is folded into the copy, so it costs next to nothing
// beyond it. Returns the slots in use in the copy, one bit a slot, slot 0
// lowest.
std::uint64_t copy_actor_slots_clearing_queues(const sim::ActorTable& from, sim::ActorTable& to);

}  // namespace kx::client::hotseat_match::engine
