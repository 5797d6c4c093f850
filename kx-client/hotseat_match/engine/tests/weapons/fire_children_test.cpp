/*
 * Drives the fire code of a match through a context built over a small working match, and checks
 * flames, contacts, terrain bursts, blasts and scene children. A typical test places a flame,
 * writes its words by hand so that one behaviour comes due, sends an event to visit_fire_children
 * and reads the result from the projectile, the sprites, the journal or the recorded terrain
 * changes. Several tests also count random draws, so an extra or missing draw fails them even when
 * the visible result is the same.
 */
#include "kx/client/hotseat_match/engine/weapons/fire_children.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/weapons/fire_host.hpp"
#include "kx/sim/random.hpp"

#include "projectile_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::kFloor;
using testing::px;
namespace fw = flame_word;
namespace sw = sim::shared_word;

// Counts draws by state: a draw steps the state once, so a state equal to advanced(before, n)
// shows that exactly n draws were taken. Zero times gives the state back unchanged.
std::uint32_t advanced(std::uint32_t state, int times) {
    for (int i = 0; i < times; ++i) state = sim::lcg_advance(state);
    return state;
}

// A fire burn footprint: one pixel cleared at the stamp point.
std::shared_ptr<const StampResources> one_pixel_burns() {
    auto resources = std::make_shared<StampResources>();
    StampFootprint foot;
    foot.layout = sim::MaskLayout::packed(1, 1);
    foot.bits.assign(foot.layout.storage_length, 0xFF);
    StampFootprint ring = foot;
    ring.bits.assign(ring.layout.storage_length, 0);
    resources->fire_masks = std::array<StampFootprint, 4>{foot, foot, foot, foot};
    resources->fire_ring = std::array<StampFootprint, 4>{ring, ring, ring, ring};
    return resources;
}

// A match with fire on it. The context is built from *flow, so it comes last in the constructor,
// and a test that calls reset() again makes a new context too, as the mask-only test does.
struct FireMatch : testing::ProjectileMatch {
    std::unique_ptr<NormalFireContext> fire;
    NormalFireContext& context() { return *fire; }

    FireMatch() {
        core->stamp_resources = one_pixel_burns();
        // Burns cut the retained planes beside the mask.
        TerrainPlanes& land = core->terrain;
        land.indexed.assign(std::size_t{land.width} * land.height, 7);
        land.material.assign(land.byte_length, 0);
        land.theme =
            std::make_shared<const std::vector<std::uint8_t>>(TerrainPlanes::kThemeSide * TerrainPlanes::kThemeSide, 3);
        reset();
        actors->shared[sw::kWaterline] = 696;
        fire = std::make_unique<NormalFireContext>(*flow, blast_hooks);
    }
    // A flame at a pixel, built with a resting burn time of 1,000 ms.
    std::size_t flame(std::int32_t x, std::int32_t y, std::int32_t generation = 0, std::int32_t direction = 0) {
        // The speeds are 0, so a flame in the row above the floor starts at rest. The direction
        // goes into the construction's words before construct() runs. With the default generation
        // 0 the flame makes no children, which keeps spreading out of the other tests.
        auto c = fire_child_construction(px(x), px(y), 0, 0, {1, 1000, 100, generation}, 4);
        c.words[fw::kDirection] = direction;
        return *fire->construct(c);
    }
    // Gives the live words: a write takes effect on the next visit, and a test that compares
    // before and after has to copy the state first. The slot must hold a flame, since the pointer
    // is dereferenced.
    sim::FlameState& words(std::size_t slot) { return *state.projectiles[slot].flame; }
    std::size_t sprites_of(std::int32_t sprite) const {
        std::size_t n = 0;
        for (std::size_t i = 0; i < state.sprites.count; ++i) n += state.sprites.records[i].sprite == sprite ? 1 : 0;
        return n;
    }
    std::size_t flames() const {
        return static_cast<std::size_t>(
            std::count_if(state.projectiles.begin(), state.projectiles.end(),
                          [](const auto& r) { return r.live() && r.part == ProjectilePart::kFlame; }));
    }
};

