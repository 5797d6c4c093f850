/*
 * Checks how crates come into a match: building the record, choosing a drop point near a team's
 * kelbo or at random, and filling a turn's crate. Each test builds its own World, calls one stage
 * on it and reads back the projectiles, crate state, journal or random word that the stage
 * changed. A search that finds no point succeeds with an empty optional, while bad input gives an
 * error text, so the tests check the two apart. Several also replay the generator to prove how
 * many draws were spent.
 */
#include "kx/client/hotseat_match/engine/objects/crate_drops.hpp"

#include <gtest/gtest.h>

#include "world_test.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::kOne;
using testing::World;
namespace ow = object_word;

// At −100 pixels the crate gets a parachute; one fixed-point unit lower it materialises instead.
// The third crate is far above that height but passes true as the last argument, and materialises
// too.
TEST(ConstructCrate, ParachuteThresholdAndTheRecord) {
    World w;
    auto ctx = w.crates();
    ASSERT_TRUE(ctx.construct_crate(40 * kOne, -100 * kOne, 5, 2, false));
    ASSERT_TRUE(ctx.construct_crate(80 * kOne, -100 * kOne + 1, 0, 1, false));
    ASSERT_TRUE(ctx.construct_crate(120 * kOne, -300 * kOne, 0, 1, true));
    ASSERT_EQ(w.state.projectiles.size(), 3u);
    const MatchProjectile& chute = w.object_at(0);
    EXPECT_EQ(chute.word(ow::kState + 4), crate_mode::kParachute);
    EXPECT_EQ(chute.word(ow::kMotionFactor), kParachuteFactor);
    EXPECT_EQ(w.object_at(1).word(ow::kState + 4), crate_mode::kMaterialising);
    EXPECT_EQ(w.object_at(1).word(ow::kMotionFactor), 0);
    EXPECT_EQ(w.object_at(2).word(ow::kState + 4), crate_mode::kMaterialising);
    // The newest record has rank 0; keys follow the appearance order.
    EXPECT_EQ(chute.words[ow::kRank], 2u);
    EXPECT_EQ(w.object_at(2).words[ow::kRank], 0u);
    EXPECT_EQ(w.object_at(2).key(), 2u);
    EXPECT_EQ(w.state.world.appearance, 3u);
    EXPECT_EQ(w.state.crates.count, 3u);
    EXPECT_EQ(chute.word(ow::kKind), world_kind::kCrate);
    EXPECT_EQ(chute.word(ow::kState + 2), 5);
    EXPECT_EQ(chute.word(ow::kState + 3), 2);
    EXPECT_EQ(chute.words[ow::kMask], 0x444600u);
    EXPECT_EQ(chute.wide(ow::kOwner), UINT64_MAX);
    EXPECT_EQ(chute.byte(164), 1);
    EXPECT_EQ(chute.byte(736), 2);
    EXPECT_EQ(w.state.activity.code, 12);
    // The box is the last crate's point alone. Had it grown over all three crates, its least x
    // would be 40 and not 120.
    const ActivityBox& box = w.state.activity.box;
    EXPECT_TRUE(box.present);
    EXPECT_EQ(std::make_pair(box.least_x, box.least_y), std::make_pair(120 * kOne, -300 * kOne));
    EXPECT_EQ(std::make_pair(box.greatest_x, box.greatest_y), std::make_pair(120 * kOne, -300 * kOne));
    ASSERT_EQ(w.journal->entity_effects.size(), 3u);
    EXPECT_EQ(w.journal->entity_effects[0].payload, (std::array<std::uint32_t, 5>{20, 2, 0x10000, 0x10000, 0}));
    EXPECT_EQ(w.journal->entity_effects[1].payload[0], 35u);
    EXPECT_TRUE(w.journal->registry.rank(RegistryEntity::projectile(1, 1)).has_value());
}

