/*
 * Builds weapon pools from an offered list and two tables, then draws from them with a random
 * state that the caller owns and each take moves forward. Hand-built pools and candidate lists
 * check how a 16-bit draw is scaled onto running weight sums. The descriptor tests go another way:
 * keyed cells are set first, and the blast and ballistic results are then computed from them, so a
 * later set changes the next answer. Failures come back as values and are compared by their debug
 * text.
 */
#include "kx/sim/cpu_weapons.hpp"

#include <gtest/gtest.h>

#include "kx/sim/crate_candidates.hpp"
#include "kx/sim/random.hpp"

namespace kx::sim {
namespace {

// Both tables are indexed by weapon number and start at zero, so a weapon that a test doesn't fill
// in has neither stock nor weight and stays out of the pool.
struct Tables {
    std::array<std::int32_t, 49> stock{};
    std::array<std::int32_t, 49> weights{};
};

// The factor is the stock plus one: 5 gives 6, 19 gives 20 and 20 gives 21, the same factor as
// unlimited stock.
TEST(CpuWeaponPool, WeightsByStockAndWeaponsLeftOut) {
    Tables t;
    t.stock[1] = 5;
    t.weights[1] = 10;  // 10 × 6
    t.stock[2] = 20;
    t.weights[2] = 10;  // 10 × 21
    t.stock[3] = -1;
    t.weights[3] = 10;  // unlimited: × 21
    t.stock[4] = 19;
    t.weights[4] = 1;  // × 20
    t.stock[5] = 0;
    t.weights[5] = 10;  // no stock
    t.stock[6] = 3;
    t.weights[6] = 0;  // no weight
    t.stock[7] = 3;
    t.weights[7] = -4;  // negative weight
    t.stock[8] = -1;
    // 0x08000000 × 21 is 2818572288, which as a signed 32-bit value is -1476395008, so the entry
    // drops out like a negative weight.
    t.weights[8] = 0x08000000;  // × 21 wraps negative
    // Weapons 1 and 2 come twice, yet the pool holds them once and with unsummed weights: weapon 1
    // stays at 60, not 120.
    const std::uint8_t offered[] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2};
    auto pool = CpuWeaponPool::create(offered, t.stock, t.weights);
    ASSERT_TRUE(pool);
    ASSERT_EQ(pool->count, 4u);
    EXPECT_EQ(pool->entries[0], (CpuPoolEntry{1, 60}));
    EXPECT_EQ(pool->entries[1], (CpuPoolEntry{2, 210}));
    EXPECT_EQ(pool->entries[2], (CpuPoolEntry{3, 210}));
    EXPECT_EQ(pool->entries[3], (CpuPoolEntry{4, 20}));
    EXPECT_EQ(pool->entries[4], CpuPoolEntry{});
}

TEST(CpuWeaponPool, InvalidNumbersAfterValidOnes) {
    Tables t;
    t.stock.fill(1);
    t.weights.fill(1);
    // 49 is the first number past the tables' last index, 48. One bad number fails the whole
    // creation, even after valid ones.
    for (const std::uint8_t bad : {std::uint8_t{0}, std::uint8_t{49}, std::uint8_t{200}}) {
        const std::uint8_t offered[] = {1, 2, bad};
        auto pool = CpuWeaponPool::create(offered, t.stock, t.weights);
        ASSERT_FALSE(pool);
        EXPECT_EQ(debug_form(pool.error()), "InvalidWeapon(" + std::to_string(bad) + ")");
    }
}

TEST(CpuWeaponPool, OneDrawPerTake) {
    Tables t;
    t.stock[9] = 1;
    t.weights[9] = 3;
    const std::uint8_t offered[] = {9};
    auto pool = CpuWeaponPool::create(offered, t.stock, t.weights);
    ASSERT_TRUE(pool);
    std::uint32_t state = 77;
    auto first = pool->take(state);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, std::optional<std::uint8_t>(9));
    EXPECT_EQ(state, lcg_advance(77));
    EXPECT_EQ(pool->count, 0u);
    // Taking from an empty pool is a success holding no weapon, and it still uses up a draw. The
    // random sequence therefore doesn't depend on whether anything was left.
    auto second = pool->take(state);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->has_value());
    EXPECT_EQ(state, lcg_advance(lcg_advance(77)));
}

