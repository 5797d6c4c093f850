#include "kx/sim/shuffle_bags.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace kx::sim {
namespace {

std::vector<std::int32_t> available(const ShuffleBag16& bag) {
    return {bag.available.begin(), bag.available.begin() + bag.available_len};
}
std::vector<std::int32_t> dealt(const ShuffleBag16& bag) {
    return {bag.dealt.begin(), bag.dealt.begin() + bag.dealt_len};
}

TEST(ShuffleBag, DealsWithoutReplacementAndRefillsInDealtOrder) {
    const std::int32_t cards[] = {10, 20, 30};  // a, b, c
    ShuffleBag16 bag = ShuffleBag16::of(cards);
    EXPECT_EQ(shuffle_bag_draw(bag, 1).value(), 20);
    EXPECT_EQ(available(bag), (std::vector<std::int32_t>{10, 30}));
    EXPECT_EQ(dealt(bag), (std::vector<std::int32_t>{20}));
    // c is now at index 1, a at 0; the high bits of the argument are ignored.
    EXPECT_EQ(shuffle_bag_draw(bag, 0xABCD0001u).value(), 30);
    EXPECT_EQ(shuffle_bag_draw(bag, 7).value(), 10);
    EXPECT_EQ(available(bag), (std::vector<std::int32_t>{20, 30, 10}));
    EXPECT_TRUE(dealt(bag).empty());
}

TEST(ShuffleBag, EmptyBagsAnswerWithoutDividing) {
    ShuffleBag16 deck;
    EXPECT_EQ(debug_form(shuffle_bag_draw(deck, 5).error()), "EmptyShuffleBag");
    CrateHealthBag health;
    EXPECT_FALSE(health.draw(5).has_value());
    SpecialCrateBag special;
    EXPECT_FALSE(special.draw(0x1234).has_value());
    EXPECT_EQ(special, SpecialCrateBag{});
}

TEST(ShuffleBag, CrateBagsReadTheirOwnBits) {
    // Direction: bits 8..23, so the low byte changes nothing.
    for (std::uint32_t low : {0x00u, 0xFFu}) {
        CrateDirectionBag bag = CrateDirectionBag::fresh();
        EXPECT_EQ(bag.deal(0x100u | low).value(), 1);
        EXPECT_EQ(bag.deal(low).value(), 0);  // the last card refills the bag
        EXPECT_EQ(bag.available_len, 2);
    }
    // Health: bits 0..15; five of six cards are 0.
    CrateHealthBag health = CrateHealthBag::fresh();
    EXPECT_EQ(health.draw(0x10005u).value(), 1);
    EXPECT_EQ(health.available_len, 5);
    // Special: a plain card is an absent weapon, others their weapon.
    SpecialCrateBag special;
    special.available[0] = {0, 0};
    special.available[1] = {1, 47};
    special.available_len = 2;
    EXPECT_EQ(special.draw(0x100u).value(), (SpecialCrateCard{1, 47}));
    EXPECT_EQ(special.draw(0).value(), (SpecialCrateCard{0, 0}));
}

TEST(ShuffleBag, BoobyTrapDeckFollowsThePercentage) {
    const struct {
        std::uint8_t percentage;
        std::size_t zeros;
        std::size_t ones;
    } cases[] = {{0, 10, 0}, {5, 9, 1}, {25, 7, 3}, {100, 0, 10}, {101, 0, 11}, {150, 0, 15}, {151, 0, 0}, {255, 0, 0}};
    for (const auto& c : cases) {
        const ShuffleBag16 deck = booby_trap_deck(c.percentage);
        std::vector<std::int32_t> expected(c.zeros, 0);
        expected.insert(expected.end(), c.ones, 1);
        EXPECT_EQ(available(deck), expected) << int(c.percentage);
        EXPECT_EQ(deck.dealt_len, 0);
    }
}

}  // namespace
}  // namespace kx::sim