TEST(ConstructCrate, SpawnInsideTheLandscapeStartsAboveTheWorld) {
    World w;
    ASSERT_TRUE(w.crates().construct_crate(100 * kOne, 650 * kOne, 0, 1, false));
    const MatchProjectile& crate = w.object_at(0);
    // The position words hold a waiting place at (0, −1024), and the requested point is kept
    // twice, in the first two state words and in the spawn words.
    EXPECT_EQ(crate.word(ow::kX), 0);
    EXPECT_EQ(crate.word(ow::kY), -1024 * kOne);
    EXPECT_EQ(crate.word(ow::kState), 100 * kOne);
    EXPECT_EQ(crate.word(ow::kState + 1), 650 * kOne);
    EXPECT_EQ(crate.word(ow::kSpawn), 100 * kOne);
    EXPECT_EQ(crate.word(ow::kSpawn + 1), 650 * kOne);

    WorldFootprints none{w.footprints.kelbo, nullptr};
    EXPECT_EQ(NormalCrateContext(*w.work, *w.actors, none).construct_crate(0, 0, 0, 1, false).error(),
              "The checked world-object footprint is unavailable.");
}

// Team numbers start at one, so 0 is refused, as is 3, which is past the teams of this world.
TEST(AssistedPosition, CandidatesAndTheirWeights) {
    World w;
    EXPECT_EQ(w.crates().assisted_position(0).error(), "Intelligence crate team is unavailable.");
    EXPECT_EQ(w.crates().assisted_position(3).error(), "Intelligence crate team is unavailable.");

    // No healthy revivo: one draw and no point.
    w.slot(8).binding.health = 0;
    // random() gives access to the live generator word, so the seed is copied before the call
    // changes it.
    const std::uint32_t seed = w.random();
    auto none = w.crates().assisted_position(2);
    ASSERT_TRUE(none.has_value()) << none.error();
    EXPECT_FALSE(none->has_value());
    EXPECT_EQ(w.random(), sim::lcg_advance(seed));

    // One weakened kelbo weighing 29999 + 15000 is past the scaled limit.
    w.state.crates.initial_health[0] = 30000;
    w.slot(0).binding.health = 1;
    EXPECT_EQ(w.crates().assisted_position(1).error(), "Intelligence scaled weight overflow.");

    // A missing binding is an error, unlike zero health, which only removes the kelbo from the
    // choice.
    w.slot(0).binding_present = 0;
    EXPECT_EQ(w.crates().assisted_position(1).error(), "Intelligence candidate has no health binding.");
}

TEST(AssistedPosition, FirstPointInTheDistanceWindowWithGroundBelow) {
    // The walk from x = 30 records a point every 16 columns: 45, 61, 77, 93,
    // 109, …; the first at least 64 pixels away is 109. Its column meets the
    // floor (landing 594) and the sky probe stops at −270, so the crate drops
    // from −262.
    World flat;
    // The point at 93 is 63 pixels from the kelbo at 30, one short of the window; 109 is 79 away.
    auto point = flat.crates().assisted_position(1);
    ASSERT_TRUE(point.has_value()) << point.error();
    ASSERT_TRUE(point->has_value());
    EXPECT_EQ(**point, (DropPosition{109 * kOne, -262 * kOne}));

    // A pit under 109 reaches the water: the next point, 125, is taken.
    World pit({{0, 30}, {8, 230}}, {{0, 106, 600}, {112, 256, 600}});
    point = pit.crates().assisted_position(1);
    ASSERT_TRUE(point.has_value()) << point.error();
    ASSERT_TRUE(point->has_value());
    EXPECT_EQ(**point, (DropPosition{125 * kOne, -262 * kOne}));
}

