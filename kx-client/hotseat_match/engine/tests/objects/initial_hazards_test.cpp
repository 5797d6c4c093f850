#include "kx/client/hotseat_match/engine/objects/initial_hazards.hpp"

#include <gtest/gtest.h>

#include "kx/sim/vectors.hpp"

#include "world_test.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::kOne;
namespace ow = object_word;

struct Start {
    testing::TurnMatch m;
    testing::ObjectFootprint object;
    sim::FootprintMask object_mask = object.mask();
    sim::FootprintMask kelbo_mask = m.foot.mask();
    WorldFootprints footprints{&kelbo_mask, &object_mask};
    PreparedHotseatStart start;

    // Floors from x0 to x1 solid from `top` down; a kelbo far to the right.
    explicit Start(std::initializer_list<testing::Floor> floors = {{0, 200, 600}})
        : start(m.start(2, floors, {{0, 10}, {8, 30}})) {}
    InitialConstructionHost host() { return InitialConstructionHost(start, footprints); }
    WorldView view() {
        return WorldView{start.terrain.mask(), *start.actors, start.projectiles, &kelbo_mask, &object_mask};
    }
    std::pair<std::int32_t, std::int32_t> at(std::size_t i) {
        return {start.projectiles[i].word(ow::kX) >> 16, start.projectiles[i].word(ow::kY) >> 16};
    }
};

sim::InitialConstruction request(std::int32_t x, std::int32_t y, std::uint8_t kind) {
    return {x * kOne, y * kOne, kind, 2000, false};
}

TEST(InitialHazards, MinesAndDrumsSettleOnTheGround) {
    Start s;
    auto host = s.host();
    ASSERT_TRUE(host.construct_initial(request(50, 300, 0)));   // falls to the floor
    ASSERT_TRUE(host.construct_initial(request(60, 650, 0)));   // inside the ground: stays
    ASSERT_TRUE(host.construct_initial(request(70, 650, 1)));   // a drum inside the ground: above the world
    ASSERT_TRUE(host.construct_initial(request(230, 300, 1)));  // over the gap: the last row above the bottom
    ASSERT_TRUE(host.construct_initial(request(80, 300, 1)));   // a drum on the floor
    EXPECT_EQ(s.at(0), (std::pair<std::int32_t, std::int32_t>{50, 598}));  // the 4 × 4 body rests on row 600
    EXPECT_EQ(s.at(1), (std::pair<std::int32_t, std::int32_t>{60, 650}));
    EXPECT_EQ(s.at(2), (std::pair<std::int32_t, std::int32_t>{0, -1024}));
    EXPECT_EQ(s.at(3), (std::pair<std::int32_t, std::int32_t>{230, 695}));
    EXPECT_EQ(s.at(4), (std::pair<std::int32_t, std::int32_t>{80, 598}));
    const MatchProjectile& mine = s.start.projectiles[0];
    EXPECT_EQ(mine.kind(), world_kind::kMine);
    EXPECT_EQ(mine.words[ow::kMask], 0xE44200u);
    EXPECT_EQ(mine.word(ow::kFuse), 2000);
    EXPECT_EQ(mine.word(ow::kPosePhase), sim::slope_phase(0) & 0xFFFF);
    EXPECT_EQ(s.start.projectiles[4].kind(), world_kind::kOilDrum);
    EXPECT_EQ(s.start.projectiles[4].words[ow::kMask], 0x444600u);
    EXPECT_EQ(s.start.projectiles[4].key(), 4u);
    EXPECT_EQ(s.start.projectiles[0].words[ow::kRank], 4u);
    ASSERT_EQ(s.start.initial_world_objects.size(), 5u);
    EXPECT_EQ(s.start.world.appearance, 5u);

    // MatchCore registers them as the start listed them.
    auto core = MatchCore::create(std::move(s.start));
    EXPECT_TRUE(core->common_registry.rank(RegistryEntity::projectile(4, 4)).has_value());
    EXPECT_EQ(core->state.projectiles.size(), 5u);
}