TEST(FireHost, ConstructedFlameLosesItsRestingBurnTime) {
    FireMatch f;
    const std::uint32_t before = f.random();
    const std::size_t slot = f.flame(100, kFloor - 1);
    const sim::FlameState& flame = f.words(slot);
    EXPECT_EQ(f.random(), advanced(before, 2));
    EXPECT_EQ(flame.words[fw::kHeat], 65535);
    // 65,536,000 / (1,000 × 50) = 1,310, plus at most 131.
    EXPECT_GE(flame.words[fw::kHeatLoss], 1310);
    // 131 is a tenth of 1,310. At a loss of 1,310 a resting visit, full heat is down to 35 after
    // 50 visits; at 1,441 it is used up by the 46th.
    EXPECT_LE(flame.words[fw::kHeatLoss], 1310 + 131);
    EXPECT_EQ(flame.words[sim::FlameState::kX], px(100));
    // An emitted child: the fire visit moves it, not the body physics.
    EXPECT_TRUE(f.state.projectiles[slot].emission_child);
    EXPECT_TRUE(f.journal->registry.slot_of(
        RegistryEntity::projectile(static_cast<std::uint16_t>(slot), f.state.projectiles[slot].key())));
}

TEST(FireChildren, RestingFlameStaysAndLosesItsHeatLoss) {
    FireMatch f;
    const std::size_t slot = f.flame(100, kFloor - 1);
    f.words(slot).words[fw::kCooldown] = 1000;  // no touch this tick
    const sim::FlameState before = f.words(slot);
    const std::uint32_t random = f.random();
    ASSERT_TRUE(visit_fire_children(f.context(), fire_event::FlameStep{slot}));
    const sim::FlameState& after = f.words(slot);
    EXPECT_EQ(after.words[sim::FlameState::kX], before.words[sim::FlameState::kX]);
    EXPECT_EQ(after.words[sim::FlameState::kY], before.words[sim::FlameState::kY]);
    EXPECT_EQ(after.words[fw::kHeat], before.words[fw::kHeat] - before.words[fw::kHeatLoss]);
    // Only the two flicker draws: no motion draws at rest.
    EXPECT_EQ(f.random(), advanced(random, 2));
}

// The speed of 20 pixels would carry the flame through the floor two rows below. It is not set
// down on row kFloor - 1 but stays where it is, loses both speeds and pays one heat loss, as a
// resting flame does.
TEST(FireChildren, FallBlockedAtTheFirstSampleStaysAndStillCools) {
    FireMatch f;
    const std::size_t slot = f.flame(100, kFloor - 2);
    f.words(slot).words[sim::FlameState::kVy] = px(20);
    f.words(slot).words[fw::kCooldown] = 1000;
    const sim::FlameState before = f.words(slot);
    ASSERT_TRUE(visit_fire_children(f.context(), fire_event::FlameStep{slot}));
    const sim::FlameState& after = f.words(slot);
    EXPECT_EQ(after.words[sim::FlameState::kY], px(kFloor - 2));
    EXPECT_EQ(after.words[sim::FlameState::kVx], 0);
    EXPECT_EQ(after.words[sim::FlameState::kVy], 0);
    EXPECT_EQ(after.words[fw::kHeat], before.words[fw::kHeat] - before.words[fw::kHeatLoss]);
}

// Heat is lost by a flame that stays put, not by one that moves: at row 300 the flame is in the
// air, so it falls and keeps its full 65,535.
TEST(FireChildren, FallingFlameMovesAndKeepsItsHeat) {
    FireMatch f;
    const std::size_t slot = f.flame(100, 300);
    f.words(slot).words[fw::kCooldown] = 1000;
    ASSERT_TRUE(visit_fire_children(f.context(), fire_event::FlameStep{slot}));
    EXPECT_NE(f.words(slot).words[sim::FlameState::kY], px(300));
    EXPECT_EQ(f.words(slot).words[fw::kHeat], 65535);
}

