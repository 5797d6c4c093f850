// The synchronous visits of one actor slot: whatever the kelbo in it is busy
// with moves on by one tick. The stages run in a fixed order: the rope, the
// installed mobility tools with the plain weapon step, the two utilities
// (Skip Go and Surrender), the Nuclear Bomb, and then the one weapon family
// the slot's capability selects (firearm, placed explosive, strike, animal,
// terrain tool, melee). A weapon visit that moved the kelbo is followed by
// the re-check: the pending terrain changes are applied and the kelbo's
// movement control is stepped again over them.
//
// The visits of the weapon and tool families are reached through
// `SynchronousPrincipals`; the melee, firearm and animal visits are the
// engine's own, the other defaults stand for families not built yet and leave the kelbo
// alone.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"
#include "kx/sim/movement_errors.hpp"
#include "kx/sim/movement_terrain.hpp"

namespace kx::client::hotseat_match::engine {

class MatchPoses;
class ActorStepServices;
class BlastHooks;
class FirearmBurstHost;
class TerrainToolRule;
struct SynchronousVisit;
struct ProjectileServices;
struct PreparedWeaponRecord;
struct WeaponUse;
}  // namespace kx::client::hotseat_match::engine
namespace kx::client::hotseat_match::controls {
struct ShotRelease;
}  // namespace kx::client::hotseat_match::controls
namespace kx::client::hotseat_match::engine {

inline constexpr std::uint32_t kNuclearWeapon = 47;

// What a weapon visit reports: the use is over (the tick's action-complete
// flag is raised) and the kelbo was moved (the re-check follows).
struct PrincipalOutcome {
    bool finished = false;
    bool moved = false;
    bool operator==(const PrincipalOutcome&) const = default;
};
using PrincipalResult = std::expected<PrincipalOutcome, std::string>;

// The per-tick visits the weapon and tool families own, and the rope's
// steering words. Every operation works on `table`, the step's working
// actor table. The melee and firearm visits and the rope's words are the
// engine's; the other defaults do nothing: no mobility tool handles the
// slot, and no other weapon visit finishes or moves its kelbo.
class SynchronousPrincipals {
public:
    SynchronousPrincipals();
    virtual ~SynchronousPrincipals();
    // What the melee and firearm hits share with the blasts, and the fire
    // children's terrain burst of a firearm impact; none: the defaults.
    void set_contact_hooks(BlastHooks* blasts, FirearmBurstHost* bursts);

    // The rope of a hanging kelbo: the swing impulse (16.16, scaled by the
    // kelbo's mass), the steering word, the length and its limit (16.16 and
    // whole pixels), the length change over the slot's movement view, and the
    // hold mark. The defaults are the rope's own.
    [[nodiscard]] virtual std::expected<void, std::string> rope_impulse(TickWork&, sim::ActorTable& table,
                                                                        std::size_t slot, std::int32_t x,
                                                                        std::int32_t y);
    virtual void set_rope_steering(TickWork& work, std::size_t slot, std::uint32_t word);
    virtual std::int32_t rope_length(TickWork& work, std::size_t slot);
    virtual std::int32_t rope_length_limit(TickWork& work, std::size_t slot);
    [[nodiscard]] virtual std::expected<void, std::string> set_rope_length(TickWork& work, std::size_t slot,
                                                                           std::int32_t length,
                                                                           const sim::MovementTerrain& view);
    [[nodiscard]] virtual std::expected<void, std::string> mark_rope_hold(TickWork&, sim::ActorTable& table,
                                                                          std::size_t slot);
    // Whether the rope of an aiming kelbo is still flying.
    virtual bool rope_flying(TickWork& work, std::size_t slot);
    // The Bungee's spring word of the slot's mobility record, and that
    // record's phase.
    virtual std::int32_t bungee_spring(TickWork& work, std::size_t slot);
    virtual void set_bungee_spring(TickWork& work, std::size_t slot, std::int32_t value);
    virtual std::uint32_t mobility_phase(TickWork& work, std::size_t slot);

    // An installed mobility tool of `kind` (30 Bungee, 31 Parachute, 32
    // Teleport, ...) whose data is the weapon record `record`; true when it
    // handled the slot for this tick. The default is the tools' own visit
    // (`visit_mobility_actor` of mobility_tools.hpp), followed by the
    // kelbo's movement control when a tool handled the slot.
    [[nodiscard]] virtual std::expected<bool, std::string> visit_mobility_actor(TurnFlow& flow,
                                                                                const SynchronousVisit& visit,
                                                                                std::size_t slot, std::uint32_t kind,
                                                                                std::size_t record);

