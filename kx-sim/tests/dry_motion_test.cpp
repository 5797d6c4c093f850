#include "kx/sim/dry_motion.hpp"

#include <memory>

#include <gtest/gtest.h>

#include "kx/sim/movement_modes.hpp"
#include "kx/sim/obstacle_filters.hpp"
#include "kx/testkit/kelbo.hpp"

#include "pixels.hpp"

namespace kx::sim {
namespace {

using W = KelboMovementWords;

struct DryFixture : ::testing::Test {
    DryFixture() : land(200, 120) {
        land.solid(0, 100, 200, 120);  // floor from row 100
        for (auto& m : footprints.by_class) m = foot.mask();
        table = std::make_unique<ActorTable>();
        ActorTable::clear(*table);
        context.waterline = 1000;
        context.fall_damage = 1;
        context.tick = 1;
    }
    std::expected<void, PreparedControlError> step(PreparedControl& kelbo) {
        auto obstacles = registry_obstacles(footprints, *table, false, 0, {});
        services = std::make_unique<PhysicsServices>(land.view(), footprints, *obstacles_store(std::move(*obstacles)));
        return step_dry_motion(kelbo, *table, *services, context, random);
    }
    std::vector<ObstacleBody>* obstacles_store(std::vector<ObstacleBody> list) {
        obstacles = std::move(list);
        return &obstacles;
    }
    testkit::TestLandscape land;
    testkit::KelboFootprint foot;
    KelboFootprints footprints;
    std::unique_ptr<ActorTable> table;
    std::vector<ObstacleBody> obstacles;
    std::unique_ptr<PhysicsServices> services;
    DryMotionContext context;
    std::uint32_t random = 5;
};

PreparedControl fast_faller(std::int32_t y_pixels, std::int32_t vy, std::uint32_t factor, std::uint32_t health = 100) {
    PreparedControl c = testkit::spawned_kelbo(100, y_pixels, 1, 1, health);
    c.movement.words[W::kMode] = mode::kFastFall;
    c.movement.words[W::kFootprintClass] = 10;
    c.movement.words[W::kAirFallDamage] = factor;
    c.movement.words[W::kVy] = static_cast<std::uint32_t>(vy);
    return c;
}

TEST_F(DryFixture, VelocityIsClampedBeforeTheSweep) {
    PreparedControl c = testkit::spawned_kelbo(100, 60);
    c.movement.words[W::kMode] = mode::kFalling;
    c.movement.words[W::kVx] = static_cast<std::uint32_t>(px(40));
    c.movement.words[W::kVy] = static_cast<std::uint32_t>(px(-40));
    ASSERT_TRUE(step(c));
    EXPECT_EQ(static_cast<std::int32_t>(c.movement.words[W::kVx]), px(32));
    EXPECT_EQ(static_cast<std::int32_t>(c.movement.words[W::kVy]), px(-32));
    EXPECT_EQ(static_cast<std::int32_t>(c.movement.words[W::kX]), px(132));
    EXPECT_EQ(static_cast<std::int32_t>(c.movement.words[W::kY]), px(28));
}

TEST_F(DryFixture, GravityAndLandingOnTheFloor) {
    context.gravity = 0x8000;
    PreparedControl c = testkit::spawned_kelbo(100, 80);
    ASSERT_TRUE(step(c));
    EXPECT_EQ(static_cast<std::int32_t>(c.movement.words[W::kVy]), 0x8000);
    EXPECT_EQ(c.movement.words[W::kGravityActing], 1u);
    c.movement.words[W::kMode] = mode::kFalling;
    for (int t = 0; t < 40 && c.movement.words[W::kMode] == mode::kFalling; ++t) ASSERT_TRUE(step(c));
    EXPECT_EQ(c.movement.words[W::kMode], mode::kLanding);
    EXPECT_EQ(c.movement.words[W::kVy], 0u);
    EXPECT_EQ(static_cast<std::int32_t>(c.movement.words[W::kY]) >> 16, 94);  // footprint rows 88..99
    // At rest on the floor: gravity leaves it alone and it settles.
    ASSERT_TRUE(step(c));
    EXPECT_EQ(c.movement.words[W::kVy], 0u);
    EXPECT_EQ(c.movement.words[W::kSettled], 1u);
}

TEST_F(DryFixture, FallDamageBoundary) {
    struct Case {
        std::int32_t speed;
        std::uint32_t factor, health, dealt, health_after;
    };
    for (const auto& k : {Case{24, 1, 100, 0, 100}, Case{25, 1, 100, 1, 99}, Case{31, 15, 5, 5, 0}}) {
        PreparedControl c = fast_faller(80, px(k.speed), k.factor, k.health);
        ASSERT_TRUE(step(c)) << k.speed;
        EXPECT_EQ(c.binding.health, k.health_after) << k.speed;
        EXPECT_EQ(c.receipt_a[receipt_word::kTag], k.dealt ? 1u : 0u);
        if (k.dealt) {
            EXPECT_EQ(c.receipt_a[receipt_word::kDamage], k.dealt);
        }
        // A flat landing on terrain at 8 pixels per tick or more gets the kelbo up.
        EXPECT_EQ(c.movement.words[W::kMode], mode::kGettingUp) << k.speed;
        EXPECT_EQ(c.movement.words[W::kVy], 0u);
    }
}

// A third hard hit in one step finds both damage receipts taken: it deals no
// damage and the step goes on, the puff still posted.
TEST_F(DryFixture, AHardHitWithBothReceiptsTakenDealsNoDamage) {
    PreparedControl c = fast_faller(80, px(25), 1);  // 1 damage, as in FallDamageBoundary
    c.receipt_a[receipt_word::kTag] = 1;
    c.receipt_b[receipt_word::kTag] = 1;
    ASSERT_TRUE(step(c));
    EXPECT_EQ(c.binding.health, 100u);
    EXPECT_EQ(c.binding.damage_total, 0u);
    std::size_t damage = 0, puffs = 0;
    for (std::size_t m = 0; m < c.message_count(); ++m) {
        damage += c.messages[m].kind == message_kind::kDamage;
        puffs += c.messages[m].kind == message_kind::kTrail;
    }
    EXPECT_EQ(damage, 0u);
    EXPECT_EQ(puffs, 1u);
    EXPECT_EQ(c.movement.words[W::kMode], mode::kGettingUp);
}

TEST_F(DryFixture, ObstacleListBound) {
    for (std::size_t s = 0; s < kActorSlots; ++s)
        table->slots[s] = testkit::spawned_kelbo(static_cast<std::int32_t>(s), 10);
    std::vector<ObstacleBody> extra(112);
    EXPECT_TRUE(registry_obstacles(footprints, *table, false, 0, extra).has_value());
    extra.resize(113);
    auto refused = registry_obstacles(footprints, *table, false, 0, extra);
    ASSERT_FALSE(refused);
    EXPECT_EQ(to_string(refused.error()), "movement session: invalid registry obstacles");
    EXPECT_EQ(registry_obstacles(footprints, *table, true, 3, {})->size(), 47u);
}

TEST_F(DryFixture, WordChecks) {
    PreparedControl c = testkit::spawned_kelbo(100, 60);
    c.movement.words[W::kMode] = 127;
    EXPECT_EQ(to_string(step(c).error()), "unsupported dry motion word +0x8c: 0x7f");
    c.movement.words[W::kMode] = mode::kAirborne;
    EXPECT_EQ(to_string(step(c).error()), "unsupported dry motion word +0x88: 0x1");
    c.movement.words[W::kMode] = mode::kStanding;
    c.fall_damage_factor = 2;
    EXPECT_EQ(to_string(step(c).error()),
              "dry motion service: unavailable prepared movement profile: registry/entry context binding");
}

TEST_F(DryFixture, AFastFallerKnocksAnotherKelboOver) {
    table->slots[1] = testkit::spawned_kelbo(100, 94, 1, 2);
    PreparedControl c = fast_faller(70, px(20), 1);
    ASSERT_TRUE(step(c));
    EXPECT_EQ(table->slots[1].movement.words[W::kMode], mode::kFastFall);
    EXPECT_EQ(table->slots[1].messages[table->slots[1].message_count() - 1].kind, message_kind::kVoice);
}

// A kelbo sliding along the floor pushes the kelbo it meets once a tick and
// then moves on with it; pushing the same unmoved kelbo again in the same
// tick would double both speeds with every pass.
TEST_F(DryFixture, ASlidingKelboPushesAnotherOnceATick) {
    for (const std::int32_t speed : {px(1), px(6)}) {
        table->slots[1] = testkit::spawned_kelbo(100, 94, 1, 2);  // columns 96..103
        PreparedControl c = testkit::spawned_kelbo(108, 94);      // columns 104..111
        c.movement.words[W::kMode] = mode::kDown;
        c.movement.words[W::kFootprintClass] = 10;
        c.movement.words[W::kVx] = static_cast<std::uint32_t>(-speed);
        ASSERT_TRUE(step(c)) << speed;
        const PreparedControl& pushed = table->slots[1];
        EXPECT_EQ(static_cast<std::int32_t>(pushed.movement.words[W::kVx]), -speed) << speed;
        EXPECT_EQ(static_cast<std::int32_t>(c.movement.words[W::kVx]), -speed) << speed;
        EXPECT_EQ(static_cast<std::int32_t>(c.movement.words[W::kX]) >> 16, 108) << speed;
        std::size_t voices = 0;
        for (std::size_t m = 0; m < pushed.message_count(); ++m)
            voices += pushed.messages[m].kind == message_kind::kVoice;
        EXPECT_EQ(voices, 1u) << speed;
    }
}

// A sliding kelbo that keeps pushing a kelbo pinned against a wall: the
// pinned one bounces off the wall and loses its speed every tick, and a push
// that handed it the mover's speed again, for the mover to take back, would
// keep both sliding for ever (the world never rests). The pinned kelbo takes
// no push, so the mover stops against it; a kelbo free to move is still
// pushed (ASlidingKelboPushesAnotherOnceATick).
TEST_F(DryFixture, ASlidingKelboStopsAgainstAKelboPinnedToAWall) {
    context.gravity = 15728;    // 0.24 pixels per tick per tick
    land.solid(0, 0, 96, 100);  // a wall up to column 95
    auto kelbo = [](std::int32_t x) {
        PreparedControl k = testkit::spawned_kelbo(x, 94);
        k.movement.words[W::kMode] = mode::kDown;
        k.movement.words[W::kFootprintClass] = 10;
        k.movement.words[W::kY] |= 0xFFFF;  // flush against the floor, as a landing leaves it
        return k;
    };
    table->slots[1] = kelbo(100);  // columns 96..103, flush against the wall
    table->slots[9] = kelbo(108);  // columns 104..111, flush against the pinned kelbo
    table->slots[9].movement.words[W::kVx] = static_cast<std::uint32_t>(-33889);
    auto tick = [&](std::size_t s) {
        auto listed = registry_obstacles(footprints, *table, true, s, {});
        PhysicsServices physics(land.view(), footprints, *obstacles_store(std::move(*listed)));
        return step_dry_motion(table->slots[s], *table, physics, context, random);
    };
    for (int t = 0; t < 50; ++t, ++context.tick)
        for (std::size_t s : {1u, 9u}) ASSERT_TRUE(tick(s)) << "tick " << t << " slot " << s;
    for (std::size_t s : {1u, 9u}) {
        const auto& w = table->slots[s].movement.words;
        EXPECT_EQ(w[W::kVx], 0u) << "slot " << s;
        EXPECT_EQ(w[W::kVy], 0u) << "slot " << s;
    }
    EXPECT_EQ(static_cast<std::int32_t>(table->slots[1].movement.words[W::kX]) >> 16, 100);
    EXPECT_GE(static_cast<std::int32_t>(table->slots[9].movement.words[W::kX]) >> 16, 108);
}

// Kelbos lying against each other after a blast must come to rest, or the
// turn never changes hands. Two tumbling kelbos exchange their velocities
// as moving bodies do (a push from each to the other would hand each the
// other's grown speed every tick, doubling it until it wraps); a slow mover
// against a kelbo at rest on the floor, whose floor would take the push away
// before it moves, stops instead of keeping the pushed speed for ever.
TEST_F(DryFixture, KelbosLyingAgainstEachOtherComeToRest) {
    context.gravity = 15728;  // 0.24 pixels per tick per tick
    struct Case {
        const char* name;
        std::uint32_t left_mode, right_mode;
        std::int32_t left_vx, right_vx;
        int pit;  // the room on each side in a pit, or none (-1)
    };
    const Case cases[] = {
        {"two tumbling kelbos in a pit", mode::kTumbling, mode::kTumbling, px(2), -px(2), 6},
        {"two tumbling kelbos filling a pit", mode::kTumbling, mode::kTumbling, px(2), -px(2), 0},
        {"two tumbling kelbos with a pixel's room", mode::kTumbling, mode::kFastFall, px(1), -px(3), 1},
        {"two falling kelbos in a pit, one still moving", mode::kFastFall, mode::kDown, 0, -px(3), 6},
        {"a slow mover against a kelbo at rest", mode::kStanding, mode::kDown, 0, -27261, -1},
    };
    for (const Case& c : cases) {
        land = testkit::TestLandscape(200, 120);
        land.solid(0, 100, 200, 120);  // the floor
        if (c.pit >= 0) {
            land.solid(0, 0, 96 - c.pit, 100);     // the pit's walls, up to column 95 less the room
            land.solid(112 + c.pit, 0, 200, 100);  // and from column 112 and the room
        }
        auto kelbo = [](std::int32_t x, std::uint32_t m, std::int32_t vx) {
            PreparedControl k = testkit::spawned_kelbo(x, 94);
            k.movement.words[W::kMode] = m;
            k.movement.words[W::kFootprintClass] = 10;
            k.movement.words[W::kY] |= 0xFFFF;  // flush against the floor, as a landing leaves it
            k.movement.words[W::kVx] = static_cast<std::uint32_t>(vx);
            return k;
        };
        ActorTable::clear(*table);
        table->slots[1] = kelbo(100, c.left_mode, c.left_vx);    // columns 96..103
        table->slots[9] = kelbo(108, c.right_mode, c.right_vx);  // columns 104..111, flush against it
        auto tick = [&](std::size_t s) {
            auto listed = registry_obstacles(footprints, *table, true, s, {});
            PhysicsServices physics(land.view(), footprints, *obstacles_store(std::move(*listed)));
            return step_dry_motion(table->slots[s], *table, physics, context, random);
        };
        std::int64_t fastest = 0;
        for (int t = 0; t < 200; ++t, ++context.tick) {
            for (std::size_t s : {1u, 9u}) {
                ASSERT_TRUE(tick(s)) << c.name << ": tick " << t << " slot " << s;
                fastest = std::max<std::int64_t>(fastest, std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(
                                                              table->slots[s].movement.words[W::kVx]))));
            }
        }
        EXPECT_LE(fastest, px(3)) << c.name << ": the kelbos sped each other up";
        for (std::size_t s : {1u, 9u}) {
            const auto& w = table->slots[s].movement.words;
            EXPECT_EQ(w[W::kVx], 0u) << c.name << ": slot " << s;
            EXPECT_EQ(w[W::kVy], 0u) << c.name << ": slot " << s;
        }
    }
}