// A flame of generation 0 has no children. Above that, direction 0 spreads to both sides and
// direction 1 or -1 to that side alone. A child has one generation less, so the chain ends: 2
// makes 1, 1 makes 0, and 0 makes none.
TEST(FireChildren, SpreadsByGenerationAndDirection) {
    struct Case {
        std::int32_t generation, direction;
        std::size_t flames;
        std::vector<std::int32_t> directions;
    };
    for (const Case& c : {Case{0, 0, 1, {}}, Case{2, 0, 3, {-1, 1}}, Case{2, 1, 2, {1}}, Case{1, -1, 2, {-1}}}) {
        FireMatch f;
        const std::size_t slot = f.flame(100, kFloor - 1, c.generation, c.direction);
        f.words(slot).words[fw::kSpreadThreshold] = 20;
        f.words(slot).words[fw::kCooldown] = 1000;
        ASSERT_TRUE(visit_fire_children(f.context(), fire_event::FlameStep{slot}));
        EXPECT_EQ(f.flames(), c.flames) << c.generation << " " << c.direction;
        std::vector<std::int32_t> directions;
        for (const MatchProjectile& r : f.state.projectiles)
            if (r.live() && r.flame && &r != &f.state.projectiles[slot]) {
                directions.push_back(r.flame->words[fw::kDirection]);
                EXPECT_EQ(r.flame->words[fw::kGeneration], c.generation - 1);
            }
        // The children are found in slot order, which is not under test; sorted, a pair reads -1,
        // 1.
        std::sort(directions.begin(), directions.end());
        EXPECT_EQ(directions, c.directions);
        if (c.generation > 0) {
            EXPECT_EQ(f.words(slot).words[fw::kSpreadCounter], -1);
        }
    }
}

TEST(FireChildren, DrowningFlameSteamsHissesAndDies) {
    FireMatch f;
    const std::size_t slot = f.flame(100, kFloor - 1, 2);
    f.words(slot).words[fw::kCooldown] = 1000;
    // A flame in the very row of the waterline already drowns. The word is moved after the flame
    // is built, so it is the visit that finds the water.
    f.actors->shared[sw::kWaterline] = kFloor - 1;
    ASSERT_TRUE(visit_fire_children(f.context(), fire_event::FlameStep{slot}));
    EXPECT_TRUE(f.state.projectiles[slot].removed());
    EXPECT_EQ(f.sprites_of(636), 4u * 2 + 4);
    ASSERT_FALSE(f.journal->common_cues.empty());
    EXPECT_EQ(f.journal->common_cues.back().sound[0], 23u);
    EXPECT_EQ(f.journal->common_cues.back().sound[1], 1u);
}

// The heats stand on both sides of the limits 0x4000 and 0xC000. They fit 3 - (heat >> 14): 0xBFFF
// >> 14 is 2, which gives variant 1, and 0x3FFF >> 14 is 0, which gives variant 3.
TEST(FireChildren, BurnVariantFollowsTheHeat) {
    for (const auto& [heat, variant] :
         {std::pair{0x4000, 2}, std::pair{0x3FFF, 3}, std::pair{0xC000, 0}, std::pair{0xBFFF, 1}}) {
        FireMatch f;
        const std::size_t slot = f.flame(100, kFloor - 1);
        // The loss is added because the visit cools the flame before it picks the variant. With a
        // loss of 1,310, 0x3FFF starts as 17,693, still above 0x4000 (16,384); picked before
        // cooling it would give variant 2 and not 3.
        f.words(slot).words[fw::kHeat] = heat + f.words(slot).words[fw::kHeatLoss];
        f.words(slot).words[fw::kBurn] = 0xFFFF;
        f.words(slot).words[fw::kCooldown] = 1000;
        ASSERT_TRUE(visit_fire_children(f.context(), fire_event::FlameStep{slot}));
        ASSERT_EQ(f.context().work().context.terrain_changes.stamps().size(), 1u) << heat;
        EXPECT_EQ(f.context().work().context.terrain_changes.stamps()[0].kind_word,
                  Stamp::fire_burn(static_cast<std::uint8_t>(variant)))
            << heat;
    }
}