    // One tick of a firearm's action at `aim`, over the tick's terrain.
    [[nodiscard]] virtual PrincipalResult fire_firearm_shot(TurnFlow& flow, const SynchronousVisit& visit,
                                                            std::size_t slot, std::size_t record, std::uint32_t aim,
                                                            const TerrainPlanes& terrain);
    // One step of a placing kelbo (`visit_placed_actor`), launching its drop
    // through the visit's projectile services.
    [[nodiscard]] virtual PrincipalResult visit_placed_actor(TurnFlow& flow, const SynchronousVisit& visit,
                                                             std::size_t slot, std::size_t record);
    // The strike's launch once its kelbo's pose countdown has run out; the
    // default launches its carrier (`launch_strike`), which needs the tick's
    // projectile services.
    [[nodiscard]] virtual std::expected<void, std::string> launch_strike(TurnFlow& flow,
                                                                         const ProjectileServices* services,
                                                                         std::size_t slot, const StrikePacket& packet);
    // The per-tick animal-use step, and the repeat of a multiple release;
    // the defaults are the animals' own.
    [[nodiscard]] virtual PrincipalResult animal_use_step(TurnFlow& flow, const SynchronousVisit& visit,
                                                          std::size_t slot, std::size_t record);
    [[nodiscard]] virtual PrincipalResult visit_animal_actor(TurnFlow& flow, const SynchronousVisit& visit,
                                                             std::size_t slot, std::size_t record);
    // The terrain tool's use (the engine's `visit_terrain_tool_actor` over
    // the melee context, with the drill and torch rule set below).
    [[nodiscard]] virtual PrincipalResult visit_terrain_tool_actor(TurnFlow& flow, const SynchronousVisit& visit,
                                                                   std::size_t slot, std::size_t record);
    // The drill and torch step; none: the working time runs out alone.
    void set_terrain_tool_rule(TerrainToolRule* rule);
    [[nodiscard]] virtual PrincipalResult visit_melee_actor(TurnFlow& flow, const SynchronousVisit& visit,
                                                            std::size_t slot, std::size_t record);
    // The Nuclear Bomb going off, with the use's counters (animal words 3
    // and 4); the default is the bomb's use (`visit_nuclear_actor`).
    [[nodiscard]] virtual std::expected<void, std::string> visit_nuclear_actor(TurnFlow& flow, const MatchPoses& poses,
                                                                               std::size_t slot, std::int32_t used,
                                                                               std::int32_t allowed);

private:
    std::unique_ptr<BlastHooks> default_blasts_;
    std::unique_ptr<FirearmBurstHost> default_bursts_;
    BlastHooks* blasts_;
    FirearmBurstHost* bursts_;
    std::unique_ptr<TerrainToolRule> default_rule_;
    TerrainToolRule* rule_;
};

// What the actor step hands the visits of one slot.
struct SynchronousVisit {
    const MatchPoses& poses;
    SynchronousPrincipals& principals;
    ActorStepServices& services;
    const sim::MovementTerrain& terrain;              // the slot's movement view
    bool prefix = false;                              // fast falls allowed in the mobility prefix
    bool herd = false;                                // the animal repeat does not run
    bool follow_up = false;                           // the installed-tool stage runs (a mobility tick of the slot)
    const ProjectileServices* projectiles = nullptr;  // what a strike's launch visits its carrier with
};

// The visits of `slot` on `flow.work.actors` (the step's working table).
// Returns whether the slot is finished for this tick; a failure is a
// `MovementSessionError` whose subject names the stage ("match actor slot"
// for a slot above 47 or empty), with the inner text parked in the tick's
// error slot.
[[nodiscard]] std::expected<bool, sim::MovementSessionError> visit_synchronous_actors(TurnFlow& flow,
                                                                                      const SynchronousVisit& visit,
                                                                                      std::size_t slot);

// Whether a kelbo in this state is busy with a weapon or tool, so that the
// synchronous visits take it over from the ordinary step: states 104 (a shot
// being charged) to 113
// (108 and 109 the Duvi Zarir's rise and the Kamikaze's flight), 115 and 120
// to 122, a rope in flight, or animals still to be let go by the repeat of a
// multiple release.
bool busy_with_weapon_or_tool(const sim::PreparedControl& kelbo);

// Whether a selected weapon record (none: no selection) is a plain weapon:
// not a utility or the Nuclear Bomb (45..47), with no terrain-tool, melee,
// animal or strike part, and either no placed part or one of body kind 2.
bool plain_weapon_record(const PreparedWeaponRecord* capability);

// The selected capability of the slot: its record index, or none (no
// selection, or one past the weapon list).
std::optional<std::size_t> selected_record(const TickWork& work, std::size_t slot);

// The weapon use of a shot the player controls released for `slot`, with
// the shot itself and the slot's target: the actor-step host fires its
// root projectile.
WeaponUse released_weapon_use(const TickWork& work, std::size_t slot, const controls::ShotRelease& shot);

// The least forms of the engine's own principals.
// `visit_nuclear_principal`: the Nuclear Bomb's use by movement state;
// whether the use finished.
[[nodiscard]] std::expected<bool, std::string> visit_nuclear_principal(TurnFlow& flow, const SynchronousVisit& visit,
                                                                       std::size_t slot);
// `visit_strike_principal`: the strike pose counts down, then the strike
// launches, the use ends with its detached request and the kelbo stands.
[[nodiscard]] PrincipalResult visit_strike_principal(TurnFlow& flow, const SynchronousVisit& visit, std::size_t slot,
                                                     std::size_t record);

}  // namespace kx::client::hotseat_match::engine
