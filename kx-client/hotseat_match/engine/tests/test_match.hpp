// Small prepared starts for engine tests: chosen slots occupied with a bound
// health, every other slot empty.
#pragma once

#include <initializer_list>
#include <memory>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"

namespace kx::client::hotseat_match::engine::testing {

// Replaces the whole control, so nothing from an earlier use of the slot survives. The x position
// depends on the slot: slot 3 stands at (103, 200) in 16.16. The slot is not checked here and must
// lie inside the table.
inline void occupy(sim::ActorTable& table, std::size_t slot, std::int32_t health = 100) {
    auto& control = table.slots[slot];
    control = sim::PreparedControl{};
    control.binding_present = 1;
    control.binding.health = static_cast<std::uint32_t>(health);
    control.movement.words[sim::KelboMovementWords::kX] = static_cast<std::uint32_t>(100 + slot) << 16;
    control.movement.words[sim::KelboMovementWords::kY] = 200u << 16;
    control.movement.words[sim::KelboMovementWords::kFacing] = 1;
    // Both identities count from 1, with eight slots to a team: slot 11 gets 11 / 8 + 1 = 2 and 11
    // % 8 + 1 = 4.
    control.movement.words[sim::KelboMovementWords::kIdentity1] = static_cast<std::uint32_t>(slot / 8 + 1);
    control.movement.words[sim::KelboMovementWords::kIdentity2] = static_cast<std::uint32_t>(slot % 8 + 1);
}

struct SlotHealth {
    std::size_t slot;
    std::int32_t health = 100;
};

inline PreparedHotseatStart make_start(std::uint8_t team_count, std::initializer_list<SlotHealth> slots) {
    PreparedHotseatStart start;
    start.actors = std::make_unique<sim::ActorTable>();
    sim::ActorTable::clear(*start.actors);
    start.actors->shared[sim::shared_word::kWaterline] = 696;
    start.actors->shared[sim::shared_word::kRegistryForce] = 0x10000;
    // The table was cleared above, so a slot not listed stays empty. The team records follow
    // team_count alone, whichever slots are occupied.
    for (const auto& s : slots) occupy(*start.actors, s.slot, s.health);
    start.team_count = team_count;
    for (std::uint8_t t = 1; t <= team_count; ++t) start.teams.push_back(TeamRecord{"Team", {}, t, {}});
    start.weapons.push_back(PreparedWeaponRecord{1, 1});
    return start;
}

// Occupies the first n revivo of each of the given teams.
inline PreparedHotseatStart make_teams(std::initializer_list<std::uint8_t> revivo_per_team) {
    PreparedHotseatStart start = make_start(static_cast<std::uint8_t>(revivo_per_team.size()), {});
    std::size_t team = 0;
    for (auto count : revivo_per_team) {
        // Slots run in blocks of eight, so {2, 1} fills slots 0, 1 and 8. A count above 8 would
        // spill into the next team's block.
        for (std::size_t k = 0; k < count; ++k) occupy(*start.actors, team * 8 + k);
        ++team;
    }
    return start;
}

}  // namespace kx::client::hotseat_match::engine::testing