TEST(FireHost, OwnStampIsSeenAtOnce) {
    FireMatch f;
    const auto solid = [&](std::int32_t x) {
        auto s = f.context().solid(x, kFloor);
        EXPECT_TRUE(s) << (s ? "" : s.error());
        return s.value_or(false);
    };
    // The pixel has to be solid first, or finding it clear after the stamp would prove nothing.
    // The one-pixel footprint then clears column 100 and leaves 101, and the context sees this
    // with no tick in between.
    ASSERT_TRUE(solid(100));
    ASSERT_TRUE(f.context().stamp(0, 100, kFloor));
    EXPECT_FALSE(solid(100));
    EXPECT_TRUE(solid(101));
}

TEST(FireHost, MaskOnlyLandscapeShowsNoBurns) {
    FireMatch f;
    f.core->terrain.indexed.clear();
    f.core->terrain.material.clear();
    f.core->terrain.theme.reset();
    // Sets the match up again without the planes; the new context replaces the one built before.
    // With a mask alone a stamp still succeeds, but records no burn to show.
    f.reset();
    f.fire = std::make_unique<NormalFireContext>(*f.flow, f.blast_hooks);
    ASSERT_TRUE(f.context().stamp(0, 100, kFloor));
    EXPECT_TRUE(f.context().work().context.terrain_changes.stamps().empty());
}

TEST(FireHost, TouchHurtsTheNearKelboOnce) {
    FireMatch f;
    const std::int32_t health = static_cast<std::int32_t>(f.slot(0).binding.health);
    f.slot(0).movement.words[sim::KelboMovementWords::kFootprintClass] = 9;
    const auto kx = static_cast<std::int32_t>(f.slot(0).movement.words[sim::KelboMovementWords::kX]);
    const auto ky = static_cast<std::int32_t>(f.slot(0).movement.words[sim::KelboMovementWords::kY]);
    const std::size_t slot = f.flame(kx >> 16, ky >> 16);
    f.words(slot).words[fw::kContactPower] = 3;
    f.actors->shared[sw::kActorPasses] = 1;
    ASSERT_TRUE(visit_fire_children(f.context(), fire_event::FlameStep{slot}));
    EXPECT_EQ(static_cast<std::int32_t>(f.slot(0).binding.health), health - 3);
    // A touch sets a cooldown from 100 to 227, which holds off the next touch, and takes its power
    // of 3 from the health one for one.
    EXPECT_GE(f.words(slot).words[fw::kCooldown], 100);
    EXPECT_LT(f.words(slot).words[fw::kCooldown], 228);
    // Cooling down: no touch the next tick.
    ASSERT_TRUE(visit_fire_children(f.context(), fire_event::FlameStep{slot}));
    EXPECT_EQ(static_cast<std::int32_t>(f.slot(0).binding.health), health - 3);
}

// A flame's touch on a kelbo bursts into its contact particles, flying away
// from the flame, with the touch's power: power 20 makes three (n = 1) at
// 20 / 20 + 2 pixels a tick, three draws of random state C each. A power
// above 255 fails the touch before the kelbo is hurt.
TEST(FireHost, TouchBurstsIntoContactParticles) {
    FireMatch f;
    const auto kx = static_cast<std::int32_t>(f.slot(0).movement.words[sim::KelboMovementWords::kX]);
    const auto ky = static_cast<std::int32_t>(f.slot(0).movement.words[sim::KelboMovementWords::kY]);
    const std::uint32_t random = f.random();
    // The flame is 5 pixels to the right, and -0x10000 is -1.0 in 16.16, so the push goes left.
    // The speed is 20 / 20 + 2 = 3 pixels, which makes vx -3 × 65,536 = -196,608.
    ASSERT_TRUE(f.context().contact(0, FireContact{kx + px(5), ky, -0x10000, 0, 20}));
    ASSERT_EQ(f.journal->particles.size(), 3u);
    for (const OwnedParticle& p : f.journal->particles) {
        EXPECT_EQ(p.owner, 0u);
        EXPECT_EQ(p.record.vx, -196608);  // away from the flame on the right
        EXPECT_EQ(p.record.vy, 0);
    }
    EXPECT_EQ(f.random(), advanced(random, 9));
    // Read after the first touch, which may already have cost health, so that the comparison
    // covers the refused touch alone.
    const std::uint32_t health = f.slot(0).binding.health;
    EXPECT_EQ(f.context().contact(0, FireContact{kx + px(5), ky, -0x10000, 0, 300}).error(),
              "Contact effects are unavailable: InvalidPower(300)");
    EXPECT_EQ(f.slot(0).binding.health, health);
}