// The physics meets a listed kelbo only while it is still the body the list
// was taken from: physics on and the same footprint class.
TEST_F(DryFixture, TheFallMeetsOnlyAKelboStillAsListed) {
    struct Case {
        const char* name;
        void (*change)(PreparedControl&);
        bool met;
    };
    const Case cases[] = {
        {"as listed", [](PreparedControl&) {}, true},
        {"physics off since", [](PreparedControl& k) { k.movement.words[W::kPhysicsOn] = 0; }, false},
        {"another footprint since", [](PreparedControl& k) { k.movement.words[W::kFootprintClass] += 1; }, false},
    };
    for (const Case& k : cases) {
        table->slots[1] = testkit::spawned_kelbo(100, 94, 1, 2);
        const std::uint32_t standing = table->slots[1].movement.words[W::kMode];
        auto listed = registry_obstacles(footprints, *table, false, 0, {});
        ASSERT_TRUE(listed);
        PhysicsServices physics(land.view(), footprints, *obstacles_store(std::move(*listed)));
        k.change(table->slots[1]);
        PreparedControl c = fast_faller(70, px(20), 1);
        ASSERT_TRUE(step_dry_motion(c, *table, physics, context, random)) << k.name;
        EXPECT_EQ(table->slots[1].movement.words[W::kMode] == mode::kFastFall, k.met) << k.name;
        if (!k.met) {
            EXPECT_EQ(table->slots[1].movement.words[W::kMode], standing) << k.name;
        }
    }
}

