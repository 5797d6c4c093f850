// A whole match with the world taking part: initial mines and an oil drum
// laid by the preparation, a crate dropped at every settlement, sudden
// death with its energy reduction, and the water rising until one team is
// left.
#include <functional>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/objects/initial_hazards.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/weapons/world_visits.hpp"
#include "kx/sim/shuffle_bags.hpp"

#include "world_test.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::kOne;

TEST(WorldMatch, CratesMinesDrumsAndSuddenDeathRunToTheEnd) {
    testing::TurnMatch m;
    testing::ObjectFootprint object;
    const sim::FootprintMask object_mask = object.mask();
    const sim::FootprintMask kelbo_mask = m.foot.mask();
    const WorldFootprints footprints{&kelbo_mask, &object_mask};

    auto core = testing::crates_mines_and_drum_match(m, footprints);
    ASSERT_NE(core, nullptr);
    ASSERT_EQ(core->state.crates.crate_chance, 100);
    ASSERT_EQ(core->state.projectiles.size(), 3u);

    EngineTickPhases phases(m.footprints, m.captions);
    phases.set_object_footprint(object_mask);
    phases.set_projectile_footprint(object_mask);
    int tick = 0;
    for (; tick < 3000 && core->state.turn.phase != sim::turn_phase::kMatchOver; ++tick) {
        auto outcome = tick_match(*core, {}, 0, phases);
        ASSERT_TRUE(outcome.has_value()) << tick << ": " << outcome.error();
        // The first tick lists the two mines and the drum as the actors meet
        // them, each with its contact category.
        if (tick == 0) {
            ASSERT_EQ(phases.object_contacts().size(), 3u);
            EXPECT_EQ(phases.object_contacts()[0].footprint_index, 13);
            EXPECT_EQ(phases.object_contacts()[2].footprint_index, 23);
        }
    }
    EXPECT_EQ(core->state.turn.phase, sim::turn_phase::kMatchOver);
    EXPECT_EQ(core->state.round.sudden_death, 1);
    EXPECT_EQ(core->actors->slots[0].binding.health, 1u);  // the reduction left team 1's kelbo at 1
    EXPECT_GE(core->state.crates.dropped_count, 1u);
    std::size_t crates_left = 0;
    for (const MatchProjectile& p : core->state.projectiles)
        if (p.live() && p.kind() == world_kind::kCrate) ++crates_left;
    EXPECT_EQ(crates_left, core->state.crates.count);
    // The mine laid over the lower floor went under with it.
    EXPECT_LT(core->actors->shared[sim::shared_word::kWaterline], 650u);
}

// A match of two teams on a floor at row 600 (team 1's kelbo at x 100,
// team 2's at x 230) with the initial mines of `keys` (x << 16 | y), each with
// a fuse of `fuse_seconds`.
struct MineMatch {
    testing::TurnMatch m;
    testing::ObjectFootprint object;
    sim::FootprintMask object_mask = object.mask();
    sim::FootprintMask kelbo_mask = m.foot.mask();
    WorldFootprints footprints{&kelbo_mask, &object_mask};
    std::unique_ptr<MatchCore> core;

    // `after` changes the start once the mines are laid; a non-zero
    // `hazards` byte (the initial-hazards option) lays oil drums instead.
    MineMatch(const std::vector<std::int32_t>& keys, std::uint8_t fuse_seconds,
              const std::function<void(PreparedHotseatStart&)>& after = {}, std::uint8_t hazards = 0) {
        auto start = m.start(2, {{0, 256, 600}}, {{0, 100}, {8, 230}}, 0x1234);
        auto pool = sim::PlacementPool::create(keys).value();
        InitialWorldSettings settings;
        settings.configuration = {static_cast<std::uint64_t>(keys.size()) << 32 |
                                  static_cast<std::uint64_t>(fuse_seconds) << 40 |
                                  static_cast<std::uint64_t>(hazards) << 48};
        if (!prepare_initial_world_objects(start, settings, pool, footprints)) std::abort();
        if (after) after(start);
        core = MatchCore::create(std::move(start));
        phases.set_object_footprint(object_mask);
        phases.set_projectile_footprint(object_mask);
    }
    std::optional<std::size_t> live_mine() const {
        for (std::size_t i = 0; i < core->state.projectiles.size(); ++i)
            if (core->state.projectiles[i].live() && core->state.projectiles[i].kind() == world_kind::kMine) return i;
        return std::nullopt;
    }
    BallisticBody body(std::size_t slot) const { return core->state.projectiles[slot].body(); }
    void tick() {
        auto outcome = tick_match(*core, {}, 0, phases);
        ASSERT_TRUE(outcome.has_value()) << outcome.error();
    }