TEST(InitialHazards, GroundSlopeLimitsAndWalls) {
    // A shaft as wide as the body (x 48..51) in a floor at 580, its own floor at 600.
    Start s({{0, 48, 580}, {52, 200, 580}, {48, 52, 600}});
    const WorldView view = s.view();
    const auto& body = s.object_mask;
    // On the flat floor: six columns, no height change.
    EXPECT_EQ(ground_slope(view, body, 20 * kOne, 578 * kOne, 4).value(), std::optional<std::int32_t>(0));
    EXPECT_EQ(ground_slope(view, body, 20 * kOne, 578 * kOne, 65).error(),
              "Ground search limit 65 exceeds the supported maximum 64");
    EXPECT_EQ(ground_slope(view, body, 20 * kOne, 578 * kOne, 64).value(), std::optional<std::int32_t>(0));
    // Above the floor the pixel below is free: no slope whatever the limit.
    EXPECT_EQ(ground_slope(view, body, 20 * kOne, 500 * kOne, 65).value(), std::nullopt);
    // At the bottom of the shaft both neighbours are walled in: nothing counts.
    EXPECT_EQ(ground_slope(view, body, 50 * kOne, 598 * kOne, 4).value(), std::nullopt);

    // A ramp falling one row per column toward the right, measured with a
    // one-pixel body: a slope of 1.0.
    Start ramp;
    TerrainPlanes& t = ramp.start.terrain;
    for (std::int32_t x = 80; x <= 120; ++x)
        for (std::int32_t y = 0; y < 696; ++y) t.set_solid(x, y, y >= 500 + x);
    const sim::MaskLayout dot_layout = sim::MaskLayout::packed(1, 1);
    const std::vector<std::uint8_t> dot_bytes(dot_layout.storage_length, 0xFF);
    const sim::FootprintMask dot{sim::MonoMask{dot_bytes, dot_layout}, 1, 1, 0, 0};
    EXPECT_EQ(ground_slope(ramp.view(), dot, 100 * kOne, 599 * kOne, 4).value(), std::optional<std::int32_t>(kOne));
}

TEST(InitialHazards, PreparationLaysMinesFromThePoolAndTheDrums) {
    Start s;
    const std::vector<std::int32_t> keys{(40 << 16) | 300, (120 << 16) | 300, (160 << 16) | 300};
    auto pool = sim::PlacementPool::create(keys).value();
    const sim::InitialConstruction drums[] = {request(100, 200, 0)};
    InitialWorldSettings settings;
    // Crate chance 15 %, intelligent crates 40 %, health crates of 30, secret weapons on.
    settings.configuration = {15u | 40u << 8 | 30u << 16 | 1u << 24 | static_cast<std::uint64_t>(2) << 32 |
                              static_cast<std::uint64_t>(3) << 40 | static_cast<std::uint64_t>(25) << 56};
    settings.oil_drums = drums;
    settings.restrict_special = true;
    const std::uint32_t seed = s.start.actors->shared[sim::shared_word::kMatchRandom];
    ASSERT_TRUE(prepare_initial_world_objects(s.start, settings, pool, s.footprints));
    EXPECT_EQ(s.start.actors->shared[sim::shared_word::kMatchRandom], sim::lcg_advance(sim::lcg_advance(seed)));
    ASSERT_EQ(s.start.projectiles.size(), 3u);
    EXPECT_EQ(s.start.projectiles[0].kind(), world_kind::kMine);
    EXPECT_EQ(s.start.projectiles[0].word(ow::kFuse), 3000);
    EXPECT_EQ(s.start.projectiles[2].kind(), world_kind::kOilDrum);
    EXPECT_EQ(pool.count(), 1u);
    EXPECT_EQ(s.start.crates.rules.booby_deck, sim::booby_trap_deck(25));
    EXPECT_EQ(s.start.world.mine_deck, initial_mine_deck());
    const CrateState& crates = s.start.crates;
    EXPECT_EQ(crates.crate_chance, 15);
    EXPECT_EQ(crates.assist_chance, 40);
    EXPECT_EQ(crates.health_value, 30);
    EXPECT_EQ(crates.assist_threshold, 30);
    EXPECT_TRUE(crates.special_crates);
    EXPECT_TRUE(crates.restrict_special);
    EXPECT_EQ(crates.rules.forced.bag.available_len, 3);  // the plain card and the enabled weapons 35 and 43
    s.start.configuration.friction_percent = 96;
    auto core = MatchCore::create(std::move(s.start));
    EXPECT_EQ(core->state.crates.percentage, 96);  // new crates take the match's friction

    Start failing;
    auto fresh = sim::PlacementPool::create(keys).value();
    WorldFootprints no_body{&failing.kelbo_mask, nullptr};
    EXPECT_EQ(prepare_initial_world_objects(failing.start, settings, fresh, no_body).error(),
              "The checked world-object footprint is unavailable.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
