/*
 * Checks the two text readers for theme sidecars, one yielding a friction number and the other
 * three colour bytes. Test strings become byte spans, go through a parser, and are compared with
 * an expected value or the exact error text. The friction reader falls back to a default when no
 * number leads the text, while the colour reader reports a missing component as an error. Both
 * share the size limit and the signed 32-bit range check.
 */
#include "kx/formats/theme_sidecar.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "kx/testkit/theme_sidecar.hpp"

namespace kx::formats {
namespace {

// The span borrows the characters, so the string behind the view must outlive the parse. Its
// length comes from the view, not from a terminator.
std::span<const std::uint8_t> sidecar_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(ThemeFriction, ReadsTheFirstNumberOrDefaults) {
    struct Case {
        std::string text;
        std::int32_t friction;
        bool defaulted;
    };
    // Trailing text is ignored, so 12,5 stops at the comma and gives 12. The lowest value is
    // spelled -2147483647 - 1 because 2147483648 does not fit a 32-bit int.
    const Case cases[] = {
        {"", 96, true},
        {" \t\r\n\v\f", 96, true},
        {"-", 96, true},
        {"+x", 96, true},
        {"abc 12", 96, true},
        {" 42 and further words", 42, false},
        {"+7", 7, false},
        {"-2147483648", -2147483647 - 1, false},
        {"2147483647", 2147483647, false},
        {"0000000000000000000093", 93, false},
        {"12,5", 12, false},
    };
    for (const auto& c : cases) {
        auto result = theme_sidecar::parse_friction(sidecar_bytes(c.text));
        ASSERT_TRUE(result) << c.text;
        EXPECT_EQ(result->friction, c.friction) << c.text;
        EXPECT_EQ(result->defaulted, c.defaulted) << c.text;
    }
}

TEST(ThemeFriction, OverflowNamesWhereTheNumberBegins) {
    auto plain = theme_sidecar::parse_friction(sidecar_bytes("  2147483648"));
    ASSERT_FALSE(plain);
    EXPECT_EQ(to_string(plain.error()), "theme decimal at byte 2 exceeds signed 32-bit range");
    // The reported offset includes the sign: one blank precedes the minus, so the number begins at
    // byte 1, not at the digit in byte 2.
    auto signed_number = theme_sidecar::parse_friction(sidecar_bytes(" -2147483649"));
    ASSERT_FALSE(signed_number);
    EXPECT_EQ(to_string(signed_number.error()), "theme decimal at byte 1 exceeds signed 32-bit range");
}

TEST(ThemeSidecar, SizeLimitIsCheckedFirst) {
    std::string text(4096, ' ');
    // The only digit is the last byte allowed, so this passes only if the limit is inclusive and
    // all 4096 bytes are scanned.
    text[4095] = '5';
    auto friction = theme_sidecar::parse_friction(sidecar_bytes(text));
    ASSERT_TRUE(friction);
    EXPECT_EQ(friction->friction, 5);

    // The 5 is still there to be read as friction, and the colour reader would lack components,
    // yet both must report the size.
    text.push_back('x');
    auto too_large = theme_sidecar::parse_friction(sidecar_bytes(text));
    ASSERT_FALSE(too_large);
    EXPECT_EQ(to_string(too_large.error()), "theme sidecar has 4097 bytes; limit is 4096");
    auto colour = theme_sidecar::parse_water_colour(sidecar_bytes(text));
    ASSERT_FALSE(colour);
    EXPECT_EQ(fmt::format("{}", colour.error()), "theme sidecar has 4097 bytes; limit is 4096");
}

TEST(WaterColour, ReadsThreeWhitespaceSeparatedComponents) {
    struct Case {
        std::string text;
        std::array<std::uint8_t, 3> colour;
    };
    // Components keep their low eight bits: 300 - 256 = 44, -1 becomes 255, 256 becomes 0, and
    // 2147483647 becomes 255.
    const Case cases[] = {
        {"0 64 255", {0, 64, 255}},
        {"\n 1\t2\r\n3 trailing, ignored", {1, 2, 3}},
        {"300 -1 256", {44, 255, 0}},
        {"+10 -2147483648 2147483647", {10, 0, 255}},
    };
    for (const auto& c : cases) {
        auto result = theme_sidecar::parse_water_colour(sidecar_bytes(c.text));
        ASSERT_TRUE(result) << c.text;
        EXPECT_EQ(*result, c.colour) << c.text;
    }
}

TEST(WaterColour, MissingComponentNamesTheGap) {
    struct Case {
        std::string text;
        std::string message;
    };
    // The offset is where the previous component ended, before any blanks are skipped, so a lone
    // minus after "10 20 " still reports byte 5.
    const Case cases[] = {
        {"", "water colour component 0 has no signed decimal at byte 0"},
        {"   ", "water colour component 0 has no signed decimal at byte 0"},
        {"255,0,0", "water colour component 1 has no signed decimal at byte 3"},
        {"10 20", "water colour component 2 has no signed decimal at byte 5"},
        {"10 20 -", "water colour component 2 has no signed decimal at byte 5"},
        {"1 99999999999 3", "theme decimal at byte 2 exceeds signed 32-bit range"},
    };
    for (const auto& c : cases) {
        auto result = theme_sidecar::parse_water_colour(sidecar_bytes(c.text));
        ASSERT_FALSE(result) << c.text;
        EXPECT_EQ(to_string(result.error()), c.message) << c.text;
    }
}

TEST(ThemeSidecar, ReadsWhatTheTestkitWrites) {
    auto friction = theme_sidecar::parse_friction(testkit::friction_txt(91));
    ASSERT_TRUE(friction);
    EXPECT_EQ(friction->friction, 91);
    EXPECT_FALSE(friction->defaulted);
    auto colour = theme_sidecar::parse_water_colour(testkit::colour_txt(12, 34, 56));
    ASSERT_TRUE(colour);
    EXPECT_EQ(*colour, (std::array<std::uint8_t, 3>{12, 34, 56}));
}

}  // namespace
}  // namespace kx::formats
