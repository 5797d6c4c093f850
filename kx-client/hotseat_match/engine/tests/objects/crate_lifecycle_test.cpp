/*
 * Drives crates and oil drums through their lifecycle one visit at a time and checks what a visit
 * changes. A test places objects in a small world, calls visit, then reads the objects' state
 * words, the shared random words, the journal and the requests that reached the recording fire
 * host. A hit only marks a drum; the following visit carries out the burst. Random words are read
 * after the objects are placed and before the visits, because the expected draws are computed by
 * advancing that same value.
 */
#include "kx/client/hotseat_match/engine/objects/crate_lifecycle.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/weapons/contact_hit.hpp"
#include "kx/client/hotseat_match/engine/core/world_services.hpp"

#include "world_test.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::kOne;
using testing::World;
namespace ow = object_word;

struct CrateVisits : World {
    using World::World;
    RecordingFireHost fire;
    [[nodiscard]] std::expected<void, std::string> visit() {
        return visit_crates_and_drums(*work, *actors, footprints, fire);
    }
    std::int32_t mode(std::size_t i) { return state.projectiles[i].word(ow::kState + 4); }
};

TEST(CrateLife, MaterialisingHangsFiftyVisitsThenDecides) {
    // Ground within 176 pixels of y = 560 (the floor is at 600); none below y = 100.
    CrateVisits v;
    const std::size_t low = v.crate(50, 560, 0, 1, crate_mode::kMaterialising);
    const std::size_t high = v.crate(150, 100, 0, 1, crate_mode::kMaterialising);
    // A visit adds 1310 to the clock in state word 7. Fifty visits give 65500, just short of 65536
    // (1.0 in 16.16), and one more gives 66810, so the decision falls on visit 51.
    for (int visit = 1; visit <= 50; ++visit) ASSERT_TRUE(v.visit());
    EXPECT_EQ(v.mode(low), crate_mode::kMaterialising);
    EXPECT_EQ(v.state.projectiles[low].word(ow::kState + 7), 50 * 1310);
    ASSERT_TRUE(v.visit());
    EXPECT_EQ(v.mode(low), crate_mode::kFalling);
    EXPECT_EQ(v.state.projectiles[low].word(ow::kMotionFactor), kOne);
    EXPECT_EQ(v.mode(high), crate_mode::kParachute);
    EXPECT_EQ(v.state.projectiles[high].word(ow::kMotionFactor), kParachuteFactor);
}

TEST(CrateLife, ParachuteFallsFreelyWithGroundWithin96Pixels) {
    // The body reaches 1 pixel below its point: at 503 + 96 it meets row 600.
    CrateVisits v;
    // From 502 the probe ends at row 599, which is still free, so a single pixel separates the two
    // outcomes.
    const std::size_t above = v.crate(50, 502, 0, 1, crate_mode::kParachute);
    const std::size_t near = v.crate(150, 503, 0, 1, crate_mode::kParachute);
    ASSERT_TRUE(v.visit());
    EXPECT_EQ(v.mode(above), crate_mode::kParachute);
    EXPECT_EQ(v.mode(near), crate_mode::kFalling);
}

TEST(CrateLife, WetCratesBubbleAndNeverBreakUp) {
    CrateVisits v;
    const std::size_t i = v.crate(50, 400, 7, 1, crate_mode::kBreakUp);
    // Wetness takes precedence over the break-up mode: the crate starts in break-up, yet ends in
    // the wet mode without a fire request.
    v.state.projectiles[i].words[ow::kWet] = 1;
    const std::uint32_t effects = v.actors->shared[sim::shared_word::kEffectsRandom];
    for (int visit = 0; visit < 4; ++visit) ASSERT_TRUE(v.visit());
    EXPECT_EQ(v.mode(i), crate_mode::kWet);
    EXPECT_TRUE(v.fire.requests.empty());
    ASSERT_EQ(v.state.world.bubbles.size(), 1u);  // one bubble every fourth visit
    // Four visits advance the effects word once, for the bubble alone. The low two bits plus one
    // give a variant from 1 to 4; a draw ending in binary 10 gives 3.
    const std::uint32_t drawn = sim::lcg_advance(effects);
    EXPECT_EQ(v.state.world.bubbles[0].variant, (drawn & 3u) + 1);
    EXPECT_EQ(v.state.world.bubbles[0].entity, world_object_entity_id(i));
    EXPECT_EQ(v.actors->shared[sim::shared_word::kEffectsRandom], drawn);
}