    EngineTickPhases phases{m.footprints, m.captions};
};

TEST(WorldMatch, AnInitialMineIsALooseBodyThatFallsAndRests) {
    // The mine is laid on the floor at row 600 (its 4-pixel footprint rests
    // on row 598); then a pit 40 rows deep opens under it.
    MineMatch match({(170 << 16) | 300}, 3, [](PreparedHotseatStart& start) {
        for (std::int32_t y = 600; y < 640; ++y)
            for (std::int32_t x = 150; x < 190; ++x) start.terrain.set_solid(x, y, false);
    });
    const auto slot = match.live_mine();
    ASSERT_TRUE(slot);
    const BallisticBody laid = match.body(*slot);
    EXPECT_EQ(laid.x, 170 * kOne);
    EXPECT_EQ(laid.y, 598 * kOne);
    EXPECT_EQ(laid.enabled, 1);
    EXPECT_EQ(laid.mask, kMineMask);
    EXPECT_EQ(laid.motion.a0, kOne);  // no air friction
    EXPECT_EQ(laid.motion.a4, 0);     // out of the wind
    EXPECT_EQ(laid.motion.a8, kOne);  // the full gravity
    EXPECT_EQ(laid.motion.b4, 39321);
    EXPECT_EQ(laid.motion.b8, 39321);
    EXPECT_EQ(laid.motion.bc, kOne);  // the match's friction of 100 %
    EXPECT_EQ(laid.fuse1, 3000);

    bool fell = false;
    for (int t = 0; t < 600; ++t) {
        match.tick();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(match.live_mine());
        if (match.body(*slot).vy > 0) fell = true;
    }
    const BallisticBody rested = match.body(*slot);
    EXPECT_TRUE(fell);
    EXPECT_EQ(rested.x >> 16, 170);
    EXPECT_EQ(rested.y >> 16, 638);  // on the pit's floor
    EXPECT_EQ(rested.vx, 0);
    EXPECT_EQ(rested.vy, 0);
    EXPECT_EQ(rested.sleeping, 1);
}

TEST(WorldMatch, TheInitialHazardsOptionLaysOilDrumsThatFallRestAndDrown) {
    // Two objects with the option set: a drum at x 170 over a pit 40 rows deep
    // opened after it was laid, and one at x 10 pushed off the world's edge.
    MineMatch match(
        {(170 << 16) | 300, (10 << 16) | 300}, 3,
        [](PreparedHotseatStart& start) {
            for (std::int32_t y = 600; y < 640; ++y)
                for (std::int32_t x = 150; x < 190; ++x) start.terrain.set_solid(x, y, false);
        },
        1);
    std::size_t drums = 0;
    for (const MatchProjectile& p : match.core->state.projectiles) {
        EXPECT_NE(p.kind(), world_kind::kMine);
        if (p.live() && p.kind() == world_kind::kOilDrum) ++drums;
    }
    ASSERT_EQ(drums, 2u);
    std::optional<std::size_t> pit;
    std::optional<std::size_t> edge;
    for (std::size_t i = 0; i < match.core->state.projectiles.size(); ++i)
        (match.core->state.projectiles[i].word(object_word::kX) == 170 * kOne ? pit : edge) = i;
    ASSERT_TRUE(pit && edge);
    const BallisticBody laid = match.body(*pit);
    EXPECT_EQ(laid.y, 598 * kOne);
    EXPECT_EQ(laid.mask, kDrumMask);
    EXPECT_EQ(laid.enabled, 1);
    EXPECT_EQ(laid.motion.a8, kOne);    // the full gravity
    EXPECT_EQ(laid.motion.b8, 0x8000);  // half its speed back off the floor
    EXPECT_EQ(laid.profile.velocity, 100);
    BallisticBody pushed = match.body(*edge);
    pushed.vx = -4 * kOne;
    match.core->state.projectiles[*edge].set_body(pushed);

    bool fell = false;
    for (int t = 0; t < 600; ++t) {
        match.tick();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(match.core->state.projectiles[*pit].live());
        if (match.body(*pit).vy > 0) fell = true;
    }
    EXPECT_TRUE(fell);
    const BallisticBody rested = match.body(*pit);
    EXPECT_EQ(rested.x >> 16, 170);
    EXPECT_EQ(rested.y >> 16, 638);  // on the pit's floor
    EXPECT_EQ(rested.vy, 0);
    // The pushed drum fell past the water row and was taken out without a burst.
    EXPECT_FALSE(match.core->state.projectiles[*edge].live());
    EXPECT_EQ(match.core->state.blasts_applied, 0u);
}

