#include "kx/client/hotseat_match/engine/actors/actor_step.hpp"

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/engine/core/fall_sprites.hpp"
#include "kx/sim/movement_modes.hpp"
#include "kx/sim/movement_step.hpp"
#include "kx/sim/prepared_encoding.hpp"
#include "kx/testkit/kelbo.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
constexpr std::uint8_t kInputCommand = kMovementInputCommand;

// Crate pickup and removed-damage texts the tests can watch.
class InputHost : public ActorStepHost {
public:
    [[nodiscard]] std::expected<void, std::string> automatic_crate_pickup(TickWork&, sim::ActorTable&,
                                                                          std::size_t) override {
        if (crate_text) return std::unexpected(*crate_text);
        return {};
    }
    [[nodiscard]] std::expected<void, std::string> removed_damage_text(TickWork&, std::uint32_t rank,
                                                                       std::uint32_t damage,
                                                                       std::array<std::uint32_t, 2>) override {
        removed_texts.push_back({rank, damage});
        return {};
    }
    PendingTerrain pending_terrain(TickWork&) override { return pending; }
    [[nodiscard]] std::expected<TerrainPlanes, std::string> stage_terrain_edits(TickWork&) override {
        ++stagings;
        return staged;
    }
    std::span<const sim::ObstacleBody> world_bodies(TickWork&) override { return bodies; }
    [[nodiscard]] std::expected<void, sim::MovementSessionError> world_physics(TickWork& work,
                                                                               sim::ActorTable&) override {
        pending_seen = work.context.pending_body_velocities;
        return {};
    }

    std::optional<std::string> crate_text;
    std::vector<PendingBodyVelocity> pending_seen;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> removed_texts;
    PendingTerrain pending;
    TerrainPlanes staged;
    int stagings = 0;
    std::vector<sim::ObstacleBody> bodies;
};

sim::KelboFootprints footprints(const testkit::KelboFootprint& foot) {
    sim::KelboFootprints f;
    for (auto& m : f.by_class) m = foot.mask();
    return f;
}

// Floor at row 100 from x 0..119, a 4-pixel step from x 60, a wall at
// x 110..119 up to row 40, an edge at x 120 and a lower floor at row 150
// beyond it, water from row 190.
TerrainPlanes scenario_planes() {
    TerrainPlanes planes = TerrainPlanes::blank(240, 200);
    auto fill = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) planes.set_solid(x, y, true);
    };
    fill(0, 100, 120, 200);
    fill(60, 96, 120, 100);
    fill(110, 40, 120, 96);
    fill(120, 150, 240, 200);
    return planes;
}

std::unique_ptr<MatchCore> scenario_core(std::initializer_list<std::pair<std::size_t, std::int32_t>> kelbo) {
    PreparedHotseatStart start;
    start.actors = std::make_unique<sim::ActorTable>();
    sim::ActorTable::clear(*start.actors);
    auto& shared = start.actors->shared;
    shared[sim::shared_word::kWaterline] = 190;
    shared[sim::shared_word::kRegistryForce] = 0x6000;
    shared[sim::shared_word::kMatchFlags] = 1;
    shared[sim::shared_word::kMatchRandom] = 12345;
    start.team_count = 2;
    for (auto [slot, x] : kelbo)
        start.actors->slots[slot] = testkit::spawned_kelbo(x, 94 - 20, static_cast<std::uint32_t>(slot / 8 + 1),
                                                           static_cast<std::uint32_t>(slot % 8 + 1));
    for (std::uint8_t t = 1; t <= 2; ++t) start.teams.push_back(TeamRecord{"Team", {}, t, {}});
    start.weapons.push_back(PreparedWeaponRecord{1, PreparedWeaponRecord::kRopeOnlyKind});
    start.terrain = scenario_planes();
    return MatchCore::create(std::move(start));
}

MatchCommand input(std::size_t slot, std::uint32_t code) {
    MatchCommand c;
    c.kind = kInputCommand;
    c.slot = slot;
    c.payload[0] = code;
    return c;
}

std::int32_t word(const MatchCore& core, std::size_t slot, std::size_t index) {
    return static_cast<std::int32_t>(core.actors->slots[slot].movement.words[index]);
}