TEST(CrateLife, BreakUpFireAndSheep) {
    CrateVisits v;
    v.crate(50, 400, 19, 1, crate_mode::kBreakUp);  // a Sheep crate
    v.crate(150, 400, 4, 1, crate_mode::kBreakUp);  // its own sound
    const std::uint32_t seed = v.random();
    ASSERT_TRUE(v.visit());
    EXPECT_EQ(v.state.crates.count, 0u);
    EXPECT_TRUE(std::all_of(v.state.projectiles.begin(), v.state.projectiles.end(),
                            [](const MatchProjectile& p) { return p.empty(); }));
    // Blast, four children and the sheep for the first; blast and children for the second.
    ASSERT_EQ(v.fire.requests.size(), 11u);
    // The crate's blast is centred 16 pixels below its point, at 416 for a crate at 400, while the
    // first child and the sheep start from the point itself.
    EXPECT_EQ(v.fire.requests[0],
              (FireRequest{FireRequest::Kind::Blast, 50 * kOne, 416 * kOne, 0, 0, {1, 100, 50, 0}, 0}));
    EXPECT_EQ(
        v.fire.requests[1],
        (FireRequest{FireRequest::Kind::Child, 50 * kOne, 400 * kOne, -8 * kOne, -8 * kOne, {1, 3000, 100, 5}, 4}));
    // One draw deals the direction: a deal of 1 throws the sheep left.
    const std::uint32_t drawn = sim::lcg_advance(seed);
    // Bits 8 to 23 of the draw are taken modulo 2. A draw of 0x300 gives 3, which is odd, so the
    // sheep gets -0x18000, or -1.5 in 16.16.
    const bool left = ((drawn >> 8) & 0xFFFFu) % 2 == 1;
    EXPECT_EQ(v.fire.requests[5], (FireRequest{FireRequest::Kind::Sheep,
                                               50 * kOne,
                                               400 * kOne,
                                               left ? -0x18000 : 0x18000,
                                               -8 * kOne,
                                               {0x3C00000, 0x15C0000, 0, 0},
                                               0}));
    EXPECT_EQ(v.random(), drawn);
    std::vector<std::uint32_t> sounds;
    for (const EntityEffect& e : v.journal->entity_effects) sounds.push_back(e.payload[0]);
    // Two entry effects, then 27 and 18 for the sheep crate, 27 and 19 for the other.
    EXPECT_EQ(sounds, (std::vector<std::uint32_t>{35, 35, 27, 18, 27, 19}));

    // With the sheep byte every crate releases a sheep.
    CrateVisits every;
    // Content 5 does not release a sheep by itself, unlike 19 above, so the last request shows the
    // effect of this byte.
    every.state.crates.sheep = 1;
    every.crate(50, 400, 5, 1, crate_mode::kBreakUp);
    ASSERT_TRUE(every.visit());
    EXPECT_EQ(every.fire.requests.back().kind, FireRequest::Kind::Sheep);
}

TEST(CrateLife, RemovedAtTheWaterLevelAndRanksStayAPermutation) {
    CrateVisits v;
    // An object whose y equals the level is removed: 500 goes, 499 stays.
    v.actors->shared[sim::shared_word::kWaterline] = 500;
    const std::size_t a = v.crate(30, 400);
    const std::size_t b = v.crate(60, 400);
    const std::size_t sinking = v.crate(90, 500);  // rank 0: the newest
    const std::size_t dry = v.crate(120, 499);
    v.state.projectiles[dry].words[ow::kRank] = 0;  // keep a known order: dry 0, sinking 1, b 2, a 3
    v.state.projectiles[sinking].words[ow::kRank] = 1;
    ASSERT_TRUE(v.visit());
    EXPECT_TRUE(v.state.projectiles[sinking].empty());
    // Removing rank 1 closes the gap: the lower rank keeps its value and the higher ones drop by
    // one, so b goes from 2 to 1 and a from 3 to 2.
    EXPECT_EQ(v.state.crates.count, 3u);
    EXPECT_EQ(v.state.projectiles[dry].words[ow::kRank], 0u);
    EXPECT_EQ(v.state.projectiles[b].words[ow::kRank], 1u);
    EXPECT_EQ(v.state.projectiles[a].words[ow::kRank], 2u);
    EXPECT_FALSE(
        v.journal->registry.rank(RegistryEntity::projectile(static_cast<std::uint16_t>(sinking), 2)).has_value());
}

TEST(DrumLife, WetDrumsRememberAndBurstingDrumsBurn) {
    CrateVisits v;
    const std::size_t wet = v.drum(50, 400);
    v.state.projectiles[wet].words[ow::kWet] = 1;
    ASSERT_TRUE(v.visit());
    EXPECT_EQ(v.state.projectiles[wet].word(ow::kState + 1), 1);  // has been wet
    // Drying the drum does not clear state word 1, and the hit below depends on that memory, not
    // on the current wetness.
    v.state.projectiles[wet].words[ow::kWet] = 0;
    ASSERT_TRUE(v.visit());
    EXPECT_EQ(v.state.projectiles[wet].word(ow::kState + 1), 1);

    // A blow (of a melee attack or a firearm) bursts only a drum never wet.
    ASSERT_TRUE(apply_record_hit(*v.work, wet, ContactHit{}));
    EXPECT_EQ(v.state.projectiles[wet].word(ow::kState), 0);
    const std::size_t burst = v.drum(150, 400);
    ASSERT_TRUE(apply_record_hit(*v.work, burst, ContactHit{}));
    EXPECT_EQ(v.state.projectiles[burst].word(ow::kState), 1);
    ASSERT_TRUE(v.visit());
    EXPECT_TRUE(v.state.projectiles[burst].empty());
    // The burst drum alone accounts for the five requests; the drum that was once wet adds none.
    // Unlike the crate's blast, this one is centred on the drum's own point.
    ASSERT_EQ(v.fire.requests.size(), 5u);
    EXPECT_EQ(v.fire.requests[0],
              (FireRequest{FireRequest::Kind::Blast, 150 * kOne, 400 * kOne, 0, 0, {1, 100, 50, 0}, 0}));
    EXPECT_EQ(v.fire.requests[4].parameters, (std::array<std::int32_t, 4>{1, 5000, 100, 15}));
    EXPECT_EQ(v.journal->entity_effects.back().payload, (std::array<std::uint32_t, 5>{27, 5, 0x10000, 0x10000, 0}));
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
