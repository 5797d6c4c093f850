/*
 * Pins down how kelbo get their starting places and how a Roster is read afterwards. A
 * PlacementPool gives out packed position keys, one for each 16-bit draw; place_roster checks a
 * configuration, then advances the caller's random state and takes one key per kelbo. The tests
 * replay those draws by hand, so the order of checks and draws is fixed behaviour here. Later
 * tests fill a Roster directly or snapshot an ActorTable. Slots follow (team - 1) * 8 + kelbo - 1,
 * with teams and kelbo counted from 1.
 */
#include "kx/sim/roster.hpp"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "kx/sim/random.hpp"

namespace kx::sim {
namespace {

// Packs a position into one word, x in the high 16 bits and y in the low 16. y must lie in
// 0..65535, or its bits would run into x.
std::int32_t key(std::int32_t x, std::int32_t y) { return static_cast<std::int32_t>((x << 16) | y); }

// Keys differ only in x, which runs 40, 50, 60 and so on, so no two are equal and the pool refuses
// them only for their number.
std::vector<std::int32_t> distinct_keys(std::size_t n) {
    std::vector<std::int32_t> keys;
    for (std::size_t i = 0; i < n; ++i) keys.push_back(key(static_cast<std::int32_t>(40 + 10 * i), 100));
    return keys;
}

// Gives the same health to every kelbo place, including places beyond a team's count; tests then
// overwrite single values.
RosterConfiguration configuration(std::array<std::uint8_t, 6> counts, std::uint16_t health = 100) {
    RosterConfiguration c;
    c.counts = counts;
    for (auto& team : c.health) team.fill(health);
    return c;
}

TEST(PlacementPool, RefusesDuplicatesAndTooManyKeys) {
    const std::vector<std::int32_t> duplicate{5, 7, 5};
    EXPECT_EQ(debug_form(PlacementPool::create(duplicate).error()), "DuplicateKey(5)");
    EXPECT_EQ(debug_form(PlacementPool::create(distinct_keys(129)).error()), "TooManyKeys(129)");
    EXPECT_TRUE(PlacementPool::create(distinct_keys(128)).has_value());
}

// Three keys share the draws in steps of 65535 / 3 = 21845, so 21844 still gives the first key and
// 21845 the second. The top draw 65535 stays with the last key instead of running past the end.
TEST(PlacementPool, TakeSplitsTheDrawRangeEvenly) {
    const std::vector<std::int32_t> keys{11, 22, 33};
    const struct {
        std::uint16_t draw;
        std::int32_t taken;
    } cases[] = {{0, 11}, {21844, 11}, {21845, 22}, {43689, 22}, {43690, 33}, {65535, 33}};
    for (const auto& c : cases) {
        auto pool = *PlacementPool::create(keys);
        EXPECT_EQ(*pool.take(c.draw), c.taken) << c.draw;
    }
}

TEST(PlacementPool, LastKeyFillsTheHoleUntilEmpty) {
    auto pool = *PlacementPool::create(std::vector<std::int32_t>{11, 22, 33});
    EXPECT_EQ(*pool.take(0), 11);
    // Taking 11 from index 0 moves the last key, 33, into its place. Key order therefore depends
    // on earlier draws, and replaying a match needs the same sequence.
    EXPECT_EQ(std::vector<std::int32_t>(pool.keys().begin(), pool.keys().end()), (std::vector<std::int32_t>{33, 22}));
    EXPECT_EQ(*pool.take(65535), 22);
    EXPECT_EQ(*pool.take(0), 33);
    EXPECT_EQ(debug_form(pool.take(0).error()), "Empty");
}

// Teams in play are counted up to the first empty team, so {4, 0, 4} has one team and {0, 4, 4}
// none. The total is checked before single counts: 19 kelbo are reported as a total although six
// teams are in play. The limit per team shrinks with more teams: 8 passes with two, 7 fails with
// three, 4 fails with five.
TEST(PlaceRoster, ValidatesCountsAndHealth) {
    const struct {
        std::array<std::uint8_t, 6> counts;
        const char* error;  // nullptr = valid
    } cases[] = {
        {{8, 8, 0, 0, 0, 0}, nullptr},
        {{6, 7, 1, 0, 0, 0}, "InvalidCount { team: 2, count: 7 }"},
        {{3, 3, 3, 3, 3, 4}, "TooManyRevivo(19)"},
        {{4, 0, 4, 0, 0, 0}, "InvalidTeamCount(1)"},
        {{0, 4, 4, 0, 0, 0}, "InvalidTeamCount(0)"},
        {{2, 2, 0, 2, 0, 0}, "InvalidCount { team: 4, count: 2 }"},
        {{3, 3, 3, 3, 3, 3}, nullptr},
        {{4, 4, 4, 4, 1, 0}, "InvalidCount { team: 1, count: 4 }"},
    };
    for (const auto& c : cases) {
        // Twenty keys cover the largest valid total of 18, so a shortage of placements can't hide
        // a validation error.
        auto pool = *PlacementPool::create(distinct_keys(20));
        std::uint32_t state = 1;
        const auto roster = place_roster(configuration(c.counts), pool, state);
        if (c.error == nullptr) {
            EXPECT_TRUE(roster.has_value());
        } else {
            ASSERT_FALSE(roster.has_value());
            EXPECT_EQ(debug_form(roster.error()), c.error);
            EXPECT_EQ(state, 1u) << "validation draws nothing";
        }
    }
}

TEST(PlaceRoster, HealthBoundsAndCheckOrder) {
    for (const std::uint16_t health : {0, 201}) {
        auto pool = *PlacementPool::create(distinct_keys(4));
        std::uint32_t state = 0;
        auto c = configuration({2, 2, 0, 0, 0, 0});
        // Array indices start at 0 but error messages count from 1, so [1][1] is reported as team
        // 2, kelbo 2.
        c.health[1][1] = health;
        EXPECT_EQ(debug_form(place_roster(c, pool, state).error()),
                  "InvalidHealth { team: 2, kelbo: 2, health: " + std::to_string(health) + " }");
    }
    for (const std::uint16_t health : {1, 200}) {
        auto pool = *PlacementPool::create(distinct_keys(4));
        std::uint32_t state = 0;
        auto c = configuration({2, 2, 0, 0, 0, 0});
        c.health[0][0] = health;
        EXPECT_EQ(place_roster(c, pool, state)->entries[0].health, health);
    }
    // An earlier team's health fault is found before a later team's count fault.
    auto pool = *PlacementPool::create(distinct_keys(8));
    std::uint32_t state = 0;
    auto c = configuration({2, 2, 0, 3, 0, 0});
    c.health[0][1] = 0;
    EXPECT_EQ(debug_form(place_roster(c, pool, state).error()), "InvalidHealth { team: 1, kelbo: 2, health: 0 }");
}

// Four kelbo need four keys and the pool has three. The unchanged state shows that the shortage is
// noticed before the first draw.
TEST(PlaceRoster, MissingPlacements) {
    auto pool = *PlacementPool::create(distinct_keys(3));
    std::uint32_t state = 0;
    EXPECT_EQ(debug_form(place_roster(configuration({2, 2, 0, 0, 0, 0}), pool, state).error()), "MissingPlacements");
    EXPECT_EQ(state, 0u);
}

TEST(PlaceRoster, DrawsOncePerKelboInTeamOrder) {
    const auto keys = distinct_keys(6);
    auto pool = *PlacementPool::create(keys);
    // The copy must be taken before place_roster removes keys from the pool, since the loop below
    // repeats the same draws on it.
    auto expected_pool = pool;
    std::uint32_t state = 12345;
    auto c = configuration({2, 1, 0, 0, 0, 0});
    c.health[1][0] = 77;
    const auto roster = *place_roster(c, pool, state);

    std::uint32_t s = 12345;
    // Team 1 has kelbo in slots 0 and 1, and team 2 starts at slot 8; the six unused slots between
    // them cost no draw.
    const std::size_t slots[] = {0, 1, 8};
    for (const auto slot : slots) {
        s = lcg_advance(s);
        // The state advances first, then bits 8..23 of the new value form the draw. Using the old
        // state or other bits would pick different keys.
        const std::int32_t k = *expected_pool.take(static_cast<std::uint16_t>((s >> 8) & 0xFFFF));
        const RosterEntry& e = roster.entries[slot];
        // Positions are 16.16 fixed point: a key with x = 40 gives 40 * 65536 = 2621440.
        EXPECT_EQ(e.x, (k >> 16) * 65536);
        EXPECT_EQ(e.y, (k & 0xFFFF) * 65536);
        EXPECT_EQ(e.occupancy, occupancy::kOccupied);
        EXPECT_EQ(e.team, slot / 8 + 1);
        EXPECT_EQ(e.kelbo, slot % 8 + 1);
        EXPECT_EQ(e.damage_total, 0);
    }
    EXPECT_EQ(state, s);
    EXPECT_EQ(roster.entries[8].health, 77);
    EXPECT_EQ(pool.count(), 3u);
    EXPECT_EQ(roster.entries[2].occupancy, occupancy::kEmpty);
    // An unused slot must equal a default entry in full, so no position or health is left in it.
    EXPECT_EQ(roster.entries[2], RosterEntry{});
    EXPECT_EQ(roster.kelbo_counts, (std::array<std::uint8_t, 6>{2, 1, 0, 0, 0, 0}));
}

TEST(PlaceRoster, FacingSplitsAtTheMiddleColumn) {
    for (const auto& [x, facing] : {std::pair{959, 1}, std::pair{960, -1}}) {
        // Both keys have the same x, so the facing doesn't depend on which key is drawn; y differs
        // because the pool refuses duplicates.
        const std::vector<std::int32_t> keys{key(x, 5), key(x, 6)};
        auto pool = *PlacementPool::create(keys);
        std::uint32_t state = 0;
        const auto roster = *place_roster(configuration({1, 1, 0, 0, 0, 0}), pool, state);
        EXPECT_EQ(roster.entries[0].facing, facing) << x;
        EXPECT_EQ(roster.entries[8].facing, facing) << x;
    }
}

// Builds team 1 from pairs of kelbo number, counted from 1, and health. Team 2 has a count of 1
// but no occupied entry.
Roster roster_with(std::uint8_t count, std::initializer_list<std::pair<std::uint8_t, std::int32_t>> kelbo_health) {
    Roster roster;
    roster.kelbo_counts = {count, 1, 0, 0, 0, 0};
    for (const auto& [kelbo, health] : kelbo_health) {
        auto& e = roster.entries[kelbo - 1];
        e.occupancy = occupancy::kOccupied;
        e.health = health;
        e.team = 1;
        e.kelbo = kelbo;
    }
    return roster;
}

TEST(Roster, NextLivingKelbo) {
    const auto two_dead = roster_with(4, {{1, 0}, {2, 0}, {3, 50}, {4, 50}});
    // The search starts after the previous kelbo and wraps at the team's count: after 4 it passes
    // the dead 1 and 2 and finds 3. A previous value of 0 starts at kelbo 1, and one above the
    // count finds nothing.
    EXPECT_EQ(two_dead.next_living_kelbo(1, 4), 3);
    EXPECT_EQ(two_dead.next_living_kelbo(1, 0), 3);
    EXPECT_EQ(two_dead.next_living_kelbo(1, 3), 4);
    EXPECT_EQ(two_dead.next_living_kelbo(1, 5), std::nullopt);
    EXPECT_EQ(two_dead.next_living_kelbo(0, 0), std::nullopt);
    EXPECT_EQ(two_dead.next_living_kelbo(7, 0), std::nullopt);
    EXPECT_EQ(two_dead.next_living_kelbo(3, 0), std::nullopt) << "team without revivo";

    const auto only_second = roster_with(4, {{1, 0}, {2, 9}, {3, 0}, {4, 0}});
    EXPECT_EQ(only_second.next_living_kelbo(1, 2), 2) << "the previous kelbo comes last";

    auto excluded = roster_with(2, {{1, 10}, {2, 10}});
    // Health alone doesn't make a kelbo eligible: kelbo 2 still has 10 but is skipped once
    // excluded, so the search comes back to 1.
    excluded.entries[1].occupancy = occupancy::kExcluded;
    EXPECT_EQ(excluded.next_living_kelbo(1, 1), 1);
    excluded.entries[0].occupancy = occupancy::kEmpty;
    EXPECT_EQ(excluded.next_living_kelbo(1, 1), std::nullopt);
}

TEST(Roster, SnapshotCopiesOccupiedSlots) {
    auto table = std::make_unique<ActorTable>();
    ActorTable::clear(*table);
    auto& control = table->slots[9];
    control = PreparedControl{};
    control.binding_present = 1;
    // The controller keeps health as an unsigned word; the snapshot must read it back as signed,
    // so -3 stays below zero.
    control.binding.health = static_cast<std::uint32_t>(-3);
    control.binding.damage_total = 40;
    control.movement.words[KelboMovementWords::kX] = 0x00500000;
    control.movement.words[KelboMovementWords::kY] = 0x00600000;
    control.movement.words[KelboMovementWords::kFacing] = static_cast<std::uint32_t>(-1);
    // The counts name kelbo in slots 0 and 8 as well, but those slots are empty in the table.
    // Their entries stay default, so occupancy comes from the table, while the counts are passed
    // through.
    const std::array<std::uint8_t, 6> counts{1, 2, 0, 0, 0, 0};
    const Roster roster = roster_snapshot(*table, counts);
    EXPECT_EQ(roster.kelbo_counts, counts);
    EXPECT_EQ(roster.entries[9], (RosterEntry{0x00500000, 0x00600000, -3, 40, -1, 2, 2, occupancy::kOccupied}));
    for (std::size_t s = 0; s < kActorSlots; ++s) {
        if (s != 9) {
            EXPECT_EQ(roster.entries[s], RosterEntry{}) << s;
        }
    }
    EXPECT_EQ(roster.teams_in_play(), 2u);
}

TEST(RosterDeathTest, SnapshotOfAnUnboundActorIsABrokenInvariant) {
    auto table = std::make_unique<ActorTable>();
    ActorTable::clear(*table);
    // This makes the slot occupied without setting binding_present, so there is no health to copy
    // and the snapshot aborts instead of returning an error.
    table->slots[0] = PreparedControl{};
    EXPECT_DEATH(roster_snapshot(*table, {1, 1, 0, 0, 0, 0}), "match actors have bound health");
}

}  // namespace
}  // namespace kx::sim
