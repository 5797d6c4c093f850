// The actor step of the match tick: every kelbo falls and slides (dry
// motion), the world physics step runs and the tick's commands are
// dispatched, and then the 48 slots are visited in order for their prefix,
// crate pickup, drowning and death, synchronous visits and their own
// movement step. After every phase the posted messages go to the journal.
// The step works on its own copy of the actor table and writes it back only
// when the whole step succeeded.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/sim/dry_motion.hpp"
#include "kx/sim/mono_mask.hpp"

namespace kx::client::hotseat_match::engine {

// The collision views of a tick: the landscape mask and the revivo footprints.
struct ActorCollision {
    sim::MonoMask landscape;
    sim::KelboFootprints footprints;
};

inline constexpr std::uint8_t kMovementInputCommand = 0;

enum class DrowningOutcome : std::uint8_t { Dry, Drowning, BelowWaterline };

// Terrain edits the match holds for the tick: stamps and changes.
struct PendingTerrain {
    bool stamps = false;
    bool changes = false;
};

// What the rope host knows of one slot for its flight step: the rope flag
// (the kelbo hangs on its rope) and whether the kelbo holds a weapon record
// (its current selection names one).
struct RopeSlot {
    std::uint32_t flag = 0;
    bool weapon_record_present = false;
};

// One smoothing tick: value and weight move a fifth of the way towards the
// control value and towards full weight (products signed 64-bit, arithmetic
// shifts, sums modulo 2^32).
RopeSmoothing smooth_rope_control(RopeSmoothing smoothing, std::int32_t control);

// Whether a kelbo's earlier record, taken from the presentation, counts for
// the camera regions: not in the fixed poses, and in the rope and flight
// modes only while it moves.
bool counts_for_camera_regions(const sim::PreparedControl& earlier);

// What the actor step needs of the other parts of the engine (world physics,
// command dispatch, tools, crates, drowning and death, the rope, the player
// controls and the presentation). The defaults are those of a match in which
// none of them act.
class ActorStepHost {
public:
    virtual ~ActorStepHost() = default;
    virtual PendingTerrain pending_terrain(TickWork&) { return {}; }
    // The planes with the pending stamps and changes applied.
    [[nodiscard]] virtual std::expected<TerrainPlanes, std::string> stage_terrain_edits(TickWork& work) {
        return work.core.terrain;
    }
    // The planes with the pending changes applied, for one actor.
    [[nodiscard]] virtual std::expected<TerrainPlanes, std::string> apply_terrain_change(TickWork& work) {
        return work.core.terrain;
    }
    // The staged terrain after a rope flight changed it.
    [[nodiscard]] virtual std::expected<TerrainPlanes, std::string> staged_terrain_mask(TickWork& work) {
        return work.core.terrain;
    }
    [[nodiscard]] virtual std::expected<void, sim::MovementSessionError> world_physics(TickWork&, sim::ActorTable&) {
        return {};
    }
    // The registered world bodies (crates, drums, mines) that the revivo meet
    // in the dry-motion pass beside each other, each with its projectile slot
    // as its index; none until world objects take part. The velocities the
    // revivo give them go to the tick's pending body velocities, which the
    // body physics step applies; more than 96 fail the step with "world
    // contact effects".
    virtual std::span<const sim::ObstacleBody> world_bodies(TickWork&) { return {}; }
    // Dispatches the tick's commands (the first `cpu_commands` from computer
    // players) on the step's working table, raising `restarted[s]` for a slot
    // whose messages a command restarted. The default applies movement inputs
    // (kind 0) to their kelbo and ignores the rest.
    [[nodiscard]] virtual std::expected<void, sim::MovementSessionError> dispatch_command(
        TickWork&, sim::ActorTable& table, std::span<const MatchCommand> commands, std::size_t cpu_commands,
        std::array<bool, sim::kActorSlots>& restarted);
    // Turns the journalled fall-sprite requests into sprite records.
    // The default appends them to the tick's sprite list.
    [[nodiscard]] virtual std::expected<std::size_t, sim::MovementSessionError> journal_fall_sprites(
        TickWork& work, RequestJournal& journal, bool final);
    // The observation flag word of a team (0..5); observations are taken
    // while it is 0.
    virtual std::uint32_t observation_flag(TickWork&, std::size_t /*team*/) { return 0; }
    // The footprint contacts of one actor against the world's bodies.
    [[nodiscard]] virtual std::expected<void, std::string> actor_footprint_contacts(TickWork&, sim::ActorTable&,
                                                                                    std::size_t) {
        return {};
    }
    [[nodiscard]] virtual std::expected<void, sim::MovementSessionError> actor_prefix(
        TickWork&, sim::ActorTable& table, std::size_t slot, const sim::MovementTerrain& terrain);
    // None while the rope host keeps no smoothing for the slot.
    virtual RopeSmoothing* rope_smoothing(TickWork&, std::size_t /*slot*/) { return nullptr; }
    // The slot's control value of the player controls: the value the rope
    // host smooths and the aim pose of mode 103 shows.
    virtual std::int32_t control_value(TickWork&, std::size_t /*slot*/) { return 0; }
    // The default counts the tick on the slot's idle indicator.
    virtual void count_idle_tick(TickWork& work, std::size_t slot);
    // The weapon record whose pose an idle kelbo shows, if any.
    virtual std::optional<std::size_t> idle_weapon_decision(TickWork&, std::size_t /*slot*/, std::uint32_t /*mode*/,
                                                            bool /*standing_still*/) {
        return std::nullopt;
    }
    virtual bool weapon_has_rope(TickWork&, std::size_t /*record*/) { return false; }
    [[nodiscard]] virtual std::expected<void, sim::MovementSessionError> rope_idle_weapon_draw(TickWork&,
                                                                                               sim::ActorTable&,
                                                                                               std::size_t /*slot*/,
                                                                                               std::size_t /*record*/) {
        return {};
    }
    [[nodiscard]] virtual std::expected<void, sim::MovementSessionError> controls_idle_weapon_draw(
        TickWork&, sim::ActorTable&, std::size_t /*slot*/, std::size_t /*record*/) {
        return {};
    }
    // Whether the pose of this provider may take the control value as its
    // phase (mode 103).
    virtual bool aim_provider_allowed(TickWork&, std::uint32_t /*provider*/, std::int32_t /*value*/) { return false; }
    // What the rope holds of the slot in the step's table.
    virtual RopeSlot rope_slot(TickWork&, const sim::ActorTable&, std::size_t /*slot*/) { return {}; }
    // The coefficients (C0, C8) the dry-motion swing of an attached kelbo
    // runs with; none while no rope host keeps the slot's constraint.
    virtual std::optional<std::pair<std::int32_t, std::int32_t>> rope_swing_coefficients(TickWork&,
                                                                                         std::size_t /*slot*/) {
        return std::nullopt;
    }
    // Returns whether the flight changed the landscape.
    [[nodiscard]] virtual std::expected<bool, sim::MovementSessionError> rope_flight(TickWork&, sim::ActorTable&,
                                                                                     std::size_t /*slot*/,
                                                                                     const sim::MovementTerrain&) {
        return false;
    }
    [[nodiscard]] virtual std::expected<void, std::string> automatic_crate_pickup(TickWork&, sim::ActorTable&,
                                                                                  std::size_t) {
        return {};
    }
    [[nodiscard]] virtual std::expected<DrowningOutcome, std::string> check_actor_drowning(TickWork&,
                                                                                           sim::ActorTable& table,
                                                                                           std::size_t slot);
    // The ordinary step: whether the slot goes on to the synchronous visits
    // (false while the kelbo is dying, or once the step moved it itself).
    [[nodiscard]] virtual std::expected<bool, sim::MovementSessionError> ordinary_death(TickWork&, sim::ActorTable&,
                                                                                        std::size_t,
                                                                                        const sim::MovementTerrain&) {
        return true;
    }
    // Whether the synchronous visits finished the slot for this tick; they
    // see the slot's movement view.
    [[nodiscard]] virtual std::expected<bool, sim::MovementSessionError> visit_synchronous_actors(
        TickWork&, sim::ActorTable&, std::size_t, const sim::MovementTerrain&) {
        return false;
    }
    // The slot whose death owns the tick's shared death effects, if any (set
    // by the ordinary death step).
    virtual std::optional<std::size_t> death_effects_owner(TickWork&) { return std::nullopt; }
    // The fire children of a dying kelbo's entry in its team record, over the
    // staged terrain when edits were pending.
    [[nodiscard]] virtual std::expected<void, std::string> visit_fire_children(TickWork&, sim::ActorTable&,
                                                                               std::size_t /*slot*/,
                                                                               const TerrainPlanes* /*staged*/) {
        return {};
    }
    [[nodiscard]] virtual std::expected<void, sim::MovementSessionError> consume_pending_ammunition(TickWork&,
                                                                                                    std::size_t) {
        return {};
    }
    // A drowning kelbo's use records of the player controls go back to idle;
    // `mode` is its mode as it drowns. The default clears only the slot's
    // control byte, unless the kelbo is in mode 110 or 113.
    virtual void reset_control_records(TickWork& work, std::size_t slot, std::uint32_t mode);
    // The registry entry the tick's working registry holds for the slot's
    // kelbo, or none when the kelbo is not registered.
    virtual std::optional<RegistryEntity> find_actor_entry(TickWork& work, std::size_t slot);
    [[nodiscard]] virtual std::expected<void, std::string> removed_damage_text(
        TickWork&, std::uint32_t /*rank*/, std::uint32_t /*damage*/, std::array<std::uint32_t, 2> /*identity*/) {
        return {};
    }
    // Takes the slot's earlier record out of the presentation's actor table.
    virtual std::optional<sim::PreparedControl> take_presented_actor(TickWork&, std::size_t /*slot*/) {
        return std::nullopt;
    }
    // The default adds the kelbo to the tick's camera regions, the teams'
    // observation flags deciding the held kelbo's region.
    virtual void update_camera_regions(TickWork& work, std::size_t slot, const sim::PreparedControl& current,
                                       const sim::PreparedControl& earlier);
};

// What the actor step observed, beside its result.
struct ActorStepReport {
    std::array<std::int32_t, sim::kActorSlots> seconds{};
    std::array<std::uint32_t, sim::kActorSlots> word_1115{};
    std::array<std::uint32_t, sim::kActorSlots> idle_ticks{};
    std::vector<std::size_t> removed_actors;
    bool actors_removed = false;
};

// The scratch table and lists reused from tick to tick.
struct ActorStepScratch {
    std::unique_ptr<sim::ActorTable> working = std::make_unique<sim::ActorTable>();
    std::vector<sim::ObstacleBody> obstacles;
    std::vector<sim::RegistryBody> bodies;
};

[[nodiscard]] std::expected<ActorStepResult, sim::MovementSessionError> step_actors(
    TickWork& work, std::span<const MatchCommand> merged, const ActorCollision& collision, ActorStepHost& host,
    ActorStepScratch& scratch, ActorStepReport& report);

// The removed-actors stage of the projectile visit: every slot the actor
// step queued for removal loses its physical identity (recorded for the
// draw tasks as well) and is emptied. A queued slot beyond 47 or an empty
// slot fails with "movement session: invalid match actor slot".
[[nodiscard]] std::expected<void, std::string> remove_queued_actors(TickWork& work);

// Tick phases whose actor step moves the revivo over the match's one-bit
// terrain mask. Their projectile visit has no projectiles yet; it removes the
// actors the step queued.
class MovementTickPhases : public IdleTickPhases {
public:
    explicit MovementTickPhases(sim::KelboFootprints footprints, ActorStepHost* host = nullptr);
    [[nodiscard]] std::expected<ActorStepResult, sim::MovementSessionError> step_actors(
        TickWork& work, std::span<const MatchCommand> merged) override;
    [[nodiscard]] std::expected<void, std::string> visit_projectiles(TickWork& work) override {
        return remove_queued_actors(work);
    }
    const ActorStepReport& report() const { return report_; }

private:
    sim::KelboFootprints footprints_;
    ActorStepHost default_host_;
    ActorStepHost* host_;
    ActorStepScratch scratch_;
    ActorStepReport report_;
};

}  // namespace kx::client::hotseat_match::engine
