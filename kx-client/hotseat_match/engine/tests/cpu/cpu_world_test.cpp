#include "kx/client/hotseat_match/engine/cpu/cpu_world.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/cpu/cpu_weapon_choice.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/sim/random.hpp"
#include "kx/testkit/kelbo.hpp"

#include "test_match.hpp"

namespace kx::client::hotseat_match::engine::ai {
namespace {

constexpr std::int32_t P = 65536;
using Words = sim::KelboMovementWords;

// A 200 × 120 landscape with a floor from row 100; kelbos are 8 × 12 bodies
// centred on their position.
struct Fixture {
    testkit::KelboFootprint foot;
    sim::KelboFootprints footprints;
    testkit::TestLandscape land{200, 120};
    std::unique_ptr<sim::ActorTable> actors = std::make_unique<sim::ActorTable>();
    MatchControls controls = MatchControls::create();
    CpuWeaponTable weapons;
    std::vector<PreparedWeaponRecord> records;

    Fixture() {
        for (auto& f : footprints.by_class) f = foot.mask();
        sim::ActorTable::clear(*actors);
        land.solid(0, 100, 200, 120);
    }
    void place(std::size_t slot, std::int32_t x, std::int32_t y, std::int32_t health = 100) {
        testing::occupy(*actors, slot, health);
        auto& w = actors->slots[slot].movement.words;
        w[Words::kX] = static_cast<std::uint32_t>(x * P);
        w[Words::kY] = static_cast<std::uint32_t>(y * P);
        w[Words::kPhysicsOn] = 1;
    }
    // A prepared row for the weapon, with the team's stock kept by that row.
    void stock(std::uint8_t weapon, std::int32_t count, std::size_t team = 0) {
        std::size_t row = 0;
        while (row < records.size() && records[row].weapon_number != weapon) ++row;
        if (row == records.size()) records.push_back(PreparedWeaponRecord{weapon, 1, 0, 0});
        controls.teams[team].stock[row] = count;
    }
    world::World world(std::size_t holder, std::int64_t lower_limit = 110,
                       world::WorldInputs::Favourite favourite = {}) {
        world::WorldInputs in;
        in.favourite = favourite;
        in.actors = actors.get();
        in.controls = &controls;
        in.landscape = land.view();
        in.footprints = &footprints;
        in.holder = holder;
        in.lower_limit = lower_limit;
        in.gravity = 0x1999;
        in.fall_rows = 40;
        in.weapons = &weapons;
        in.records = records;
        return world::World(in);
    }
};

// The match's bodies and graves join the world view by world kind; a live
// mine (kind 0) is a hazard within 56 whole pixels, Manhattan, not at 57.
TEST(CpuWorld, BodiesAndGravesAreWorldObjects) {
    EXPECT_EQ(world::object_category(0, false), 13);
    EXPECT_EQ(world::object_category(-1, false), 13);
    EXPECT_EQ(world::object_category(-1, true), 20);
    EXPECT_EQ(world::object_category(1, false), 20);
    EXPECT_EQ(world::object_category(2, false), 14);
    EXPECT_EQ(world::object_category(3, false), 23);
    EXPECT_EQ(world::object_category(7, false), 23);

    Fixture f;
    f.place(0, 50, 94);
    std::vector<MatchProjectile> bodies(3);
    const auto put = [](MatchProjectile& p, std::int32_t kind, std::int32_t x, std::int32_t y) {
        p.state = 0;
        p.words[54] = static_cast<std::uint32_t>(kind);
        p.words[15] = static_cast<std::uint32_t>(x * P);
        p.words[16] = static_cast<std::uint32_t>(y * P);
    };
    put(bodies[0], world_kind::kMine, 50 + 40, 94 + 16);  // 56 pixels away
    put(bodies[1], world_kind::kCrate, 20, 94);
    bodies[2].state = MatchProjectile::kEmpty;
    std::array<MatchGrave, 48> graves{};
    graves[3].body.contact.present = 0;
    graves[3].body.x = 150 * P;
    graves[3].body.y = 90 * P;
    world::WorldInputs in = f.world(0).inputs();
    in.projectiles = &bodies;
    in.graves = graves.data();
    in.grave_count = graves.size();
    world::World w(in);
    ASSERT_EQ(w.objects().size(), 4u);  // the kelbo, the mine, the crate, the grave
    EXPECT_EQ(w.objects()[1].category, 13);
    EXPECT_EQ(w.objects()[2].category, 14);
    EXPECT_EQ(w.objects()[3].category, 15);
    EXPECT_EQ(w.objects()[3].x, 150 * P);
    EXPECT_TRUE(w.hazard_near(50 * P, 94 * P, sim::kHazardRadius));
    EXPECT_FALSE(w.hazard_near(49 * P, 94 * P, sim::kHazardRadius));  // 57
    // A negative difference counts by its flooring shift: a fraction of a
    // pixel farther is a whole pixel farther.
    EXPECT_TRUE(w.hazard_near(50 * P + 1, 94 * P, sim::kHazardRadius));
    EXPECT_FALSE(w.hazard_near(50 * P - 1, 94 * P, sim::kHazardRadius));
    EXPECT_FALSE(w.hazard_near(50 * P, 94 * P - 1, sim::kHazardRadius));
    // A removed mine is no longer in the world.
    bodies[0].words[166 / 4] |= 1u << (8 * (166 % 4));
    EXPECT_FALSE(world::World(in).hazard_near(50 * P, 94 * P, sim::kHazardRadius));
}

TEST(CpuWorld, OccupancyOfBodiesAndLandscape) {
    Fixture f;
    f.place(0, 50, 94);
    f.place(8, 120, 94);
    f.place(9, 198, 60);  // half outside the right edge
    auto w = f.world(0);
    EXPECT_FALSE(w.occupied(-10, -10));  // outside everything
    EXPECT_FALSE(w.occupied(500, 50));
    EXPECT_TRUE(w.occupied(10, 100));  // landscape
    EXPECT_FALSE(w.occupied(50, 94));  // the holder's own body
    EXPECT_TRUE(w.occupied(120, 94));  // another kelbo
    EXPECT_TRUE(w.occupied(199, 60));  // inside the landscape, in the bitmap
    EXPECT_TRUE(w.occupied(201, 60));  // outside it, through its holder
    EXPECT_FALSE(w.occupied(202, 60));
    // The nine-point box: an obstacle 4 pixels off counts, 2 pixels off does not.
    EXPECT_TRUE(w.box_occupied(120 + 7, 94));  // (x − 4) meets the body's right column 123
    EXPECT_FALSE(w.box_occupied(120 + 10, 90));
    EXPECT_FALSE(w.box_occupied(60, 80));
    auto own = w.body_overlaps_occupancy(50 * P, 94 * P);
    ASSERT_TRUE(own);
    EXPECT_FALSE(*own);
    EXPECT_TRUE(w.body_overlaps_occupancy(50 * P, 95 * P).value());  // one row lower meets the floor
    EXPECT_TRUE(w.probe_navigation_collision(50 * P, 95 * P).value());
    EXPECT_TRUE(w.probe_navigation_collision(50 * P, 95 * P).value());  // memoised
}

TEST(CpuWorld, SafetyPairAndNearbyKelbo) {
    Fixture f;
    f.place(0, 50, 94);
    f.place(8, 55, 80);
    auto w = f.world(0);
    // The floor spans the landscape: 52 safe steps to the left edge's drop, 151 to the right one's.
    EXPECT_EQ(w.safety_pair(50, 20), (std::pair<std::int32_t, std::int32_t>{0x13333 - 256 * 52, 0x13333 - 256 * 151}));
    Fixture v;
    v.land = testkit::TestLandscape{200, 120};
    v.place(0, 50, 94);
    auto void_world = v.world(0);
    EXPECT_EQ(void_world.safety_pair(50, 20), (std::pair<std::int32_t, std::int32_t>{0x13333, 0x13333}));
    Fixture wall;
    wall.land.solid(40, 0, 46, 100);
    wall.place(0, 50, 94);
    auto walled = wall.world(0);
    EXPECT_EQ(walled.safety_pair(50, 97).first, 0);
    auto far = f.world(0, 70000);
    EXPECT_EQ(far.safety_pair(50, 20), (std::pair<std::int32_t, std::int32_t>{0, 0}));
    EXPECT_EQ(far.error_slot,
              std::optional<std::string>("CPU terrain lower limit is outside its checked normal domain."));

    EXPECT_TRUE(w.nearby_kelbo_above(50 * P, 94 * P));   // 5 across, 14 above
    EXPECT_FALSE(w.nearby_kelbo_above(50 * P, 98 * P));  // 18 above
    EXPECT_FALSE(w.nearby_kelbo_above(44 * P, 94 * P));  // 11 across
}

TEST(CpuWorld, TeleportDrawsOnlyWithStock) {
    Fixture f;
    f.place(0, 50, 94);
    auto w = f.world(0, 119);
    std::uint32_t state = 7;
    EXPECT_EQ(w.teleport(state).value(), std::nullopt);
    EXPECT_EQ(state, 7u);
    // The stock is kept by prepared row: a stock at index 32 is not the
    // Teleport's when its row is another.
    f.stock(5, 1);
    f.stock(17, 1);
    f.stock(world::kTeleportSlot, 0);
    f.controls.teams[0].stock[world::kTeleportSlot] = 1;
    EXPECT_EQ(f.world(0, 119).stock(world::kTeleportSlot), 0);
    EXPECT_EQ(f.world(0, 119).teleport(state).value(), std::nullopt);
    EXPECT_EQ(state, 7u);
    f.stock(world::kTeleportSlot, 1);  // row 2
    EXPECT_EQ(f.world(0, 119).stock(world::kTeleportSlot), 1);
    EXPECT_EQ(f.world(0, 119).stock(10), 0);  // no row names it
    auto stocked = f.world(0, 119);
    auto found = stocked.teleport(state);
    ASSERT_TRUE(found);
    std::uint32_t expected = 7;
    for (int i = 0; i < 100; ++i) expected = sim::lcg_advance(expected);
    EXPECT_EQ(state, expected);
    // A 200-pixel landscape is too narrow for a landing 256 pixels away.
    EXPECT_EQ(*found, std::nullopt);
}

TEST(CpuWeaponChoice, BlastEstimate) {
    Fixture f;
    f.place(0, 50, 94);
    f.place(1, 60, 94, 5);  // own team
    f.place(8, 70, 94, 3);  // enemy with little health
    f.place(9, 150, 94, 100);
    auto w = f.world(0, 1000);  // no water nearby
    // Radius 30, power 40 at (50, 94): own kelbo 10 away takes 26 → its health 5;
    // the enemy 20 away takes 13 → its health 3, doubled; the far one is out.
    const BlastEstimate b = estimate_placed_blast(w, 50 * P, 94 * P, 30, 40, true, false, 0, 0, 100);
    EXPECT_EQ(b.enemy, 2 * 3);
    EXPECT_EQ(b.own, 5);  // the holder itself is a passive target
    // A value of 10 or less counts in full against less health.
    const BlastEstimate small = estimate_placed_blast(w, 70 * P, 94 * P, 30, 10, true, false, 0, 0, 100);
    EXPECT_EQ(small.enemy, 2 * 10);
    EXPECT_EQ(small.own, 20 * 10 / 30 * 130 / 130);
    const BlastEstimate scaled = estimate_placed_blast(w, 70 * P, 94 * P, 30, 10, true, false, 0, 0, 0);
    EXPECT_EQ(scaled.own, 6 * 30 / 130);
    EXPECT_EQ(estimate_placed_blast(w, 0, 0, 0, 40, true, false, 0, 0, 100), BlastEstimate{});
    // A favourite kelbo counts three times, another of its team twice.
    f.place(10, 80, 94, 100);
    struct Case {
        world::WorldInputs::Favourite favourite;
        std::int32_t enemy;  // 8 takes 20 (of 3 health: 3), 10 takes 10, both doubled
    };
    for (const Case c : {Case{{}, 2 * 3 + 2 * 10}, Case{{true, 2, 1}, 3 * 2 * 3 + 2 * 2 * 10},
                         Case{{true, 2, 3}, 2 * 2 * 3 + 3 * 2 * 10}, Case{{true, 1, 1}, 2 * 3 + 2 * 10}}) {
        auto favoured = f.world(0, 1000, c.favourite);
        EXPECT_EQ(estimate_placed_blast(favoured, 60 * P, 94 * P, 30, 30, true, false, 0, 0, 100).enemy, c.enemy)
            << int{c.favourite.team} << " " << int{c.favourite.kelbo};
    }
}

CpuTask task_of(std::uint8_t living, std::uint8_t skill, std::uint8_t impatience) {
    CpuTask t;
    t.team = 1;
    t.living = living;
    t.skill = skill;
    t.impatience = impatience;
    t.player.navigation.candidates.entries[0] = sim::CpuCandidate{0, 50, 94};
    t.player.navigation.candidates.count = 1;
    return t;
}

TEST(CpuWeaponChoice, AcceptanceByLivingRevivoAndImpatience) {
    // A placed blast next to an enemy with an own kelbo close by.
    Fixture f;
    f.place(0, 50, 94);
    f.place(1, 40, 94, 100);
    f.place(8, 58, 94, 100);
    CpuWeaponParameters dynamite;
    dynamite.slot = 17;
    dynamite.words[3] = 1;
    dynamite.words[6] = 10;  // radius 36, power 10
    dynamite.words[19] = 5;
    f.weapons.weapons.push_back(dynamite);
    f.stock(17, 1);
    auto w = f.world(0, 1000);
    // Enemy 8 away: (36 − 8) × 10 / 36 = 7, doubled: B = 14. Own 10 away:
    // 7 × 130 / 130 = 7 at skill 100.
    struct Case {
        std::uint8_t living, skill, impatience;
        bool accepted;
    };
    const Case cases[] = {
        {8, 100, 0, false},    // 7 × 153 / 153 = 7 against 14 / 2: not below
        {8, 100, 100, true},   // 7 × 53 / 153 = 2 < 7
        {1, 100, 50, false},   // 7 × 103 / 153 = 4 against 14 / 7 = 2
        {1, 2, 100, true},     // skill 2: own 7 × 32 / 130 = 1; 1 × 20 / 120 = 0
        {9, 100, 100, false},  // an unknown count goes on searching
    };
    for (const Case& c : cases) {
        CpuTask task = task_of(c.living, c.skill, c.impatience);
        auto more = evaluate_cpu_weapon(task, w, 17);
        ASSERT_TRUE(more) << more.error();
        EXPECT_EQ(!*more, c.accepted) << int(c.living) << " " << int(c.impatience);
        EXPECT_EQ(task.best.has_value(), c.accepted);
    }
}

TEST(CpuWeaponChoice, WeaponsPassedOverAndTheFourDrawLimit) {
    Fixture f;
    f.place(0, 50, 94);
    f.place(8, 150, 94);
    for (const std::uint8_t weapon : {14, 15, 16, 19, 13}) {
        CpuWeaponParameters p;
        p.slot = weapon;
        p.words[19] = 1;
        f.weapons.weapons.push_back(p);
        f.stock(weapon, -1);
    }
    f.stock(10, 0);
    world::WorldInputs in = f.world(0, 1000).inputs();
    world::World w(in);
    // None of 14, 15, 16 and 19 is a computer weapon: four draws, no plan.
    CpuTask task = task_of(1, 100, 0);
    const std::uint8_t list[] = {14, 15, 16, 19};
    auto chosen = choose_cpu_weapon(task, w, list, 3);
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(*chosen);
    // A usable weapon among them is found: the enemy 100 away is out of the
    // punch's reach, so no plan comes of it either; a missing descriptor of a
    // usable stocked weapon is an error.
    f.stock(10, 1);
    world::WorldInputs in2 = in;
    world::World w2(in2);
    EXPECT_EQ(evaluate_weapon_plan(w2, 10, 100, 0, task.random_state,
                                   std::span(task.player.navigation.candidates.entries.data(), 1))
                  .error(),
              "CPU evaluator has no checked current descriptor.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine::ai