TEST(ObstacleFilters, MarkedKelboEntries) {
    auto table = std::make_unique<ActorTable>();
    ActorTable::clear(*table);
    table->slots[2] = testkit::spawned_kelbo(100, 94, 1, 3);
    const auto footprint = static_cast<std::uint8_t>(table->slots[2].movement.words[W::kFootprintClass]);
    auto entry = [](std::uint64_t kind, std::uint64_t index, std::uint8_t body_class) {
        ObstacleBody b;
        b.kind = kind;
        b.index = index;
        b.body_class = body_class;
        return b;
    };
    const std::vector<ObstacleBody> list{
        entry(0, 2, footprint),                                 // as listed
        entry(0, 3, footprint),                                 // an empty slot
        entry(0, kActorSlots, footprint),                       // beyond the table
        entry(0, 2, static_cast<std::uint8_t>(footprint + 1)),  // another class
        entry(1, 9, 0),                                         // not a kelbo
    };
    const std::vector<bool> expected{true, false, false, false, true};
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(marked_kelbo_obstacle(list, table.get(), i), expected[i]) << i;
        EXPECT_TRUE(marked_kelbo_obstacle(list, nullptr, i)) << i;  // without a table: every entry
        EXPECT_TRUE(accept_any_obstacle(i));
    }
    EXPECT_FALSE(marked_kelbo_obstacle(list, nullptr, list.size()));  // no entry at all
    table->slots[2].movement.words[W::kPhysicsOn] = 0;
    EXPECT_FALSE(marked_kelbo_obstacle(list, table.get(), 0));
}

}  // namespace
}  // namespace kx::sim

