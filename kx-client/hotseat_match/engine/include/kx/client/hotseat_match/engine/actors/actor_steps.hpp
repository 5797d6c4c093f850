// The per-actor steps that the actor step applies to one slot: the movement
// prefix with the idle fidgets and the drowning bubbles, the ordinary step
// with the death sequence, and the control step that turns a kelbo's
// controls into a weapon use. Each works on a copy of the slot and of the
// random block and writes both back only when it succeeds.
//
// The kelbo that holds the continuation lock (movement word 1, the active
// kelbo during its turn) steps in the mobility form: its prefix only
// advances its pose clock and notes a fast fall, and its walk runs in the
// mobility prefix with the fall committed, so walking off an edge or falling
// fast enters the fall.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "kx/sim/movement_errors.hpp"
#include "kx/sim/movement_terrain.hpp"
#include "kx/sim/prepared_control.hpp"
#include "kx/sim/provider_phase.hpp"

namespace kx::client::hotseat_match::engine {

struct TickWork;

// The match's per-slot state of these steps.
struct ActorStepRecords {
    struct SlotMark {
        bool present = false;
        std::uint8_t slot = 0;
        bool operator==(const SlotMark&) const = default;
        bool is(std::size_t s) const { return present && slot == s; }
    };
    std::array<std::int32_t, 48> fidget_countdown{};    // ticks
    std::array<std::int32_t, 48> bubble_accumulator{};  // 16.16
    // A weapon or tool is attached to the kelbo: the synchronous visits take it.
    std::array<bool, 48> attached_tool{};
    // The death sequence: the death the turn controller's settlement chose,
    // the kelbo whose death animation runs, and the kelbo whose death effects
    // go off this tick.
    SlotMark pending_death;
    SlotMark animation_owner;
    SlotMark effects_owner;
    std::uint8_t death_stage = 0;  // 0..5
    // An emptied slot has no death left to show.
    void forget_death(std::size_t slot) {
        for (SlotMark* mark : {&pending_death, &animation_owner, &effects_owner})
            if (mark->is(slot)) *mark = {};
    }
    bool operator==(const ActorStepRecords&) const = default;
};

// The presentation's copy of the actor table: a slot's record as its last
// successful movement step left it, kept until the actor step takes it out
// for the camera regions. Entries are kept in slot order, one per slot at
// most; a slot without an entry reads empty.
struct PresentedActors {
    struct Entry {
        std::uint8_t slot = 0;
        sim::PreparedControl record;
    };
    std::vector<Entry> entries;
    // Replaces the slot's entry with `record`.
    void present(std::size_t slot, const sim::PreparedControl& record);
    // Takes the slot's entry out, leaving the slot empty.
    std::optional<sim::PreparedControl> take(std::size_t slot);
};

class MatchPoses;

// The prepared poses these steps enter (none: no pose is prepared).
struct ActorPoses {
    const MatchPoses* poses = nullptr;
    bool fidgets_prepared = false;  // every idle fidget pose is prepared
    std::optional<sim::PoseRecord> find(std::uint32_t id) const;
};

inline constexpr std::uint32_t kDeathPose = 14;
inline constexpr std::uint32_t kRestingPose = 40;
inline constexpr std::uint32_t kWeakRestingPose = 43;
inline constexpr std::uint32_t kSurrenderedPose = 271;
inline constexpr std::int32_t kBubbleStep = 0x4000;

// The shot a firing use released: where it leaves the kelbo, its velocity
// and the point it homes on (16.16).
struct ReleasedShot {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::int32_t target_x = 0;
    std::int32_t target_y = 0;
    std::array<std::uint32_t, 2> extra{};  // the bounce word and the fuse (ms)
    bool operator==(const ReleasedShot&) const = default;
};

// What a kelbo's controls asked of its weapon this tick.
struct WeaponUse {
    std::size_t record = 0;  // weapon record index
    std::array<std::uint32_t, 2> values{};
    bool firing = false;
    std::uint32_t weapon = 0;     // weapon number 0..48
    std::int32_t retreat_ms = 0;  // the weapon's retreat time
    bool busy = false;            // the controls keep the kelbo busy
    // The released shot of a firing use; the actor step fires its root
    // projectile (none: the use launches nothing from the ground).
    std::optional<ReleasedShot> shot;
};

// What the steps ask of the player controls and the presentation.
class ActorStepServices {
public:
    virtual ~ActorStepServices() = default;
    // The kelbo's controls: nothing, a failure text, or a weapon use.
    [[nodiscard]] virtual std::expected<std::optional<WeaponUse>, std::string> control(TickWork&,
                                                                                       std::size_t /*slot*/) {
        return std::nullopt;
    }
    // The actor input step of the tools before the ordinary step.
    [[nodiscard]] virtual std::expected<void, sim::MovementSessionError> actor_input(TickWork&, sim::ActorTable&,
                                                                                     std::size_t) {
        return {};
    }
    // Whether the slot's selected weapon record is a plain weapon.
    virtual bool plain_weapon_selected(TickWork&, std::size_t /*slot*/) { return true; }
    // A copy of the record after a successful movement step.
    virtual void present(TickWork&, std::size_t /*slot*/, const sim::PreparedControl&) {}
};

// The per-tick state of the steps: the mobility marks and fast falls of the
// slots, and the weapon uses of the tick.
struct ActorStepContext {
    // The slots whose prefix ran in the mobility form this tick; their
    // synchronous visits complete the walk.
    std::array<bool, 48> mobility{};
    std::array<bool, 48> fast_fall{};
    std::vector<WeaponUse> weapon_uses;
    bool weapon_used = false;
    // Raised when the turn's kelbo finished a teleport in this tick.
    bool teleport_finished = false;
    static bool mobility_tick(const sim::PreparedControl& c);
};

// `step_actor_prefix`: fails with "idle surrender team identity", "drowning
// scene emission", "idle fidget resource", "idle fidget rank" or the
// movement rules' error with the slot.
[[nodiscard]] std::expected<void, sim::MovementSessionError> step_actor_prefix(TickWork& work, sim::ActorTable& table,
                                                                               std::size_t slot,
                                                                               const sim::MovementTerrain& terrain,
                                                                               const ActorPoses& poses,
                                                                               ActorStepContext& context);

// `step_actor_ordinary`: whether the slot goes on to the synchronous visits.
[[nodiscard]] std::expected<bool, sim::MovementSessionError> step_actor_ordinary(
    TickWork& work, sim::ActorTable& table, std::size_t slot, const sim::MovementTerrain& terrain,
    const ActorPoses& poses, ActorStepContext& context, ActorStepServices& services);

// `actor_control_step` on a record the caller has copied.
[[nodiscard]] std::expected<void, sim::MovementSessionError> actor_control_step(
    TickWork& work, std::size_t slot, sim::PreparedControl& record, const sim::MovementTerrain& terrain,
    std::uint32_t& random, ActorStepContext& context, ActorStepServices& services);

// The bookkeeping of a weapon use of `slot` (whose record is `record`): its
// requests, the turn's attack and retreat words and the tick's use list.
[[nodiscard]] std::expected<void, sim::MovementSessionError> record_weapon_use(TickWork& work, std::size_t slot,
                                                                               const sim::PreparedControl& record,
                                                                               const WeaponUse& use,
                                                                               ActorStepContext& context);

// `complete_prefix_in_place`: the mobility prefix with the fall committed;
// held walking and aiming inputs are cleared when it proceeds.
[[nodiscard]] std::expected<void, sim::MovementSessionError> complete_prefix_in_place(
    std::size_t slot, sim::PreparedControl& record, const sim::MovementTerrain& terrain, bool fast_fall);

}  // namespace kx::client::hotseat_match::engine
