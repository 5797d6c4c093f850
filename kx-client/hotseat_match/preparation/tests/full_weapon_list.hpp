// A weapon list with every family the read schedule knows, slot by slot, for
// the schedule's tests and benchmarks. Only the parts the schedule tests for
// are filled.
#pragma once

#include <vector>

#include "kx/client/hotseat_match/configuration/match_weapon.hpp"

namespace kx::client::hotseat_match::preparation {

// Builds 48 weapons in id order, so the weapon with a given id sits at index id − 1. Each id falls
// in at most one of the ranges below and gets that one part; ids 1 to 8, 33 and 45 to 48 stay
// bare, with only their id set.
inline std::vector<configuration::MatchWeapon> full_weapon_list() {
    using namespace configuration;
    std::vector<MatchWeapon> list;
    for (std::uint8_t id = 1; id <= 48; ++id) {
        MatchWeapon w;
        w.id = id;
        if (id >= 9 && id <= 12) {
            w.firearm = FirearmPart{};
            w.firearm->slot = id;
        }
        if ((id >= 13 && id <= 16) || id == 28) w.melee = sim::MeleeProfile{};
        if (id == 17 || id == 18 || id == 34 || id == 38) {
            w.placed = PlacedPart{};
            // The four placed weapons are numbered without gaps although their ids are scattered:
            // 17, 18, 34 and 38 become 0, 1, 2 and 3.
            w.placed->id = id == 17 ? 0 : id == 18 ? 1 : id == 34 ? 2 : 3;
        }
        if (id == 19 || id == 20 || id == 35 || id == 41 || id == 42 || id == 43) w.animal = AnimalPart{};
        if ((id >= 21 && id <= 24) || id == 36 || id == 39 || id == 40 || id == 44) {
            // Indexed by the weapon id itself, hence 49 entries for ids up to 48. The eight strike
            // ids 21, 22, 23, 24, 36, 39, 40 and 44 map to kinds 0 to 7 in that order; the other
            // zeros are never read.
            constexpr std::uint8_t kKinds[49] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 0, 0, 4, 0, 0, 5, 6, 0, 0, 0, 7, 0, 0, 0, 0};
            w.strike = StrikeProfile{};
            w.strike->kind = kKinds[id];
            w.strike->carrier_variant = id == 22 ? 1 : id == 39 ? 2 : (id == 36 || id == 44) ? 3 : 0;
            w.strike->words.push(strike_words::kCarrierPayload, id == 24 ? 5 : 2);
            w.strike->words.push(strike_words::kFireWord, id == 23 ? 6 : 0);
        }
        if (id >= 25 && id <= 27) {
            w.terrain_tool = TerrainToolPart{};
            // Zero-based within the family: id 25 gives 0, id 27 gives 2.
            w.terrain_tool->id = static_cast<std::uint8_t>(id - 25);
        }
        // The dereference needs from_raw to accept 29, and 30 to 32 below.
        if (id == 29) w.rope = AttachedToolPart{{*formats::GameWeaponId::from_raw(id), true, 0, {}, {}, 0, {}}};
        if (id >= 30 && id <= 32)
            w.mobility = AttachedToolPart{{*formats::GameWeaponId::from_raw(id), false, 0, {}, {}, 0, {}}};
        if (id == 37) w.fire = FirePart{};
        list.push_back(std::move(w));
    }
    return list;
}

}  // namespace kx::client::hotseat_match::preparation
