/*
 * Checks which bodies a force query gathers from actors, projectiles, graves and terrain, and
 * whether a kelbo placed at a given position is blocked. Bit n of the mask admits bodies of
 * category n, and the blocking query uses the mask held in the kelbo's own movement words. Some
 * bodies need a holder these queries can't supply, and they answer with an error, so the last part
 * checks that movement modes never set such bits.
 */
#include "kx/client/hotseat_match/engine/core/registry_collisions.hpp"

#include <gtest/gtest.h>

#include "kx/sim/movement_modes.hpp"

#include "projectile_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::kFloor;
using testing::px;
using W = sim::KelboMovementWords;

struct Registry : testing::ProjectileMatch {
    // Built anew for each query, so it takes in whatever the test has just changed. It passes no
    // weapons, which only the strike payload test needs.
    RegistryInputs inputs() { return RegistryInputs{*actors, state.projectiles, state.graves, footprints}; }
    std::expected<ForceContactSet, std::string> contacts(std::uint32_t mask) {
        return registry_force_contacts(inputs(), core->terrain.mask(), 0, mask);
    }
    // The answer for slot 0 moved to (x, y); an error fails the test.
    bool blocked(std::int32_t x, std::int32_t y) {
        auto r = registry_collision_at(inputs(), core->terrain.mask(), 0, pack_position(x, y));
        EXPECT_TRUE(r) << (r ? "" : r.error());
        // A failed query has already failed the test and then reads as not blocked.
        return r.value_or(false);
    }
};

TEST(RegistryCollisions, TerrainMaskGivesTheTerrainAlone) {
    Registry r;
    r.place_object(world_kind::kMine, 100, 300);
    // 0x40000 is bit 18, the terrain's category, so the mine stays out.
    auto set = r.contacts(0x40000);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->bodies.size(), 1u);
    EXPECT_EQ(set->bodies[0].identity, 608u);
    EXPECT_EQ(set->bodies[0].kind, 2);
    // The category lists hold indices into bodies, not identities.
    EXPECT_EQ(set->categories[18], (std::vector<std::size_t>{0}));
    // A kelbo with that mask passes through the other kelbo but not the floor.
    r.slot(0).movement.words[kCollisionMaskWord] = 0x40000;
    const auto other_x = static_cast<std::int32_t>(r.slot(8).movement.words[W::kX]);
    const auto y = static_cast<std::int32_t>(r.slot(0).movement.words[W::kY]);
    EXPECT_FALSE(r.blocked(other_x, y));
    EXPECT_TRUE(r.blocked(other_x, px(kFloor + 5)));
    // With the revivo's category the other kelbo blocks.
    r.slot(0).movement.words[kCollisionMaskWord] = 0x40000 | 1u << 13;
    EXPECT_TRUE(r.blocked(other_x, y));
}

TEST(RegistryCollisions, WorldObjectIdentitiesAcrossTheGap) {
    Registry r;
    r.state.projectiles.resize(513);
    for (std::size_t j : {511u, 512u}) {
        MatchProjectile& o = r.state.projectiles[j];
        o.state = 0;
        o.set(object_word::kKind, world_kind::kCrate);
        o.set_key(r.state.world.appearance++);
    }
    auto set = r.contacts(1u << 14);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->bodies.size(), 2u);
    // Projectile index j maps to 48 + j below 512 and to 97 + j from there on: 511 gives 559 and
    // 512 gives 609. The jump leaves 608 to the terrain.
    EXPECT_EQ(set->bodies[0].identity, 559u);
    EXPECT_EQ(set->bodies[1].identity, 609u);
    EXPECT_EQ(set->bodies[0].kind, 1);
}