TEST(WorldMatch, CheatTwoOwesEightSpecialCratesThatMaterialiseOneByOne) {
    // A local match on a landscape widened to 1024 columns (a floor at row
    // 600), so that drop points far from both kelbo exist.
    MineMatch match({}, 0, [](PreparedHotseatStart& start) {
        start.local = true;
        TerrainPlanes wide = TerrainPlanes::blank(1024, testing::kTerrainHeight, true);
        for (std::int32_t y = 0; y < testing::kTerrainHeight; ++y)
            for (std::int32_t x = 0; x < 1024; ++x)
                wide.set_solid(x, y, x < testing::kTerrainWidth ? start.terrain.solid(x, y) : y >= 600);
        start.terrain = std::move(wide);
    });
    CrateState& crates = match.core->state.crates;
    ASSERT_EQ(crates.rules.forced.bag.available_len, 9);
    match.core->state.lead.pending_cheats = 1u << 2;
    match.tick();
    if (HasFatalFailure()) return;
    // The first crate of the rain falls in the tick of the cheat.
    EXPECT_EQ(match.core->state.cheats.words, (std::array<std::uint32_t, 2>{8, 0}));
    EXPECT_EQ(crates.special_owed, 7u);
    EXPECT_EQ(crates.dropped_count, 1u);
    EXPECT_EQ(crates.rules.forced.bag.available_len, 8);
    EXPECT_EQ(crates.rules.forced.bag.dealt_len, 1);
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < match.core->state.projectiles.size(); ++i)
        if (match.core->state.projectiles[i].live() && match.core->state.projectiles[i].kind() == world_kind::kCrate)
            first = i;
    ASSERT_TRUE(first);
    const MatchProjectile& crate = match.core->state.projectiles[*first];
    EXPECT_EQ(crate.word(object_word::kState + 4), crate_mode::kMaterialising);
    const sim::SpecialCrateCard card = crates.rules.forced.bag.dealt[0];
    EXPECT_EQ(crate.word(object_word::kState + 2), card.present != 0 ? card.weapon : 0);

    // One more every 200 ticks (4 seconds) until the debt is paid.
    int t = 1;
    for (; t < 2000 && crates.special_owed != 0; ++t) {
        match.tick();
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(crates.special_owed, 0u);
    EXPECT_EQ(crates.dropped_count, 8u);
    EXPECT_EQ(t, 1 + 7 * 200);
    // Eight draws dealt eight of the bag's nine cards, each once.
    EXPECT_EQ(crates.rules.forced.bag.available_len, 1);
    EXPECT_EQ(crates.rules.forced.bag.dealt_len, 8);
}

TEST(WorldMatch, AMineBesideABlastIsPushed) {
    // The mine at x 120 sees team 1's kelbo (x 100) and goes off; the one at
    // x 150 is out of every kelbo's reach and lies still until that blast.
    MineMatch match({(120 << 16) | 300, (150 << 16) | 300}, 1);
    std::optional<std::size_t> far;
    for (std::size_t i = 0; i < match.core->state.projectiles.size(); ++i)
        if (match.core->state.projectiles[i].kind() == world_kind::kMine &&
            match.core->state.projectiles[i].word(object_word::kX) == 150 * kOne)
            far = i;
    ASSERT_TRUE(far);
    const BallisticBody laid = match.body(*far);
    int t = 0;
    for (; t < 200 && match.core->state.blasts_applied == 0; ++t) {
        match.tick();
        if (HasFatalFailure()) return;
        EXPECT_EQ(match.body(*far).x, laid.x) << t;
        EXPECT_EQ(match.body(*far).y, laid.y) << t;
    }
    ASSERT_GE(match.core->state.blasts_applied, 1u);
    bool moved = false;
    for (int i = 0; i < 20 && !moved; ++i) {
        match.tick();
        if (HasFatalFailure()) return;
        const BallisticBody now = match.body(*far);
        moved = now.x != laid.x || now.y != laid.y;
    }
    EXPECT_TRUE(moved);
    EXPECT_GT(match.body(*far).x, laid.x);  // away from the blast
}