// Entry 48 + n names projectile slot n. An empty slot such as 7 gives the same error as the
// entries 560 and 608, while a live object that takes no oil heat, here a crate, gets an error of
// its own.
TEST(FireHost, ContactRefusals) {
    FireMatch f;
    const FireContact touch{0, 0, 0, 0, 1};
    EXPECT_EQ(f.context().contact(560, touch).error(), "The contacted physical world entry is unavailable.");
    EXPECT_EQ(f.context().contact(608, touch).error(), "The contacted physical world entry is unavailable.");
    EXPECT_EQ(f.context().contact(48 + 7, touch).error(), "The contacted physical world entry is unavailable.");
    const std::size_t crate = f.place_object(world_kind::kCrate, 100, 300);
    EXPECT_EQ(f.context().contact(48 + crate, touch).error(), "The physical contact has no retained oil receiver.");
    const std::size_t drum = f.place_object(world_kind::kOilDrum, 120, 300);
    // Heat adds up over contacts: one short of the threshold leaves the drum at state 0, and the
    // next touch of power 1 fills it and turns the state to 1.
    ASSERT_TRUE(f.context().contact(48 + drum, FireContact{0, 0, 0, 0, kDrumHeatThreshold - 1}));
    EXPECT_EQ(f.state.projectiles[drum].word(object_word::kState), 0);
    ASSERT_TRUE(f.context().contact(48 + drum, touch));
    EXPECT_EQ(f.state.projectiles[drum].word(object_word::kState), 1);
}

TEST(FireChildren, TerrainBurstPowerBoundsDebrisAndSprites) {
    {
        FireMatch f;
        EXPECT_EQ(visit_fire_children(f.context(), TerrainBurst{1, px(100), px(300), 256}).error(),
                  "common terrain burst power outside0..255: 256");
        EXPECT_TRUE(f.context().work().context.terrain_changes.blasts().empty());
    }
    {
        // Power 5: no debris; d = 5 × 205 / 2048 + 3 = 3 sparks a ring, one
        // draw each, after the subkind's one draw.
        FireMatch f;
        const std::uint32_t effects = f.actors->shared[sw::kEffectsRandom];
        ASSERT_TRUE(visit_fire_children(f.context(), TerrainBurst{1, px(100), px(300), 5}));
        EXPECT_EQ(f.actors->shared[sw::kEffectsRandom], advanced(effects, 1 + 6));
        EXPECT_EQ(f.sprites_of(635), 6u);
        EXPECT_EQ(f.sprites_of(653), 1u);
        ASSERT_EQ(f.context().work().context.terrain_changes.blasts().size(), 1u);
    }
    {
        // Power 255: 42 pieces of four draws (24 live at most), 2 × 28 sparks.
        FireMatch f;
        const std::uint32_t effects = f.actors->shared[sw::kEffectsRandom];
        ASSERT_TRUE(visit_fire_children(f.context(), TerrainBurst{1, px(100), px(300), 255}));
        // 255 / 6 = 42 pieces and 255 × 205 / 2048 + 3 = 28 sparks a ring give 1 + 168 + 56 = 225
        // draws. Pieces past the live limit still take their four draws, so the random sequence
        // does not depend on how many fit.
        EXPECT_EQ(f.actors->shared[sw::kEffectsRandom], advanced(effects, 1 + 42 * 4 + 56));
        std::size_t debris = 0;
        for (std::size_t i = 0; i < f.state.sprites.count; ++i)
            debris += f.state.sprites.records[i].kind == FireParticle::kDebrisKind ? 1 : 0;
        EXPECT_EQ(debris, kMaxLiveDebris);
    }
}

