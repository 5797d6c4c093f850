// The root projectile of a weapon use, in the order of its steps.
#include "kx/client/hotseat_match/engine/weapons/projectile_root.hpp"

#include <algorithm>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_services.hpp"
#include "kx/sim/movement_errors.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
namespace sw = sim::shared_word;

// What the action may change outside the journal, kept to put back when a
// later step fails.
struct Saved {
    sim::PreparedControl actor;
    std::array<std::uint32_t, 3> random{};
    SlotControls controls;
    TeamControls team;
    std::int32_t retreat_bound = 0;
};

// The team's stock of the weapon its selection names (its remembered
// entry), or none.
std::int32_t* selected_stock(MatchControls& controls, std::size_t team) {
    TeamControls& t = controls.teams[team];
    if (t.remembered_entry < 0 || static_cast<std::size_t>(t.remembered_entry) >= controls.entry_weapons.size())
        return nullptr;
    const std::int16_t weapon = controls.entry_weapons[static_cast<std::size_t>(t.remembered_entry)];
    if (weapon < 0 || static_cast<std::size_t>(weapon) >= t.stock.size()) return nullptr;
    return &t.stock[static_cast<std::size_t>(weapon)];
}

[[nodiscard]] StepResult fire_root(TurnFlow& flow, AttachedLaunchServices& services,
                                   std::vector<AttachedLaunchEntry>& launches, const RootFire& fire) {
    TickWork& work = flow.work;
    const std::size_t slot = static_cast<std::size_t>(fire.slot);
    const PreparedWeaponRecord& record = work.core.weapons[fire.weapon];
    SlotControls& controls = work.controls.slots[slot];

    // 1. The pending terrain changes are staged for the launch.
    if (auto r =
            work.context.terrain_changes.commit_terrain_edits(work.context.staged_terrain, landscape_of(work.core));
        !r)
        return std::unexpected(std::move(r.error()));

    // 2. to 4. The kelbo's requests, the fired mark and the use's request.
    KX_TRY(drain_actor_requests_checked(work.journal, work.actors));
    controls.fired_this_turn = true;
    const sim::PreparedControl& kelbo = work.actors.slots[slot];
    KX_TRY(push_detached_request(work.journal, slot,
                                 {kRootLaunchRequest, kelbo.movement.words[W::kIdentity1],
                                  kelbo.movement.words[W::kIdentity2], record.class_byte}));

    // 5. Whether the active kelbo fires alive.
    const auto active = work.state.turn.active();
    const bool is_active = active && sim::actor_slot(active->team, active->kelbo) == slot;
    const bool alive = is_active && kelbo.binding_present != 0 && static_cast<std::int32_t>(kelbo.binding.health) > 0;

    // 6. A repeated shot takes one from the team's stock (unless unlimited).
    const bool repeating = kelbo.movement.words[W::kEntryFlag] != 0;
    if (repeating && controls.shot_counter > 1)
        if (std::int32_t* stock = selected_stock(work.controls, slot / 8); stock != nullptr && *stock >= 0) --*stock;

    // 7. The kelbo settles against the staged terrain.
    RecoveryAction recovery;
    recovery.revision = {static_cast<std::uint64_t>(static_cast<std::uint32_t>(controls.animal[3])),
                         static_cast<std::uint64_t>(static_cast<std::uint32_t>(controls.animal[4]))};
    recovery.projectile_weapon = is_projectile_weapon(record.weapon_number);
    KX_TRY(recover_actor_terrain_contact(recovery, current_staged_terrain(flow), work.core.terrain, slot, work.actors));

    // 8. The retreat time of the shot.
    sim::TurnState& turn = work.state.turn;
    turn.retreat_bound = std::max(turn.retreat_bound, std::max(record.retreat_time, 0));
    if (alive) turn.retreat_bound = std::max<std::int32_t>(turn.retreat_bound, turn.config.retreat * 1000);

    // 9. The firing sound, unless a repeated use is under way.
    if (!repeating || controls.use_counter == 1) KX_TRY(push_detached_request(work.journal, slot, kFiringSound));

    // 10. The projectile with its homing state, and its launch record.
    auto launched = services.launch_projectile(work, fire.weapon, fire.shot, kAnimalRootRefusal);
    if (!launched) return std::unexpected(std::move(launched.error()));
    launches.push_back(AttachedLaunchEntry{fire.weapon, fire.shot});
    return {};
}

}  // namespace

[[nodiscard]] StepResult emit_projectile_root(TurnFlow& flow, AttachedLaunchServices& services,
                                              std::vector<AttachedLaunchEntry>& launches, const RootFire& fire) {
    TickWork& work = flow.work;
    if (fire.slot >= sim::kActorSlots || work.actors.slots[fire.slot].empty())
        return std::unexpected(slot_bounds_error("match actor slot"));
    if (fire.weapon >= work.core.weapons.size()) return std::unexpected(slot_bounds_error("match selected capability"));
    const std::size_t slot = static_cast<std::size_t>(fire.slot);
    Saved saved{work.actors.slots[slot],
                {work.actors.shared[sw::kRandomCarryA], work.actors.shared[sw::kEffectsRandom],
                 work.actors.shared[sw::kMatchRandom]},
                work.controls.slots[slot],
                work.controls.teams[slot / 8],
                work.state.turn.retreat_bound};
    const std::size_t launched_before = launches.size();
    auto result = fire_root(flow, services, launches, fire);
    if (!result) {
        // The journal is the tick's and is discarded with it; the rest goes back.
        work.actors.slots[slot] = saved.actor;
        work.actors.shared[sw::kRandomCarryA] = saved.random[0];
        work.actors.shared[sw::kEffectsRandom] = saved.random[1];
        work.actors.shared[sw::kMatchRandom] = saved.random[2];
        work.controls.slots[slot] = saved.controls;
        work.controls.teams[slot / 8] = saved.team;
        work.state.turn.retreat_bound = saved.retreat_bound;
        launches.resize(launched_before);
    }
    return result;
}

}  // namespace kx::client::hotseat_match::engine