struct ActorStepFixture : ::testing::Test {
    testkit::KelboFootprint foot;
    InputHost host;
    MovementTickPhases phases{footprints(foot), &host};

    [[nodiscard]] std::expected<TickOutcome, std::string> tick(MatchCore& core,
                                                               std::vector<MatchCommand> commands = {}) {
        return tick_match(core, commands, 0, phases);
    }
};

TEST_F(ActorStepFixture, AKelboWalksJumpsFallsAndLands) {
    auto core = scenario_core({{3, 20}});
    // It drops onto the floor first.
    for (int t = 0; t < 30; ++t) ASSERT_TRUE(tick(*core)) << t;
    EXPECT_EQ(word(*core, 3, W::kY) >> 16, 94);
    EXPECT_EQ(word(*core, 3, W::kMode), 101);

    // Walk right, up the step, against the wall.
    int climbed_at = -1;
    for (int t = 0; t < 200; ++t) {
        ASSERT_TRUE(tick(*core, {input(3, sim::input_code::kWalkRight)})) << t;
        if (climbed_at < 0 && (word(*core, 3, W::kY) >> 16) == 90) climbed_at = t;
    }
    EXPECT_GE(climbed_at, 0);
    EXPECT_EQ(word(*core, 3, W::kX) >> 16, 106);  // the footprint ends just before the wall
    EXPECT_EQ(word(*core, 3, W::kY) >> 16, 90);

    // A jump over the wall is too low: it lands back in front of it.
    ASSERT_TRUE(tick(*core, {input(3, sim::input_code::kJumpA)}));
    EXPECT_EQ(word(*core, 3, W::kMode), 117);
    bool airborne = false;
    for (int t = 0; t < 150; ++t) {
        ASSERT_TRUE(tick(*core)) << t;
        airborne = airborne || word(*core, 3, W::kMode) == 118;
    }
    EXPECT_TRUE(airborne);
    EXPECT_EQ(word(*core, 3, W::kMode), 101);
    EXPECT_EQ(word(*core, 3, W::kY) >> 16, 90);

    // Put high above the lower floor, it falls fast, lands flat and gets up.
    core->actors->slots[3].movement.words[W::kX] = 150u << 16;
    core->actors->slots[3].movement.words[W::kY] = 10u << 16;
    bool fast = false;
    for (int t = 0; t < 120; ++t) {
        ASSERT_TRUE(tick(*core)) << t;
        fast = fast || word(*core, 3, W::kMode) == 125;
    }
    EXPECT_EQ(word(*core, 3, W::kY) >> 16, 144);
    EXPECT_EQ(word(*core, 3, W::kMode), 101);

    // The resulting words are pinned.
    std::vector<std::uint8_t> canonical(sim::kControlBytesBound);
    const auto bytes = sim::encode_canonical(core->actors->slots[3], canonical);
    ASSERT_TRUE(bytes);
    canonical.resize(*bytes);
    EXPECT_EQ(base::to_hex(base::Sha256::digest(canonical)),
              "676e2a4333857e6131082c32563bcd54b09971b8c825c229035cbb1b3900abe7");
    EXPECT_EQ(core->actors->shared[sim::shared_word::kActorPasses], core->actors->tick_counter());
    EXPECT_EQ(core->actors->shared[sim::shared_word::kDryMotionPasses], core->actors->tick_counter());
    EXPECT_TRUE(fast);
    EXPECT_EQ(core->actors->slots[3].binding.health, 100u);
}

TEST_F(ActorStepFixture, OneKelboInSlot47) {
    auto core = scenario_core({{47, 30}});
    auto outcome = tick(*core);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->dry_motion_slots, 1u);
    EXPECT_EQ(outcome->stepped_slots, 1u);
    EXPECT_EQ(outcome->actor_passes, 1u);
    EXPECT_EQ(outcome->dry_motion_passes, 1u);
    ASSERT_TRUE(tick(*core));
    EXPECT_EQ(core->actors->shared[sim::shared_word::kActorPasses], 2u);
}

