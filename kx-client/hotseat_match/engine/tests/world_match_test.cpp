// A whole match with the world taking part: initial mines and an oil drum
// laid by the preparation, a crate dropped at every settlement, sudden
// death with its energy reduction, and the water rising until one team is
// left.
#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/initial_hazards.hpp"
#include "kx/client/hotseat_match/engine/tick.hpp"

#include "world_test.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

TEST(WorldMatch, CratesMinesDrumsAndSuddenDeathRunToTheEnd) {
    testing::TurnMatch m;
    testing::ObjectFootprint object;
    const sim::FootprintMask object_mask = object.mask();
    const sim::FootprintMask kelbo_mask = m.foot.mask();
    const WorldFootprints footprints{&kelbo_mask, &object_mask};

    auto start = m.start(2, {{0, 100, 600}, {100, 200, 650}}, {{0, 50}, {8, 150}}, 0x1234);
    // Widen the landscape to 1024 columns with a floor at row 600 beyond the
    // first 256, so that drop points far from every body (and more than 64
    // pixels above the water) exist.
    TerrainPlanes wide = TerrainPlanes::blank(1024, testing::kTerrainHeight, true);
    for (std::int32_t y = 0; y < testing::kTerrainHeight; ++y)
        for (std::int32_t x = 0; x < 1024; ++x)
            wide.set_solid(x, y, x < testing::kTerrainWidth ? start.terrain.solid(x, y) : y >= 600);
    start.terrain = std::move(wide);
    RuleConfiguration& rules = start.configuration;
    rules.turn_seconds = 2;
    rules.selection_pause_seconds = 1;
    rules.round_time_ms = 3000;
    rules.water_rise_rows = 60;
    rules.sudden_death_health_reduction = 1;
    CrateState& crates = start.crates;
    crates.crate_chance = 100;
    crates.due = true;
    sim::CrateSettingsListing listing;
    listing.weight[1] = 3;
    const std::vector<std::int32_t> keys{(20 << 16) | 300, (180 << 16) | 300};
    auto pool = sim::PlacementPool::create(keys).value();
    const sim::InitialConstruction drums[] = {{80 << 16, 300 << 16, 1, 0, false}};
    InitialWorldSettings settings;
    settings.listing = listing;
    settings.configuration = {static_cast<std::uint64_t>(2) << 32 | static_cast<std::uint64_t>(5) << 40};
    settings.oil_drums = drums;
    ASSERT_TRUE(prepare_initial_world_objects(start, settings, pool, footprints));
    auto core = MatchCore::create(std::move(start));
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

}  // namespace
}  // namespace kx::client::hotseat_match::engine