TEST(CpuWeaponPool, DrawFollowsRunningSumsAndRefillsFromTheEnd) {
    // Weights 1, 1, 2: draws below 16384 pick the first, below 32768 the
    // second, the rest the third. The last entry moves into the taken place.
    CpuWeaponPool pool;
    pool.entries[0] = {4, 1};
    pool.entries[1] = {5, 1};
    pool.entries[2] = {6, 2};
    pool.count = 3;
    // A state whose next draw lands in the second band.
    std::uint32_t state = 0;
    for (std::uint32_t s = 0;; ++s) {
        // Repeats the draw that take makes: advance the state first, then use bits 8 to 23. The
        // state kept is the one before the advance, because take advances it again.
        const std::uint32_t d = (lcg_advance(s) >> 8) & 0xFFFFu;
        if (d >= 16384 && d < 32768) {
            state = s;
            break;
        }
    }
    auto taken = pool.take(state);
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, std::optional<std::uint8_t>(5));
    ASSERT_EQ(pool.count, 2u);
    // Weapon 6 moves from place 2 into place 1 and its old place is cleared, so the pool's order
    // changes after a take.
    EXPECT_EQ(pool.entries[1], (CpuPoolEntry{6, 2}));
    EXPECT_EQ(pool.entries[2], CpuPoolEntry{});
}

TEST(CpuWeaponPool, StoredInvalidWeaponAndOverflowReach) {
    CpuWeaponPool broken;
    // Written straight into the entries because create would refuse the number 60. The error
    // appears when the entry is drawn, after the state has already advanced.
    broken.entries[0] = {60, 5};
    broken.count = 1;
    std::uint32_t state = 1;
    auto bad = broken.take(state);
    ASSERT_FALSE(bad);
    EXPECT_EQ(debug_form(bad.error()), "InvalidWeapon(60)");
    EXPECT_EQ(state, lcg_advance(1));

    // Unlimited stock multiplies by 21: 1560 stays within a 16-bit running
    // sum, 1561 does not.
    Tables t;
    t.stock[1] = -1;
    const std::uint8_t offered[] = {1};
    // 1560 × 21 is 32760, within the signed limit of 32767, while 1561 × 21 is 32781. Creation
    // succeeds for both, and the overflow surfaces in take.
    for (const auto& [weight, overflows] : {std::pair{1560, false}, std::pair{1561, true}}) {
        t.weights[1] = weight;
        auto pool = CpuWeaponPool::create(offered, t.stock, t.weights);
        ASSERT_TRUE(pool);
        std::uint32_t s = 5;
        auto r = pool->take(s);
        EXPECT_EQ(!r.has_value(), overflows) << weight;
        if (!r) {
            EXPECT_EQ(debug_form(r.error()), "WeightOverflow");
        }
    }
}

TEST(CrateCandidates, SelectBoundsAndTotals) {
    CrateCandidates empty;
    EXPECT_EQ(empty.select(0).value(), std::nullopt);
    CrateCandidates two;
    two.push({1, 3, 1});
    two.push({1, 4, 3});
    // The weights total 4, so the first candidate owns a quarter of the 65536 draws, 0 to 16383.
    EXPECT_EQ(two.select(16383).value()->weapon, 3);
    EXPECT_EQ(two.select(16384).value()->weapon, 4);
    EXPECT_EQ(two.select(65535).value()->weapon, 4);
    CrateCandidates huge;
    huge.push({1, 1, 0x7FFFFFFF});
    huge.push({1, 2, 1});
    EXPECT_FALSE(huge.select(0));
}

CpuWeaponDescriptor descriptor_with(std::initializer_list<std::pair<std::uint32_t, std::int32_t>> cells) {
    CpuWeaponDescriptor d;
    // set reports whether the key has a cell, so a mistyped key in a test's list shows up as a
    // failure here.
    for (const auto& [key, value] : cells) EXPECT_TRUE(d.set(key, value));
    return d;
}