namespace kx::sim {
namespace {

// A kelbo on a rope of 6 segments hanging from (100, 20), pushed sideways.
PreparedControl roped_kelbo() {
    PreparedControl c = testkit::spawned_kelbo(100, 68);
    c.movement.words[W::kMode] = 120;
    c.movement.words[W::kRopeAttached] = 1;
    c.rope_words = {static_cast<std::uint32_t>(px(100)), static_cast<std::uint32_t>(px(20)), 0, 6};
    c.rope_segments[1] = 0x8000;  // straight down
    c.movement.words[W::kVx] = static_cast<std::uint32_t>(px(3));
    return c;
}

TEST(RopePoints, TheChainEndsAtTheRopesLength) {
    // A length that is a multiple of 8 pixels hangs on one more segment than
    // it has whole ones (n + 1); the last one is empty. Otherwise the last
    // segment holds the remainder.
    struct Case {
        std::int32_t length;
        std::uint32_t count;
        std::int32_t end_y;
    };
    for (const Case c :
         {Case{px(40), 6, px(60)}, Case{px(44), 6, px(64)}, Case{px(8), 2, px(28)}, Case{px(2040), 256, px(2060)}}) {
        PreparedControl k = roped_kelbo();
        k.rope_words[2] = static_cast<std::uint32_t>(c.length);
        k.rope_words[3] = c.count;
        const auto points = rope_points(k);
        ASSERT_EQ(points.size(), c.count);
        EXPECT_EQ(points.back(), std::pair(px(100), c.end_y)) << c.length;
        EXPECT_EQ(points[c.count - 2], std::pair(px(100), px(20) + static_cast<std::int32_t>(c.count - 1) * px(8)));
    }
}

TEST_F(DryFixture, RopeSwingIsPinned) {
    context.gravity = 0x6000;
    context.attached_c0 = 0x10000;
    context.attached_c8 = 0x1000;
    PreparedControl c = roped_kelbo();
    std::vector<std::int32_t> trace;
    for (int t = 0; t < 12; ++t) {
        ASSERT_TRUE(step(c)) << t;
        trace.push_back(static_cast<std::int32_t>(c.movement.words[W::kX]));
        trace.push_back(static_cast<std::int32_t>(c.movement.words[W::kY]));
    }
    // Golden values of the integer swing: it rises to the right, slowing down.
    EXPECT_EQ(trace,
              (std::vector<std::int32_t>{6749776, 4450304, 6943744, 4432112, 7133200, 4402544, 7316176, 4362608,
                                         7490656, 4313600, 7655248, 4257200, 7808752, 4195184, 7949872, 4129568,
                                         8078032, 4062368, 8192752, 3995600, 8293984, 3931136, 8381632, 3870752}));
    EXPECT_EQ(c.rope_segments[0], 0u);  // no wrap
}

TEST_F(DryFixture, RopeWrapsAroundTerrainAndNeedsItsCoefficients) {
    PreparedControl c = roped_kelbo();
    EXPECT_EQ(to_string(step(c).error()),
              "dry motion service: unavailable prepared movement profile: attached coefficient C0");
    context.attached_c0 = 0x10000;
    EXPECT_EQ(to_string(step(c).error()),
              "dry motion service: unavailable prepared movement profile: attached coefficient C8");
    context.attached_c8 = 0x1000;
    c.rope_words[3] = 0;
    EXPECT_EQ(to_string(step(c).error()), "unsupported dry motion word +0x114: 0x0");
    c.rope_words[3] = 6;
    land.solid(102, 36, 110, 44);  // a block right of the chain's third point
    c.movement.words[W::kVx] = static_cast<std::uint32_t>(px(12));
    bool wrapped = false;
    for (int t = 0; t < 6 && !wrapped; ++t) {
        ASSERT_TRUE(step(c));
        for (int i = 0; i < 6; ++i) wrapped = wrapped || c.rope_segments[2 * i] != 0;
    }
    EXPECT_TRUE(wrapped);
}

}  // namespace
}  // namespace kx::sim
