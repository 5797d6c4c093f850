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
#include <vector>

#include "kx/client/hotseat_match/engine/tick.hpp"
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

// What the actor step needs of the other parts of the engine (world physics,
// command dispatch, tools, crates, drowning and death). The defaults are
// those of a match in which none of them act.
class ActorStepHost {
public:
    virtual ~ActorStepHost() = default;
    virtual std::expected<void, std::string> stage_terrain_edits(TickWork&) { return {}; }
    virtual std::expected<void, sim::MovementSessionError> world_physics(TickWork&, sim::ActorTable&) { return {}; }
    // Returns whether the command restarted its slot's messages. The default
    // applies movement inputs (kind 0) to their kelbo and ignores the rest.
    virtual std::expected<bool, sim::MovementSessionError> dispatch_command(TickWork&, sim::ActorTable& table,
                                                                            const MatchCommand& command);
    virtual std::expected<void, sim::MovementSessionError> actor_prefix(TickWork&, sim::ActorTable& table,
                                                                        std::size_t slot,
                                                                        const sim::MovementTerrain& terrain);
    virtual std::expected<void, std::string> automatic_crate_pickup(TickWork&, sim::ActorTable&, std::size_t) {
        return {};
    }
    virtual std::expected<DrowningOutcome, std::string> check_actor_drowning(TickWork&, sim::ActorTable& table,
                                                                             std::size_t slot);
    // Whether the kelbo goes on normally (false while it is dying).
    virtual std::expected<bool, sim::MovementSessionError> ordinary_death(TickWork&, sim::ActorTable&, std::size_t) {
        return true;
    }
    // Whether the synchronous visits finished the slot for this tick.
    virtual std::expected<bool, sim::MovementSessionError> visit_synchronous_actors(TickWork&, sim::ActorTable&,
                                                                                   std::size_t) {
        return false;
    }
    virtual std::optional<std::uint32_t> find_actor_entry(TickWork& work, std::size_t slot);
    virtual std::expected<void, std::string> removed_damage_text(TickWork&, std::uint32_t /*rank*/,
                                                                 std::uint32_t /*damage*/,
                                                                 std::array<std::uint32_t, 2> /*identity*/) {
        return {};
    }
};

// What the actor step observed, beside its result.
struct ActorStepReport {
    std::array<std::int32_t, sim::kActorSlots> seconds{};
    std::array<std::uint32_t, sim::kActorSlots> word_1115{};
    std::array<std::uint32_t, sim::kActorSlots> idle_ticks{};
    std::vector<std::size_t> removed_actors;
    bool actors_removed = false;
};

// Scratch tables reused from tick to tick.
struct ActorStepScratch {
    std::unique_ptr<sim::ActorTable> working = std::make_unique<sim::ActorTable>();
    std::unique_ptr<sim::ActorTable> world = std::make_unique<sim::ActorTable>();
    std::vector<sim::ObstacleBody> obstacles;
    std::vector<sim::RegistryBody> bodies;
};

std::expected<ActorStepResult, sim::MovementSessionError> step_actors(TickWork& work,
                                                                     std::span<const MatchCommand> merged,
                                                                     const ActorCollision& collision,
                                                                     ActorStepHost& host, ActorStepScratch& scratch,
                                                                     ActorStepReport& report);

// Tick phases whose actor step moves the revivo over the match's terrain
// planes (any non-zero palette slot is solid).
class MovementTickPhases : public IdleTickPhases {
public:
    explicit MovementTickPhases(sim::KelboFootprints footprints, ActorStepHost* host = nullptr);
    std::expected<ActorStepResult, sim::MovementSessionError> step_actors(
        TickWork& work, std::span<const MatchCommand> merged) override;
    const ActorStepReport& report() const { return report_; }

private:
    void refresh_landscape(const MatchCore& core);

    sim::KelboFootprints footprints_;
    ActorStepHost default_host_;
    ActorStepHost* host_;
    ActorStepScratch scratch_;
    ActorStepReport report_;
    std::vector<std::uint8_t> mask_bytes_;
    sim::MaskLayout mask_layout_;
    std::optional<std::uint64_t> mask_revision_;
};

}  // namespace kx::client::hotseat_match::engine