TEST_F(ActorStepFixture, FailuresLeaveTheTableAndUseTheHostText) {
    auto core = scenario_core({{0, 30}});
    core->actors->set_tick_counter(UINT64_MAX);
    auto exhausted = tick(*core);
    ASSERT_FALSE(exhausted);
    EXPECT_EQ(exhausted.error(), "movement session tick exhausted");

    auto crated = scenario_core({{0, 30}});
    const sim::ActorTable before = *crated->actors;
    host.crate_text = "The crate is gone.";
    auto failed = tick(*crated);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "The crate is gone.");
    EXPECT_EQ(std::memcmp(&before, crated->actors.get(), sizeof(sim::ActorTable)), 0);
}

TEST_F(ActorStepFixture, KelboBelowTheWaterlineIsRemovedOnceWithItsDamage) {
    auto core = scenario_core({{2, 30}, {9, 60}});
    // Each kelbo is raised to rank 0 when it is registered: slot 9 holds
    // rank 0, slot 2 rank 1.
    ASSERT_EQ(core->common_registry.rank(RegistryEntity::actor(2)), 1u);
    core->actors->slots[2].movement.words[W::kY] = 195u << 16;
    core->actors->slots[2].binding.damage_total = 17;
    ASSERT_TRUE(tick(*core));
    EXPECT_EQ(phases.report().removed_actors, std::vector<std::size_t>{2});
    ASSERT_EQ(host.removed_texts.size(), 1u);
    EXPECT_EQ(host.removed_texts[0], (std::pair<std::uint32_t, std::uint32_t>{1, 17}));

    // The removal is committed: the slot is empty, its identity and draw task
    // are gone, the other kelbo moved up to rank 0.
    EXPECT_TRUE(core->actors->slots[2].empty());
    EXPECT_FALSE(core->common_registry.rank(RegistryEntity::actor(2)).has_value());
    EXPECT_EQ(core->common_registry.rank(RegistryEntity::actor(9)), 0u);
    EXPECT_EQ(core->common_registry.live(), 1u);
    EXPECT_FALSE(core->actors->slots[9].empty());

    // So the next tick neither removes it again nor writes a second text.
    ASSERT_TRUE(tick(*core));
    EXPECT_TRUE(phases.report().removed_actors.empty());
    EXPECT_EQ(host.removed_texts.size(), 1u);
}

TEST_F(ActorStepFixture, RemovedDamageTextNeedsTheRegistryEntry) {
    auto core = scenario_core({{2, 30}, {9, 60}});
    core->actors->slots[2].movement.words[W::kY] = 195u << 16;
    core->actors->slots[2].binding.damage_total = 17;
    ASSERT_TRUE(core->common_registry.remove(RegistryEntity::actor(2)));
    const sim::ActorTable before = *core->actors;
    EXPECT_EQ(tick(*core).error(), "movement session: invalid removed damage text rank");
    EXPECT_TRUE(host.removed_texts.empty());
    EXPECT_EQ(std::memcmp(&before, core->actors.get(), sizeof(sim::ActorTable)), 0);

    // Without damage no text is needed, and the unregistered kelbo still goes.
    core->actors->slots[2].binding.damage_total = 0;
    ASSERT_TRUE(tick(*core));
    EXPECT_TRUE(core->actors->slots[2].empty());
}

TEST_F(ActorStepFixture, TerrainStagedInTheWorldPhaseIsCommitted) {
    auto core = scenario_core({{3, 20}});
    host.pending.stamps = true;
    host.staged = core->terrain;
    host.staged.set_solid(230, 10, true);  // a stamp far from the kelbo
    const auto outcome = tick(*core);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(host.stagings, 1);
    EXPECT_TRUE(outcome->landscape_replaced);
    EXPECT_EQ(core->landscape_revision, 1u);
    EXPECT_TRUE(core->terrain.solid(230, 10));
}

