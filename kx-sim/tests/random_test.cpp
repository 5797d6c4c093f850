/*
 * Fixes the output of the random generator and the ways a draw is cut down to a range, since a
 * changed value would change each result derived from it.
 */
#include "kx/sim/random.hpp"

#include <gtest/gtest.h>

namespace kx::sim {
namespace {

TEST(Random, FirstDrawsFromZero) {
    const std::uint32_t first = lcg_advance(0);
    EXPECT_EQ(first, 1013904223u);
    EXPECT_EQ(lcg_advance(first), 1196435762u);
}

TEST(Random, DoubleAdvanceEqualsTwoAdvances) {
    std::uint32_t state = 0;
    for (int i = 0; i < 1000; ++i) {
        // A separate generator spreads the tested states, so the loop does not depend on the
        // function under test.
        state = state * 2654435761u + 12345u;
        EXPECT_EQ(lcg_double_advance(state), lcg_advance(lcg_advance(state)));
        EXPECT_EQ(lcg_first_low16(state), static_cast<std::uint16_t>(lcg_advance(state)));
    }
    EXPECT_EQ(lcg_double_advance(0xFFFFFFFFu), lcg_advance(lcg_advance(0xFFFFFFFFu)));
}

TEST(Random, DrawForms) {
    // Bit 16 alone decides the coin: clear gives true, set gives false.
    EXPECT_TRUE(draw::coin(0xFFFEFFFFu));
    EXPECT_FALSE(draw::coin(0x10000u));
    EXPECT_EQ(draw::percent(1023), 23u);
    EXPECT_EQ(draw::low_byte_mod(0x1FF, 21), 255u % 21u);
    EXPECT_EQ(draw::high_half_mod(0x00050000u, 3), 2u);
    EXPECT_EQ(draw::low_half_mod(0xABCD1234u, 1856), 0x1234u % 1856u);
    EXPECT_EQ(draw::centred_offset(0), -32768);
    EXPECT_EQ(draw::centred_offset(0xFFFF), 32767);
    EXPECT_EQ(draw::centred_middle(0xFFFFFF00u), 32767);
    EXPECT_EQ(draw::shifted(0xFFFFFFFFu), 0xFFFFFFu);
    EXPECT_EQ(draw::masked(0xFFu, 15), 15u);
}

}  // namespace
}  // namespace kx::sim