TEST(WorldMatch, InitialMinesCarryTheirLifeAndAMineByAKelboGoesOff) {
    MineMatch match({(120 << 16) | 300}, 1);
    const auto slot = match.live_mine();
    ASSERT_TRUE(slot);
    const MatchProjectile& laid = match.core->state.projectiles[*slot];
    ASSERT_TRUE(laid.mine);
    EXPECT_EQ(laid.mine->profile, (MineProfile{48, 0, 5632, 1000, 50}));
    EXPECT_EQ(laid.mine->proximity_radius, 48);

    EngineTickPhases phases(match.m.footprints, match.m.captions);
    phases.set_object_footprint(match.object_mask);
    phases.set_projectile_footprint(match.object_mask);
    const std::uint32_t health = match.core->actors->slots[0].binding.health;
    int ticks = 0;
    bool triggered = false;
    for (; ticks < 400 && match.live_mine(); ++ticks) {
        auto outcome = tick_match(*match.core, {}, 0, phases);
        ASSERT_TRUE(outcome.has_value()) << ticks << ": " << outcome.error();
        if (auto mine = match.live_mine(); mine && match.core->state.projectiles[*mine].mine->fuse_running)
            triggered = true;
    }
    // Armed at once, it saw the kelbo 20 pixels away on its first look (by
    // tick 10), ran its second-long fuse and went off beside the kelbo.
    EXPECT_TRUE(triggered);
    EXPECT_FALSE(match.live_mine());
    EXPECT_LE(ticks, 10 + 50 + 1);
    EXPECT_GE(ticks, 50);
    EXPECT_GE(match.core->state.blasts_applied, 1u);
    EXPECT_LT(match.core->actors->slots[0].binding.health, health);
    // Team 2's kelbo, 110 pixels away, was out of its reach.
    EXPECT_EQ(match.core->actors->slots[8].binding.health, 100u);
}

// With the match's dud mines on and a deck of dud cards, the mine beside
// the kelbo blinks while its fuse runs (its record's words), then turns out
// a dud: it stays, hurts nobody and leaves ten smoke sprites.
TEST(WorldMatch, ADudMineSmokesWhenTheMatchHasDuds) {
    MineMatch match({(120 << 16) | 300}, 1, [](PreparedHotseatStart& start) {
        start.configuration.dud_mines = true;
        const std::array<std::int32_t, 1> dud{1};
        start.world.mine_deck = sim::ShuffleBag16::of(dud);
    });
    const auto slot = match.live_mine();
    ASSERT_TRUE(slot);
    const std::uint32_t health = match.core->actors->slots[0].binding.health;
    bool blinked = false;
    for (int tick = 0; tick < 120 && !match.core->state.projectiles[*slot].mine->dud; ++tick) {
        match.tick();
        const MatchProjectile& r = match.core->state.projectiles[*slot];
        if (r.mine->fuse_running) {
            blinked = true;
            EXPECT_EQ(r.word(mine_word::kFuseRunning), 1);
            EXPECT_EQ(r.word(mine_word::kFuseClock), r.mine->fuse_ms);
        }
    }
    const MatchProjectile& r = match.core->state.projectiles[*slot];
    EXPECT_TRUE(blinked);
    ASSERT_TRUE(r.mine->dud);
    EXPECT_TRUE(r.live());
    EXPECT_EQ(r.word(mine_word::kFuseRunning), 0);
    EXPECT_EQ(match.core->state.blasts_applied, 0u);
    EXPECT_EQ(match.core->actors->slots[0].binding.health, health);
    const auto& sprites = match.core->state.sprites;
    std::size_t smoke = 0;
    for (std::size_t i = 0; i < sprites.count; ++i) smoke += sprites.records[i].sprite == 641 ? 1 : 0;
    EXPECT_EQ(smoke, 10u);
}

TEST(WorldMatch, AMinePushedOffTheWorldsEdgeDrownsAndTheTicksGoOn) {
    // The mine lies 10 pixels from the left edge, far from both kelbo, and is
    // pushed leftward off the landscape: it falls past the water row.
    MineMatch match({(10 << 16) | 300}, 3);
    const auto slot = match.live_mine();
    ASSERT_TRUE(slot);
    MatchProjectile& mine = match.core->state.projectiles[*slot];
    BallisticBody body = mine.body();
    body.vx = -4 * testing::kOne;
    mine.set_body(body);

    EngineTickPhases& phases = match.phases;
    std::optional<int> drowned;
    for (int tick = 0; tick < 3000; ++tick) {
        auto outcome = tick_match(*match.core, {}, 0, phases);
        ASSERT_TRUE(outcome.has_value()) << tick << ": " << outcome.error();
        if (!drowned && !match.live_mine()) drowned = tick;
    }
    ASSERT_TRUE(drowned);
    EXPECT_LT(*drowned, 200);
    EXPECT_EQ(match.core->state.blasts_applied, 0u);  // it drowned: no blast
    EXPECT_EQ(match.core->actors->slots[0].binding.health, 100u);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
