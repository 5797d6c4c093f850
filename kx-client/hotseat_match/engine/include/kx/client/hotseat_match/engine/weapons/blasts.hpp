// A blast applied to what it hits: the revivo take damage and are pushed
// (knocked into mode 125 or flying in 126, facing the way they fly), a hit
// rope lets go, the active kelbo's turn is interrupted, and the damage notice
// records how hard the blast hit; graves take damage and are pushed
// vertically only. The crater is queued apart (PendingTerrainChanges).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <utility>

#include "kx/client/hotseat_match/engine/core/terrain_changes.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"

namespace kx::client::hotseat_match::engine {

// The reach of a blast in 16.16: (2 × power + 4) pixels.
std::int64_t blast_reach(std::int32_t power);

// The damage of a blast of `power` at Manhattan distance |dx| + |dy| (16.16)
// from its centre, less the 10-pixel allowance.
std::int32_t blast_damage(std::int64_t dx, std::int64_t dy, std::int32_t power);

// The notice bits of a receiver that lost `damage` of a blast of `power`:
// 100 % or more, 80-99 %, 65-79 % and 50-64 %.
[[nodiscard]] StepResult note_blast_percent(BlastNotice& notice, std::int32_t damage, std::int32_t power);

// What a blast calls of the parts that own the rope, the particles and the
// per-slot control records; the defaults are the engine's own: the rope and
// its attached flag let go, the contact particle burst of the slot (owner
// word the slot, no flags) and the controls' reset of a hit kelbo.
class BlastHooks {
public:
    virtual ~BlastHooks() = default;
    // The rope of a hit kelbo lets go.
    [[nodiscard]] virtual StepResult release_hit_constraint(TickWork&, sim::ActorTable& table, std::size_t slot);
    // The particles of a hit at (x, y), flying away from the source point,
    // with `power` the damage the kelbo takes (16.16 points).
    [[nodiscard]] virtual StepResult emit_contact_particles(TickWork& work, std::size_t slot, std::int32_t x,
                                                            std::int32_t y, std::int32_t source_x,
                                                            std::int32_t source_y, std::int32_t power);
    // The held-object mark, the four per-slot control records and the busy
    // byte of a hit kelbo go back to idle; `state` is its movement state as
    // the hit found it.
    [[nodiscard]] virtual StepResult reset_hit_controls(TickWork& work, const sim::ActorTable& table, std::size_t slot,
                                                        std::uint32_t state);
};

// What a kelbo that took a hit goes through after its damage: its controls
// reset, the push added to its velocity, its rope let go, an active Ruze
// Vovir ended over `terrain` (none: the tick's current mask), then knocked
// (125) or flying (126) facing the way it flies, and the active kelbo's turn
// interrupted.
[[nodiscard]] StepResult knock_hit_actor(TurnFlow& flow, BlastHooks& hooks, sim::ActorTable& table, std::size_t slot,
                                         std::int32_t push_x, std::int32_t push_y, const sim::MonoMask* terrain);

// Applies `blast` to the 48 actor slots and the graves of the tick's working
// copy; `planes` are the terrain planes the blast is staged against.
[[nodiscard]] StepResult apply_blast(TurnFlow& flow, BlastHooks& hooks, sim::ActorTable& table, const MatchBlast& blast,
                                     const TerrainPlanes& planes);

// An explosion's blast: the crater is queued on the tick's pending terrain
// changes, then the blast hits the revivo and graves against the staged view.
[[nodiscard]] StepResult explode_blast(TurnFlow& flow, BlastHooks& hooks, sim::ActorTable& table,
                                       const MatchBlast& blast);

}  // namespace kx::client::hotseat_match::engine
