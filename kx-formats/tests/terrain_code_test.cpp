/*
 * Tests the parsers that turn a typed terrain code into a 32-bit number and two roughness values.
 * Twelve hexadecimal digits are read directly as 8 + 2 + 2 digits, other text is hashed and gets
 * roughness 50 and 50, and decimal input has its own parser with its own errors. The text parser
 * refuses a code whose reading depends on the locale, while the C-locale parser settles it.
 */
#include "kx/content/terrain_code.hpp"

#include <gtest/gtest.h>

namespace kx::content::terrain_code {
namespace {

// A literal passed here ends at its first NUL, so codes that contain one are built as vectors
// below.
std::vector<std::uint8_t> b(std::string_view s) { return {s.begin(), s.end()}; }

TEST(TerrainCode, Canonical) {
    // 0x01234567 is 19088743. Roughness above 100 wraps by hundreds: 0x89 = 137 gives 37 and 0xAB
    // = 171 gives 71. 100 itself stays 100 and 101 becomes 1, so this is not a plain remainder.
    EXPECT_EQ(parse_canonical_terrain_code(b("0123456789AB")), (ParsedTerrainCode{19088743, 37, 71}));
    EXPECT_EQ(parse_canonical_terrain_code(b("FFFFFFFF6464")), (ParsedTerrainCode{4294967295u, 100, 100}));
    EXPECT_EQ(parse_canonical_terrain_code(b("FFFFFFFF6565")), (ParsedTerrainCode{4294967295u, 1, 1}));
    EXPECT_EQ(parse_canonical_terrain_code(b("abcdef01ff00")), (ParsedTerrainCode{0xABCDEF01u, 55, 0}));
    EXPECT_EQ(parse_canonical_terrain_code(b("0123456789A")).error(), CanonicalCodeError::WrongLength);
    EXPECT_EQ(parse_canonical_terrain_code(b("0123456789ABC")).error(), CanonicalCodeError::WrongLength);
    EXPECT_EQ(parse_canonical_terrain_code(b("0123456789AG")).error(), CanonicalCodeError::NotHexadecimal);
}

TEST(TerrainCode, Numeric) {
    struct Case {
        std::string_view text;
        std::expected<std::uint32_t, NumericCodeError> expected;
    };
    // Values run from -2147483648 to 4294967295, and negative ones wrap modulo 2^32, so -1 becomes
    // 4294967295. Spaces around the number are dropped, Unicode ones included. A lone minus counts
    // as out of range, not as non-decimal, and twelve characters are refused even when the value
    // is 42. The split literal keeps the 7 from being read as part of the hex escape before it.
    const Case cases[] = {
        {"  42  ", 42u},
        {"\t42\xE3\x80\x80", 42u},
        {"\xC2\xA0"
         "7\xE2\x80\xAF",
         7u},
        {"-1", 4294967295u},
        {"-2147483648", 2147483648u},
        {"4294967295", 4294967295u},
        {"00042", 42u},
        {"-0", 0u},
        {"-2147483649", std::unexpected(NumericCodeError::OutOfRange)},
        {"4294967296", std::unexpected(NumericCodeError::OutOfRange)},
        {"-", std::unexpected(NumericCodeError::OutOfRange)},
        {"+5", std::unexpected(NumericCodeError::NotDecimal)},
        {"", std::unexpected(NumericCodeError::NotDecimal)},
        {"   ", std::unexpected(NumericCodeError::NotDecimal)},
        {"000000000042", std::unexpected(NumericCodeError::NotDecimal)},
        {"4 2", std::unexpected(NumericCodeError::NotDecimal)},
        {"--1", std::unexpected(NumericCodeError::NotDecimal)},
        {"\xD9\xA3", std::unexpected(NumericCodeError::NotDecimal)},  // a non-ASCII digit
    };
    for (const Case& c : cases) EXPECT_EQ(parse_numeric_terrain_code(c.text), c.expected) << c.text;
}

TEST(TerrainCode, TextHash) {
    EXPECT_EQ(parse_text_terrain_code(b("abc")), (ParsedTerrainCode{26498, 50, 50}));
    EXPECT_EQ(parse_text_terrain_code(b("x")), (ParsedTerrainCode{120, 50, 50}));
    // 4294967294 is -2 as a signed 32-bit value; a change in how bytes above 0x7F are widened
    // would show here.
    EXPECT_EQ(parse_text_terrain_code(b("\xFF")), (ParsedTerrainCode{4294967294u, 50, 50}));
    EXPECT_EQ(parse_text_terrain_code(b("0123456789AB")), (ParsedTerrainCode{19088743, 37, 71}));
    EXPECT_EQ(parse_c_locale_terrain_code(b("0123456789AB")), (ParsedTerrainCode{19088743, 37, 71}));
    // Twelve characters that are not all digits are hashed, like any other length.
    EXPECT_EQ(parse_text_terrain_code(b("0123456789AG"))->roughness_first, 50);
}

TEST(TerrainCode, LocaleDependentTwelveBytes) {
    const auto code = b("ABCDEF01234\xE9");
    // Eleven characters are hexadecimal digits, so the last byte alone decides between reading and
    // hashing, and whether 0xE9 is a digit depends on the locale. In the C locale it is not, so
    // the code is hashed.
    EXPECT_EQ(parse_text_terrain_code(code).error(), TextCodeError::UnprovedNonAsciiHex);
    EXPECT_EQ(parse_c_locale_terrain_code(code), (ParsedTerrainCode{2570628256u, 50, 50}));
    // The G already rules out hexadecimal, so the locale no longer matters and both parsers hash.
    const auto with_g = b("GBCDEF01234\xE9");
    EXPECT_EQ(parse_text_terrain_code(with_g), parse_c_locale_terrain_code(with_g));
    // Two equal errors would also pass the comparison above.
    EXPECT_TRUE(parse_text_terrain_code(with_g).has_value());
}

TEST(TerrainCode, EmptyAndNul) {
    EXPECT_EQ(parse_text_terrain_code({}).error(), TextCodeError::Empty);
    EXPECT_EQ(parse_c_locale_terrain_code({}).error(), TextCodeError::Empty);
    const std::vector<std::uint8_t> nul12 = {'0', '1', '2', '3', '4', '5', 0, '7', '8', '9', 'A', 'B'};
    EXPECT_EQ(parse_text_terrain_code(nul12).error(), TextCodeError::ContainsNul);
    EXPECT_EQ(parse_c_locale_terrain_code(nul12).error(), TextCodeError::ContainsNul);
    const std::vector<std::uint8_t> nul_high = {0, 0xE9};
    EXPECT_EQ(parse_text_terrain_code(nul_high).error(), TextCodeError::ContainsNul);
}

}  // namespace
}  // namespace kx::content::terrain_code