TEST(RegistryCollisions, Refusals) {
    Registry r;
    // Categories are bits of a 32-bit mask, so 31 is the highest; 32 is refused even with an empty
    // mask.
    r.slot(8).movement.words[W::kFootprintClass] = 32;
    EXPECT_EQ(r.contacts(0).error(), "FC encountered an invalid physical category.");
    // Restored so that the later queries reach their own refusals.
    r.slot(8).movement.words[W::kFootprintClass] = 13;
    const std::size_t gripped = r.place_object(world_kind::kMine, 100, 300);
    r.state.projectiles[gripped].set(object_word::kGrip, 1);
    EXPECT_EQ(r.contacts(1u << 19).error(), "FC requires the registered holder for physical category 19.");
    // The gripped mine is refused only when the mask asks for its category, so this query
    // succeeds.
    ASSERT_TRUE(r.contacts(1u << 13));
    r.state.graves[3].body.contact.present = 0;
    EXPECT_EQ(r.contacts(1u << 15).error(), "FC requires the registered grave holder at physical slot 3.");
    EXPECT_EQ(registry_collision_at(r.inputs(), r.core->terrain.mask(), 5, 0).error(),
              "movement session: invalid match actor slot");
}

TEST(RegistryCollisions, TheRevivoMasksNeverCarryARefusedCategory) {
    // The spawn's mask and the masks the movement modes set on entry.
    constexpr std::uint32_t kRefused = 1u << 15 | 1u << 17 | 1u << 19 | 1u << 20;
    Registry r;
    // Mode 101 comes twice, so it is entered both from the spawn state and after the others.
    for (const std::uint32_t mode : {101u, 108u, 125u, 126u, 130u, 131u, 101u}) {
        sim::PreparedControl copy = r.slot(0);
        EXPECT_EQ(copy.movement.words[kCollisionMaskWord] & kRefused, 0u) << mode;
        // The mode is entered on a copy, and the slot takes it only on success; a refused entry
        // leaves the slot for the next mode.
        if (auto e = sim::enter(copy, mode); e) r.slot(0) = copy;
        EXPECT_EQ(r.slot(0).movement.words[kCollisionMaskWord] & kRefused, 0u) << mode;
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine

namespace kx::client::hotseat_match::engine {
namespace {

// A strike's payload is met with the footprint its weapon's payload word
// names, picked by the carrier variant; a payload whose weapon has no strike
// payload fails the query whatever the mask.
TEST(RegistryCollisions, StrikePayloadsTakeTheirWeaponsFootprint) {
    Registry r;
    PreparedWeaponRecord strike{21, 0, 0, 0};
    // Three different selectors, so the footprint shows which word was read: variants 0 and 1 use
    // 4, variant 2 uses 6 and variant 3 uses 3.
    strike.word_115 = 4;
    strike.word_90 = 6;
    strike.word_113 = 3;
    std::vector<PreparedWeaponRecord> weapons{strike};
    const std::size_t payload = r.place_object(world_kind::kPlain, 100, 300);
    r.state.projectiles[payload].weapon = 0;
    r.state.projectiles[payload].set_byte(kStrikePayloadByte, 1);
    const auto contacts = [&](std::uint32_t mask) {
        RegistryInputs in{*r.actors, r.state.projectiles, r.state.graves, r.footprints, weapons};
        return registry_force_contacts(in, r.core->terrain.mask(), 0, mask);
    };
    for (const auto& [variant, selector] : {std::pair{0, 4u}, std::pair{1, 4u}, std::pair{2, 6u}, std::pair{3, 3u}}) {
        weapons[0].strike_payload = variant;
        auto set = contacts(1u << 13);
        ASSERT_TRUE(set) << set.error();
        ASSERT_EQ(set->bodies.size(), 3u);  // both revivo and the payload
        EXPECT_EQ(set->bodies[2].footprint, *projectile_footprint(r.footprints, selector)) << variant;
    }
    // With -1 the weapon has no strike payload, and even mask 0, which selects no category, gets
    // the error.
    weapons[0].strike_payload = -1;
    for (const std::uint32_t mask : {0u, 1u << 13}) {
        auto set = contacts(mask);
        ASSERT_FALSE(set);
        EXPECT_EQ(set.error(), "FC has no checked strike payload holder profile.");
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