TEST(CpuWeaponDescriptor, CellsAndBlastEstimate) {
    auto d = descriptor_with({{136, 30}, {284, 5}, {316, 10}, {276, 1}, {152, 7}});
    EXPECT_EQ(d.word(136), std::optional<std::int32_t>(30));
    EXPECT_EQ(d.word(0x10000 + 136), std::optional<std::int32_t>(30));  // low 16 bits compared
    EXPECT_EQ(d.word(137), std::nullopt);
    EXPECT_FALSE(d.set(140, 1));
    // 152 equals 4 × 30 + 32, the form also expected of blast_extent below, and 80 equals 30 + 5 ×
    // 10.
    EXPECT_EQ(d.blast(false), (std::pair<std::int32_t, std::int32_t>{152, 80}));
    EXPECT_EQ(d.blast(true), (std::pair<std::int32_t, std::int32_t>{30, 7}));
    d.set(276, 0);
    EXPECT_EQ(d.blast(false), (std::pair<std::int32_t, std::int32_t>{76, 30}));
}

TEST(CpuWeaponDescriptor, BallisticSearchParameters) {
    CpuBallisticRequest request;
    request.first = 1000;
    request.second = -300;
    request.bytes = {1, 2, 3, 4};
    request.pass_through = {8, 9};

    auto d = descriptor_with({{176, 50}, {184, 33}, {136, 20}, {192, 2500}, {104, 7}, {276, 1}, {476, 3}});
    const auto fixed = d.ballistic_search(request);
    EXPECT_EQ(fixed.first_scaled, 500);
    // 33 percent becomes 21626 in 16.16 form. -300 × 21626 shifted right by 16 gives -99, since
    // the shift rounds down; a division would give -98.
    EXPECT_EQ(fixed.second_scaled, static_cast<std::int32_t>((-300LL * (33 * 65536 / 100)) >> 16));
    EXPECT_EQ(fixed.blast_extent, 4 * 20 + 32);
    // 2500 thousandths become 2.5 in 16.16 form, 163840. Start and end are equal, so the range
    // holds a single timer value.
    EXPECT_EQ(fixed.timer_start, 2500 * 65536 / 1000);
    EXPECT_EQ(fixed.timer_end, fixed.timer_start);
    EXPECT_EQ(fixed.timer_step, 65536);
    EXPECT_TRUE(fixed.timer && fixed.timer_copy && fixed.kind && fixed.cell_476 && !fixed.child_mode_2);
    EXPECT_EQ(fixed.child_offset, -40 * 65536);
    // The last two request bytes come back swapped, while the pass-through pair keeps its order.
    EXPECT_EQ(fixed.bytes, (std::array<std::uint8_t, 4>{1, 2, 4, 3}));
    EXPECT_EQ(fixed.pass_through, (std::array<std::uint8_t, 2>{8, 9}));

    // Three cells change together, so the expectations below hold for the combination and don't
    // show which cell causes which result.
    d.set(124, 1 << 18);
    d.set(276, 2);
    d.set(104, 4);
    const auto short_range = d.ballistic_search(request);
    // In 16.16 form the range runs from about 0.1 to 3 in steps of about 0.4.
    EXPECT_EQ(short_range.timer_start, 0x1999);
    EXPECT_EQ(short_range.timer_end, 3 * 65536);
    EXPECT_EQ(short_range.timer_step, 0x6666);
    EXPECT_FALSE(short_range.timer || short_range.kind);
    EXPECT_TRUE(short_range.child_mode_2);
    EXPECT_EQ(short_range.child_offset, 8 * 65536);

    // The descriptor is left as it was, so the new range of 1 to 5 comes from the request alone.
    request.selectable_timer = 1;
    const auto selectable = d.ballistic_search(request);
    EXPECT_EQ(selectable.timer_start, 65536);
    EXPECT_EQ(selectable.timer_end, 5 * 65536);
    EXPECT_TRUE(selectable.timer);
}

}  // namespace
}  // namespace kx::sim