// The run with a stock of 3 is the control: weapon 1 does turn up there, so its absence in the
// other run comes from the unlimited stock of −1 alone.
TEST(TurnCrate, AWeaponTheTeamHoldsWithoutLimitNeverComesInItsCrates) {
    // Weapons 1 and 2 weigh the same; team 1 holds weapon 1 (the prepared
    // row 0) without limit, so every crate dropped for it holds weapon 2.
    for (const bool unlimited : {false, true}) {
        std::array<int, 3> contents{};
        for (std::uint32_t seed = 1; seed <= 24; ++seed) {
            World w;
            CrateState& crates = w.state.crates;
            crates.crate_chance = 100;
            crates.assist_chance = 100;
            crates.health_crates = false;
            crates.rules.tables.weight[1] = 1;
            crates.rules.tables.weight[2] = 1;
            w.controls.teams[0].stock[0] = unlimited ? -1 : 3;
            // The multiplier is odd, so the 24 seeds stay distinct after wrapping to 32 bits. The
            // word is set just before the call, after the rest of the setup.
            w.random() = seed * 0x9E3779B9u;
            auto built = produce_turn_crate(*w.work, *w.actors, w.footprints, 1);
            ASSERT_TRUE(built.has_value()) << built.error();
            // A turn may bring no crate even at these chances; such a seed adds nothing to the
            // counts.
            if (!*built) continue;
            for (const MatchProjectile& p : w.state.projectiles)
                if (p.live() && p.kind() == world_kind::kCrate) ++contents.at(p.word(ow::kState + 2));
        }
        // Proves that crates were dropped at all; without it the zero expected for weapon 1 could
        // pass on an empty run.
        EXPECT_GT(contents[2], 0);
        if (unlimited)
            EXPECT_EQ(contents[1], 0);
        else
            EXPECT_GT(contents[1], 0);
    }
}

TEST(CratePoints, GroundLimitAndHolder) {
    World w;
    const WorldView view = w.view();
    CratePoints points(view, 0);
    const auto& k = w.slot(0).movement.words;
    const auto x = static_cast<std::int32_t>(k[sim::KelboMovementWords::kX]);
    const auto y = static_cast<std::int32_t>(k[sim::KelboMovementWords::kY]);
    EXPECT_TRUE(points.ground(x, y, kOne, 64).has_value());
    EXPECT_EQ(points.ground(x, y, kOne, 65).error(), "Ground search limit 65 exceeds the supported maximum 64");
    // Slot 3 holds no kelbo. Building the object still works, and the error appears only at the
    // first query.
    CratePoints empty(view, 3);
    EXPECT_EQ(empty.blocked(x, y).error(), "movement session: invalid match actor slot");
    // The kelbo rests right on the floor: one pixel lower is blocked, ten pixels higher is free.
    EXPECT_TRUE(points.blocked(x, y + kOne).value());
    EXPECT_FALSE(points.blocked(x, y - 10 * kOne).value());
}

TEST(NearestBody, ClassesAndDistance) {
    World w;
    w.crate(100, 500);
    // The last argument is a set of class bits, and bit 14 selects crates. The crate shares the
    // column, so the distance is 520 − 500 = 20 pixels. With only bit 13 set the same crate is
    // passed over and nothing is found.
    const BodyDistance crate = nearest_body_distance(*w.actors, w.state.projectiles, 100 * kOne, 520 * kOne, 1u << 14);
    EXPECT_TRUE(crate.found);
    EXPECT_EQ(crate.distance, 20 * kOne);
    EXPECT_FALSE(nearest_body_distance(*w.actors, w.state.projectiles, 0, 0, 1u << 13).found);
    EXPECT_EQ(construction_query_error(std::nullopt), "World-object ground search exceeds signed coordinates.");
    EXPECT_EQ(construction_query_error(std::string("x")), "World-object construction query failed: x");
}

TEST(RandomDropPosition, SeventyFiveAttemptsThenNone) {
    // Water above the whole landscape: every attempt is rejected.
    World w;
    w.actors->shared[sim::shared_word::kWaterline] = 0;
    const std::uint32_t seed = w.random();
    auto point = random_drop_position(*w.work, *w.actors, w.footprints, false);
    ASSERT_TRUE(point.has_value()) << point.error();
    EXPECT_FALSE(point->has_value());
    std::uint32_t expected = seed;
    // Two draws for each of the 75 attempts; a rejected attempt still spends both. Changing the
    // number of draws would shift every later random result of the match.
    for (int i = 0; i < 150; ++i) expected = sim::lcg_advance(expected);
    EXPECT_EQ(w.random(), expected);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