// The limits are at 30 and 45, with a power tested on both sides of them. The number of sparks
// grows with the power, so the count only has to be above zero.
TEST(FireChildren, BurstSparkSpritesByPower) {
    for (const auto& [power, sprite] :
         {std::pair{29, 635}, std::pair{30, 636}, std::pair{44, 636}, std::pair{45, 637}}) {
        FireMatch f;
        ASSERT_TRUE(burst_sparks(f.context(), 2, power, px(100), px(300)));
        EXPECT_GT(f.sprites_of(sprite), 0u) << power;
    }
}

TEST(FireChildren, SubkindFourSoundsOnlyOnDrawsEndingInFourZeroBits) {
    for (int trial = 0; trial < 32; ++trial) {
        FireMatch f;
        // 977 is 61 × 16 + 1, so the last four bits of the seed run through all 16 values, twice
        // over the 32 trials.
        f.actors->shared[sw::kEffectsRandom] = static_cast<std::uint32_t>(trial * 977);
        // Worked out before the visit, which moves the state on. The sound hangs on the burst's
        // first draw, so a new draw put in front of it would change which trials sound.
        const bool sounds = (sim::lcg_advance(f.actors->shared[sw::kEffectsRandom]) & 0xFu) == 0;
        ASSERT_TRUE(visit_fire_children(f.context(), TerrainBurst{4, px(100), px(300), 5}));
        const bool cued = std::any_of(f.journal->common_cues.begin(), f.journal->common_cues.end(),
                                      [](const CommonCue& c) { return c.sound[0] == 51 && c.sound[1] == 6; });
        EXPECT_EQ(cued, sounds) << trial;
    }
}

// Flame steps, terrain bursts and scene children go through this same call, but a bubble comes
// back as an error rather than being passed over in silence.
TEST(FireChildren, SceneBubbleIsRefused) {
    FireMatch f;
    EXPECT_EQ(visit_fire_children(f.context(), fire_event::SceneBubble{}).error(),
              "A scene bubble must reach the existing scene task owner.");
}

TEST(FireHost, FireEffectsPastTheTickBoundAreDropped) {
    FireMatch f;
    f.journal->fire_effects.resize(kMaxFireEffects);
    const std::size_t requests = f.journal->requests.size();
    // At the bound the push reports success and drops the effect whole: neither an effect nor a
    // journal request is added. One below the bound, the effect still gets in.
    ASSERT_TRUE(push_fire_effect(*f.journal, 0, 1, FireEffectRecord{0, 0, 27, 5, 0}, 13));
    EXPECT_EQ(f.journal->fire_effects.size(), kMaxFireEffects);
    EXPECT_EQ(f.journal->requests.size(), requests);
    f.journal->fire_effects.resize(kMaxFireEffects - 1);
    ASSERT_TRUE(push_fire_effect(*f.journal, 0, 1, FireEffectRecord{0, 0, 27, 5, 0}, 13));
    EXPECT_EQ(f.journal->fire_effects.size(), kMaxFireEffects);
    f.journal->fire_effects.clear();
    EXPECT_EQ(push_fire_effect(*f.journal, 48, 1, FireEffectRecord{}, 13).error(),
              "movement session: invalid match fire effect budget");
}

TEST(FireHost, EffectErrorsWaitForTheVisit) {
    FireMatch f;
    f.context().set_source(FireSource::actor(7, 1));
    // No error is looked for at the call; the context keeps the first one until it is asked. The
    // second call does not replace it, and taking it clears it, so it cannot be reported twice.
    f.context().effect(FireEffectRecord{0, 0, 27, 5, 0});
    f.context().set_source(FireSource::world(40));
    f.context().effect(FireEffectRecord{0, 0, 27, 5, 0});
    ASSERT_TRUE(f.context().first_error());
    EXPECT_EQ(*f.context().first_error(), "The committed fire source has no admitted actor identity.");
    EXPECT_EQ(f.context().take_first_error().error(), "The committed fire source has no admitted actor identity.");
    EXPECT_FALSE(f.context().first_error());
}

