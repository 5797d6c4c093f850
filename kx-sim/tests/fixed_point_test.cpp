/*
 * Pins the 16.16 fixed-point helpers and the phase and vector functions to exact integer results.
 * Multiplication wraps silently, while division returns an error that the tests read by kind and
 * by text. A phase counts 65536 units to a full turn: phase_vector turns it into a vector, and
 * vector_phase finds the phase of a vector again.
 */
#include "kx/sim/fixed_point.hpp"

#include <gtest/gtest.h>

#include "kx/sim/vectors.hpp"

namespace kx::sim {
namespace {

TEST(FixedPoint, MultiplyShiftsTowardMinusInfinityAndWraps) {
    // The raw product -1 / 65536 is shifted down to -1, where truncation would give 0.
    EXPECT_EQ(fixed_mul(-1, 1), -1);
    EXPECT_EQ(fixed_mul(65536, 65536), 65536);
    EXPECT_EQ(fixed_mul(3 * 65536, -(65536 / 2)), -(3 * 65536 / 2));
    // 32768.0 × 2.0 = 65536.0 does not fit: the low 32 bits of 2^32 are 0.
    EXPECT_EQ(fixed_mul(INT32_MIN, -131072), 0);
    // 32767.0 × 2.0 = 65534.0 keeps only its low 32 bits and reads as -2.0.
    EXPECT_EQ(fixed_mul(0x7FFF0000, 0x20000), static_cast<std::int32_t>(0xFFFE0000u));
}

TEST(FixedPoint, DivideIsCheckedAndTruncatesTowardZero) {
    EXPECT_EQ(fixed_div(1, 0).error().kind, FixedDivisionError::Kind::DivideByZero);
    EXPECT_EQ(fixed_div(0x7FFF0000, 0x8000).error().kind, FixedDivisionError::Kind::QuotientOverflow);
    EXPECT_EQ(fixed_div(-65536, 131072).value(), -32768);
    // The raw quotient is -65536 / 131072 = -0.5, which truncates to 0; a shift would have given
    // -1.
    EXPECT_EQ(fixed_div(-1, 131072).value(), 0);
    // -32768.0 / -1.0 = 32768.0 is one raw unit above INT32_MAX.
    EXPECT_EQ(fixed_div(INT32_MIN, -65536).error().kind, FixedDivisionError::Kind::QuotientOverflow);
    EXPECT_EQ(fixed_div(INT32_MIN, 65536).value(), INT32_MIN);
}

TEST(FixedPoint, DivisionErrorTexts) {
    EXPECT_EQ(to_string(FixedDivisionError{FixedDivisionError::Kind::DivideByZero}),
              "fixed division denominator is zero");
    EXPECT_EQ(to_string(FixedDivisionError{FixedDivisionError::Kind::QuotientOverflow}),
              "fixed division quotient exceeds a signed word");
    EXPECT_EQ(debug_form(FixedDivisionError{FixedDivisionError::Kind::QuotientOverflow}), "QuotientOverflow");
}

struct PhaseCase {
    std::uint32_t phase;
    std::int32_t x;
    std::int32_t y;
};

TEST(Vectors, PhaseVectorBitExact) {
    // Components are cut toward zero: 65536 × sin 45° = 46340.95 gives 46340. Phases beyond a full
    // turn wrap, so 0x14000 equals 0x4000.
    const PhaseCase cases[] = {
        {0, 0, -65536},          {0x4000, 65536, 0},     {0x8000, 0, 65536},       {0xC000, -65536, 0},
        {0x2000, 46340, -46340}, {0x6000, 46340, 46340}, {0xE000, -46340, -46340}, {0x1000, 25079, -60547},
        {1, 6, -65535},          {0xFFFF, -6, -65535},   {0x14000, 65536, 0},      {0xA000, -46340, 46340},
    };
    for (const auto& c : cases) {
        const auto [x, y] = phase_vector(c.phase);
        EXPECT_EQ(x, c.x) << std::hex << c.phase;
        EXPECT_EQ(y, c.y) << std::hex << c.phase;
    }
}

TEST(Vectors, PhaseVectorIsSymmetric) {
    for (std::uint32_t p = 0; p < 0x10000; p += 97) {
        const auto [x, y] = phase_vector(p);
        // For p = 0 this is a whole turn, which must read as phase 0.
        const auto [mx, my] = phase_vector(0x10000 - p);
        EXPECT_EQ(x, -mx) << p;
        EXPECT_EQ(y, my) << p;
    }
}

TEST(Vectors, VectorPhase) {
    EXPECT_FALSE(vector_phase(0, 0).has_value());
    struct Case {
        std::int32_t x, y, phase;
    };
    // The result is signed, with phase 0 along +y, and is cut toward zero: (3, 4) lies just under
    // 6712 and gives 6711.
    const Case cases[] = {
        {0, 65536, 0}, {65536, 0, 16384},    {-65536, 0, -16384},    {0, -65536, 32768},     {65536, 65536, 8192},
        {3, 4, 6711},  {1, -1000000, 32767}, {-1, -1000000, -32767}, {INT32_MIN, 0, -16384},
    };
    for (const auto& c : cases) EXPECT_EQ(vector_phase(c.x, c.y), c.phase) << c.x << "," << c.y;
}

TEST(Vectors, DirectionRoundTrip) {
    // The direction of phase θ is (sin θ, cos θ); its phase is θ again (within a unit).
    for (std::uint32_t p = 1; p < 0x8000; p += 251) {
        // p stays below half a turn because larger phases would come back negative.
        const auto [x, y] = phase_vector(p);
        const auto back = vector_phase(x, -y);
        ASSERT_TRUE(back.has_value());
        EXPECT_LE(std::abs(*back - static_cast<std::int32_t>(p)), 2) << p;
    }
}

TEST(Vectors, NormalizeVector) {
    EXPECT_FALSE(normalize_vector(0, 0).has_value());
    EXPECT_EQ(normalize_vector(65536, 0), (UnitVector{65536, 0, 65536}));
    EXPECT_EQ(normalize_vector(-3, 0), (UnitVector{-65536, 0, 3}));
    // The components need the uncut length: 2^32 / 92681 would give 46341.
    EXPECT_EQ(normalize_vector(65536, 65536), (UnitVector{46340, 46340, 92681}));
    // The length 2^31 does not fit a signed word and wraps to INT32_MIN.
    EXPECT_EQ(normalize_vector(0, INT32_MIN), (UnitVector{0, -65536, INT32_MIN}));
    EXPECT_EQ(normalize_vector(3, -4), (UnitVector{39321, -52428, 5}));
}

TEST(Vectors, SlopePhase) {
    EXPECT_EQ(slope_phase(0), 0);
    EXPECT_EQ(slope_phase(65536), 8192);
    // Even the steepest slope stays short of the quarter turn, 16384.
    EXPECT_EQ(slope_phase(INT32_MAX), 16383);
    EXPECT_EQ(slope_phase(INT32_MIN), -16383);
}

TEST(TickIndexType, OrdersByValue) {
    EXPECT_LT(TickIndex{1}, TickIndex{2});
    EXPECT_EQ(TickIndex{}, TickIndex{0});
}

}  // namespace
}  // namespace kx::sim