TEST_F(ActorStepFixture, ContactEffectsOnWorldBodiesWaitForTheBodyPhysics) {
    // A standing kelbo on the floor slides right at 4 pixels a tick into a
    // crate-sized body three pixels beyond its footprint.
    auto slide = [](MatchCore& core) {
        auto& w = core.actors->slots[3].movement.words;
        w[W::kY] = 94u << 16;
        w[W::kVx] = 4u << 16;
    };
    sim::ObstacleBody crate;
    crate.kind = 1;
    crate.index = 2;  // its projectile slot
    crate.mask = foot.mask();
    crate.x = 40 << 16;
    crate.y = 94 << 16;
    crate.motion_scale = 0x10000;
    crate.retention = 0x10000;
    crate.active = 1;
    crate.pushable = 1;
    crate.body_class = 9;
    host.bodies = {crate};

    // The push gives the crate a velocity to the right, which the body
    // physics of the same tick receives for the crate's slot.
    auto core = scenario_core({{3, 30}});
    slide(*core);
    ASSERT_TRUE(tick(*core));
    // Each exchange of the pass adds an entry; the step applies them in
    // order, so the last one holds.
    ASSERT_FALSE(host.pending_seen.empty());
    for (const PendingBodyVelocity& v : host.pending_seen) EXPECT_EQ(v.slot, 2u);
    EXPECT_GT(host.pending_seen.back().vx, 0);

    // An immovable body takes no velocity: the kelbo stops against it.
    auto steady = scenario_core({{3, 30}});
    slide(*steady);
    host.bodies[0].pushable = 0;
    ASSERT_TRUE(tick(*steady));
    EXPECT_LE(word(*steady, 3, W::kX) >> 16, 32);
    EXPECT_TRUE(host.pending_seen.empty());
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine

namespace kx::client::hotseat_match::engine {
namespace {

// Posts one fall-sprite pair for slot 0 in the world phase, once, and hands
// the presentation's earlier record back for the camera regions.
class SpriteHost : public InputHost {
public:
    [[nodiscard]] std::expected<void, sim::MovementSessionError> world_physics(TickWork&,
                                                                               sim::ActorTable& table) override {
        if (!post) return {};
        post = false;
        auto& slot = table.slots[0];
        const std::uint64_t n = slot.message_count();
        slot.messages[n] = sim::MessageEntry{1, kFallSpriteRequest, {0x50000, 0x60000, 664}};
        slot.messages[n + 1] = sim::MessageEntry{1, kFallSpriteParameters, {0xC0000, 0x40000, 0x1000}};
        slot.set_message_count(n + 2);
        return {};
    }
    std::optional<sim::PreparedControl> take_presented_actor(TickWork& work, std::size_t slot) override {
        if (!present) return std::nullopt;
        return work.actors.slots[slot];
    }
    bool post = false;
    bool present = false;
};

TEST(ActorStepDefaults, FallSpritesIdleTicksAndCameraRegionsThroughTheTick) {
    testkit::KelboFootprint foot;
    SpriteHost host;
    MovementTickPhases phases{footprints(foot), &host};
    auto core = scenario_core({{0, 20}, {8, 40}});
    for (int t = 0; t < 30; ++t) ASSERT_TRUE(tick_match(*core, {}, 0, phases)) << t;
    EXPECT_EQ(core->state.sprites.count, 0u);
    EXPECT_EQ(core->state.camera, CameraRegions{});

    // The active kelbo at rest counts idle ticks.
    core->state.turn.set_active(sim::TurnOwner{1, 1});
    core->state.turn.phase = 1;
    for (int t = 0; t < 3; ++t) ASSERT_TRUE(tick_match(*core, {}, 0, phases));
    EXPECT_EQ(core->state.indicators[0].idle_ticks, 3);
    EXPECT_EQ(core->state.indicators[8].idle_ticks, 0);

    host.post = true;
    host.present = true;
    // Kelbo 8 falls from high above: its earlier record is in a falling mode.
    core->actors->slots[8].movement.words[W::kY] = 20u << 16;
    core->actors->slots[8].movement.words[W::kMode] = sim::mode::kFalling;
    ASSERT_TRUE(tick_match(*core, {}, 0, phases));
    ASSERT_EQ(core->state.sprites.count, 1u);
    EXPECT_EQ(core->state.sprites.records[0].words(),
              (std::array<std::int32_t, 12>{0xC0000, 0x50000, 0x60000, 0, 0, 0, 0, 0, 0, 0x40000, 0x1000, 664}));
    // The standing kelbo (slot 0) does not count; the one put in the air has
    // no speed yet in this tick and lies inside the view: region 4.
    CameraRegions expected;
    expected.boxes[3] =
        CameraBox{true, word(*core, 8, W::kX), word(*core, 8, W::kY), word(*core, 8, W::kX), word(*core, 8, W::kY)};
    EXPECT_EQ(core->state.camera, expected);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