TEST(FireHost, FireBlastHurtsAndRefusesAReceiverWord) {
    FireMatch f;
    EXPECT_EQ(f.context().apply_fire_blast(px(50), px(kFloor), FireBlastParameters{1, 100, 30, 1}, 0).error(),
              "The fire blast flags have no admitted normal receiver.");
    // Flags of 1 are an error, but 300 in the third place is not: the call succeeds and leaves no
    // blast. With 30, the call below records one and hurts the kelbo.
    ASSERT_TRUE(f.context().apply_fire_blast(px(50), px(kFloor), FireBlastParameters{1, 100, 300, 0}, 0));
    EXPECT_TRUE(f.context().work().context.terrain_changes.blasts().empty());
    const std::int32_t health = static_cast<std::int32_t>(f.slot(0).binding.health);
    const auto ky = static_cast<std::int32_t>(f.slot(0).movement.words[sim::KelboMovementWords::kY]);
    ASSERT_TRUE(f.context().apply_fire_blast(px(50), ky + px(10), FireBlastParameters{1, 100, 30, 0}, 0));
    EXPECT_EQ(f.context().work().context.terrain_changes.blasts().size(), 1u);
    EXPECT_LT(static_cast<std::int32_t>(f.slot(0).binding.health), health);
}

TEST(FireChildren, ExplodingFireWeaponLeavesAFlameThatTheVisitSteps) {
    FireMatch f;
    f.profiles.plain.fire = true;
    f.profiles.plain.flames = FlameWords{2, 1000, 100};
    // The 2 comes out as the generation of the flame that the weapon leaves. That flame appears in
    // the visit that sets the weapon off, so its row is read between the two visits to show the
    // fall.
    auto slot = f.launch(0, f.sky(100));
    ASSERT_TRUE(slot);
    f.state.projectiles[*slot].explode_now = true;
    ASSERT_TRUE(f.run_visit());
    ASSERT_EQ(f.flames(), 1u);
    const auto flame = std::find_if(f.state.projectiles.begin(), f.state.projectiles.end(),
                                    [](const MatchProjectile& r) { return r.live() && r.flame; });
    EXPECT_EQ(flame->flame->words[fw::kGeneration], 2);
    const std::int32_t y = flame->flame->words[sim::FlameState::kY];
    // The next visit steps it: it falls.
    ASSERT_TRUE(f.run_visit());
    EXPECT_GT(flame->flame->words[sim::FlameState::kY], y);
}

TEST(FireChildren, SceneChildrenRiseAndEndAtTheSurface) {
    FireMatch f;
    f.actors->shared[sw::kWaterline] = 500;
    SceneTasks& scene = f.state.environment.scene_tasks;
    // Rows grow downwards and the surface is at 500. At -2 pixels a visit the first child goes
    // from 501 to 499 and so passes the surface; the second starts above it at 400 and ends
    // although it has no speed.
    ASSERT_TRUE(emit_scene_child(scene, SceneEmission{px(100), px(501), 0, -px(2), 1}, 500, *f.journal));
    ASSERT_TRUE(emit_scene_child(scene, SceneEmission{px(100), px(400), 0, 0, 1}, 500, *f.journal));
    const std::uint32_t a = f.actors->shared[sw::kRandomCarryA];
    ASSERT_TRUE(visit_fire_children(f.context(), fire_event::SceneChildren{}));
    EXPECT_EQ(f.actors->shared[sw::kRandomCarryA], advanced(a, 4));
    // The first rose above the surface, the second was above it: both end.
    EXPECT_EQ(scene.children[0].state, 255);
    EXPECT_EQ(scene.children[1].state, 255);
    EXPECT_EQ(f.journal->task_events.back().kind, 5u);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
