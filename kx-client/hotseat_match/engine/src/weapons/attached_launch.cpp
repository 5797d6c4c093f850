// The launch of a kelbo's selected weapon on its behalf.
#include "kx/client/hotseat_match/engine/weapons/attached_launch.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/weapons/projectile_launch.hpp"
#include "kx/client/hotseat_match/engine/weapons/projectile_visit.hpp"
#include "kx/client/hotseat_match/engine/turns/selection_pause.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_services.hpp"
#include "kx/sim/movement_errors.hpp"

namespace kx::client::hotseat_match::engine {

namespace {

using W = sim::KelboMovementWords;

constexpr std::uint32_t kWeaponLaunch = 1060;

// Gives every range failure in this file the session's own wording for the named item.
std::string session_bounds(std::string_view name) { return to_string(sim::MovementSessionError::bounds(name)); }

// The retreat time a use grants: the weapon's own, and for the active kelbo
// while it lives the match's retreat setting too.
[[nodiscard]] StepResult extend_retreat(TickWork& work, std::uint64_t slot, std::int32_t retreat_ms) {
    sim::TurnState& turn = work.state.turn;
    const auto active = turn.active();
    const bool is_active = active && sim::actor_slot(active->team, active->kelbo) == slot;
    // Only the active kelbo's slot has to be filled. For any other slot the record is merely read,
    // and the flag passed on is false.
    if (is_active && work.actors.slots[slot].empty()) return std::unexpected(session_bounds("match actor slot"));
    const sim::PreparedControl& c = work.actors.slots[slot];
    grant_retreat_time(turn, retreat_ms,
                       is_active && c.binding_present != 0 && static_cast<std::int32_t>(c.binding.health) > 0);
    return {};
}

}  // namespace

StepValue<std::size_t> EngineAttachedLaunch::launch_projectile(TickWork& work, std::size_t weapon,
                                                               const LaunchRequest& request, std::string_view) {
    // The engine:: prefix is needed: inside the class the bare name would find this method and not
    // the free function.
    return engine::launch_projectile(work, profiles_, footprints_, weapon, request);
}

StepResult EngineAttachedLaunch::explode_flagged_projectiles(TurnFlow& flow, std::string_view) {
    // The visit only borrows the flow and the services' tables, and lives for this one call.
    ProjectileVisit visit{flow, blast_hooks_, profiles_, footprints_, kinds_};
    return kinds_.explode_flagged_projectiles(visit);
}

// Runs a whole use in a fixed order. Each step can fail, and nothing done before a failure is
// undone here: the journal entry, the pending ammunition and the retreat time stay as set.
[[nodiscard]] StepResult launch_attached_weapon(AttachedLaunchContext& context, std::uint64_t slot, std::uint32_t team,
                                                std::uint32_t kelbo, const LaunchRequest& request) {
    TickWork& work = context.flow.work;
    // Checked before the slot is used as an index into the controls and, further down, the actors.
    if (slot >= sim::kActorSlots) return std::unexpected(session_bounds("match actor slot"));
    SlotControls& controls = work.controls.slots[slot];

    // 1. The selected capability, its weapon and its retreat time.
    if (controls.descriptor < 0 || static_cast<std::size_t>(controls.descriptor) >= work.core.weapons.size())
        return std::unexpected(session_bounds("match selected capability"));
    // The descriptor is an index into the match's weapon list; the record's weapon_number is a
    // separate value, and that is the one the request carries.
    const auto weapon = static_cast<std::size_t>(controls.descriptor);
    const PreparedWeaponRecord& record = work.core.weapons[weapon];

    // 2 to 4. The use's request and its pending ammunition.
    KX_TRY(drain_actor_requests_checked(work.journal, work.actors));
    // The budget is tested before the push, so a full journal ends the use before any ammunition
    // is marked as pending.
    if (!work.journal.budget_allows(RequestJournal::kRequestBytes, RequestJournal::List::Requests))
        return std::unexpected(session_bounds("match detached request budget"));
    work.journal.requests.push_back(JournalRequest{slot, {kWeaponLaunch, team, kelbo, record.weapon_number}});
    controls.pending_ammunition = 1;

    // 5, 6. The kelbo settles against the terrain of the tick so far.
    const TerrainPlanes* staged = current_staged_terrain(context.flow);
    RecoveryAction recovery;
    // Going through 32-bit unsigned stops the sign from spreading: -1 becomes 0xFFFFFFFF and not a
    // 64-bit value of all ones.
    recovery.revision = {static_cast<std::uint64_t>(static_cast<std::uint32_t>(controls.animal[3])),
                         static_cast<std::uint64_t>(static_cast<std::uint32_t>(controls.animal[4]))};
    recovery.projectile_weapon = is_projectile_weapon(record.weapon_number);
    // Settling comes before the launch, since it may change the kelbo's contact with the ground
    // that the shot starts from.
    KX_TRY(recover_actor_terrain_contact(recovery, staged, work.core.terrain, slot, work.actors));

    // 7. The retreat time.
    KX_TRY(extend_retreat(work, slot, record.retreat_time));

    // 8. The landscape launched into must hold its whole mask.
    const TerrainPlanes& landscape = staged != nullptr ? *staged : work.core.terrain;
    if (landscape.mask_bits.size() != landscape.byte_length)
        return std::unexpected(
            fmt::format("mask storage has {} bytes; expected {}", landscape.mask_bits.size(), landscape.byte_length));

    // 9 to 11. The projectile, its entry in the launch list, and the records
    // that go off at once.
    auto launched = context.services.launch_projectile(work, weapon, request, context.refusal);
    if (!launched) return std::unexpected(std::move(launched.error()));
    // Entered only after a successful launch, and before the explosions, so the list also holds a
    // projectile that goes off at once.
    context.launches.push_back(AttachedLaunchEntry{weapon, request});
    return context.services.explode_flagged_projectiles(context.flow, context.refusal);
}

[[nodiscard]] StepResult launch_placed_weapon(TurnFlow& flow, AttachedLaunchServices& services,
                                              std::vector<AttachedLaunchEntry>& launches, std::uint64_t slot,
                                              const LaunchRequest& request) {
    // For a weapon that is placed, the identity comes from the actor's own movement words and not
    // from the request, so an empty slot is refused before those words are read.
    const sim::ActorTable& actors = flow.work.actors;
    if (slot >= sim::kActorSlots || actors.slots[slot].empty())
        return std::unexpected(session_bounds("match actor slot"));
    const auto& words = actors.slots[slot].movement.words;
    AttachedLaunchContext context{flow, services, launches, kPlacedRootRefusal};
    return launch_attached_weapon(context, slot, words[W::kIdentity1], words[W::kIdentity2], request);
}

}  // namespace kx::client::hotseat_match::engine
