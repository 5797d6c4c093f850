/*
 * Checks the weapon scheme reader at three levels: the container around the data, the grid of
 * signed words inside it, and the editor controls that set limits on values. The container tests
 * cut or alter one good file and expect the text check and both parsers to agree on the outcome.
 * The word tests use a grid whose values encode their own position, so a misplaced read shows up
 * as a wrong number. The control tests need no file; they compare a full table of controls with
 * their ranges and then try ids that must be unknown.
 */
#include "kx/formats/weapon_scheme.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "kx/formats/identify.hpp"
#include "kx/formats/schemes.hpp"
#include "kx/testkit/wepfile.hpp"

namespace kx::formats {
namespace {

// Fills 38 rows of 35 words with row × 100 + word - 1000. A row has fewer than 100 words, so no
// two cells share a value, and the first ten rows are negative, which exercises sign handling. Row
// 5, word 7 holds 507 - 1000 = -493.
testkit::WepFile numbered_wep_scheme() {
    testkit::WepFile scheme;
    for (std::size_t r = 0; r < 38; ++r)
        for (std::size_t w = 0; w < 35; ++w) scheme.rows[r][w] = static_cast<std::int32_t>(r * 100 + w) - 1000;
    return scheme;
}

// The check returns an error text or nothing; nothing is turned into "accepted" so that one string
// comparison covers both outcomes.
std::string check_text(const std::vector<std::uint8_t>& bytes) {
    return weapon_scheme_check_text(bytes).value_or("accepted");
}

TEST(WeaponScheme, ContainerCheckOrder) {
    auto good = testkit::wepfile(numbered_wep_scheme());
    // The size is 16 leading bytes, 8 signature bytes and 38 × 35 words of 4 bytes: 16 + 8 + 5320
    // = 5344.
    ASSERT_EQ(good.size(), 5344u);
    auto bad_terminator = good;
    // The signature takes bytes 16 to 23, so this replaces the zero that ends it and leaves its
    // letters alone.
    bad_terminator[23] = ' ';
    auto long_file = good;
    long_file.push_back(0);
    auto long_and_unsigned = long_file;
    // This file is wrong in two ways, too long and with a changed first signature letter. The
    // table expects WrongSignature, which shows that the signature is checked before the excess
    // length.
    long_and_unsigned[16] = 'w';

    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string text;
    };
    const std::string prefix = "invalid weapon scheme: invalid or unsupported opaque scheme: ";
    // Truncation is reported for the part being read when the data runs out: 10 bytes fail in the
    // leading 16, 23 bytes leave 7 of the 8 for the signature, and 24 bytes leave nothing of the
    // 5320 that follow.
    const Case cases[] = {
        {std::vector<std::uint8_t>(10), prefix + "Truncated(Truncated { offset: 0, requested: 16, remaining: 10 })"},
        {std::vector<std::uint8_t>(good.begin(), good.begin() + 23),
         prefix + "Truncated(Truncated { offset: 16, requested: 8, remaining: 7 })"},
        {std::vector<std::uint8_t>(good.begin(), good.begin() + 24),
         prefix + "Truncated(Truncated { offset: 24, requested: 5320, remaining: 0 })"},
        {std::vector<std::uint8_t>(good.begin(), good.end() - 1),
         prefix + "Truncated(Truncated { offset: 24, requested: 5320, remaining: 5319 })"},
        {bad_terminator, prefix + "WrongSignature"},
        {long_file, prefix + "UnsupportedLength { actual: 5345 }"},
        {long_and_unsigned, prefix + "WrongSignature"},
        {good, "accepted"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(check_text(c.bytes), c.text);
        // The borrowing and the owning parser must accept exactly the files that the text check
        // accepts.
        EXPECT_EQ(WeaponScheme::parse(c.bytes).has_value(), c.text == "accepted");
        EXPECT_EQ(OwnedWeaponScheme::parse(c.bytes).has_value(), c.text == "accepted");
    }
    // identify compares only the seven signature letters; the scheme reader
    // also wants the zero after them.
    EXPECT_EQ(identify(bad_terminator), FileKind::Weapons);
}

TEST(WeaponScheme, LeadingBytesAreNotInterpreted) {
    auto scheme = numbered_wep_scheme();
    // Filling the leading bytes with 0xFF must not change the verdict, so no rule may be attached
    // to their content.
    scheme.leading.fill(0xFF);
    EXPECT_EQ(check_text(testkit::wepfile(scheme)), "accepted");
}

TEST(WeaponScheme, WordsByRowAndIndex) {
    const auto bytes = testkit::wepfile(numbered_wep_scheme());
    auto words = WeaponSchemeWords::parse(bytes);
    ASSERT_TRUE(words);
    EXPECT_EQ(words->word(0, 0), -1000);
    EXPECT_EQ(words->word(5, 7), -493);
    // This is the last cell of the grid: 3700 + 34 - 1000 = 2734.
    EXPECT_EQ(words->word(37, 34), 2734);
    EXPECT_EQ(words->checked_word(37, 34), 2734);
    // The upper bounds are exclusive, so 38 and 35 are the first indices refused, and the message
    // tells which of the two was out of range.
    EXPECT_EQ(to_string(words->checked_word(38, 0).error()), "weapon row index 38 is outside 0..38");
    EXPECT_EQ(to_string(words->checked_word(0, 35).error()), "weapon word index 35 is outside 0..35");

    auto owned = OwnedWeaponScheme::parse(bytes);
    ASSERT_TRUE(owned);
    // Passing both end iterators makes std::equal compare the lengths as well as the contents.
    EXPECT_TRUE(std::equal(owned->bytes().begin(), owned->bytes().end(), bytes.begin(), bytes.end()));
    EXPECT_EQ(owned->words().word(5, 7), -493);
}

TEST(WeaponControls, TableAndEditorRanges) {
    struct Case {
        std::uint16_t control;
        std::uint16_t edit;
        bool slider;
        std::uint8_t word;
        std::int32_t minimum;
        std::int32_t maximum;
        std::uint8_t ordinal;
        const char* below;
        const char* above;
    };
    // Control ids step by five from 5001, the edit id is one less, and the word index is (control
    // - 5001) / 5, so 5171 gives 34. Word 4, which would be control 5021, has no row. Sliders are
    // numbered 0 to 31 in order, skipping 5016 and 5071, which are not sliders and carry 32
    // instead.
    const Case cases[] = {
        {5001, 5000, true, 0, 0, 10, 0, "weapon editor input 5001 value -1 is outside 0..=10",
         "weapon editor input 5001 value 11 is outside 0..=10"},
        {5006, 5005, true, 1, 0, 9, 1, "weapon editor input 5006 value -1 is outside 0..=9",
         "weapon editor input 5006 value 10 is outside 0..=9"},
        {5011, 5010, true, 2, 0, 10, 2, "weapon editor input 5011 value -1 is outside 0..=10",
         "weapon editor input 5011 value 11 is outside 0..=10"},
        {5016, 5015, false, 3, 0, 0, 32, "weapon editor input control 5016 is not a slider",
         "weapon editor input control 5016 is not a slider"},
        {5026, 5025, true, 5, 1, 5, 3, "weapon editor input 5026 value 0 is outside 1..=5",
         "weapon editor input 5026 value 6 is outside 1..=5"},
        {5031, 5030, true, 6, 1, 50, 4, "weapon editor input 5031 value 0 is outside 1..=50",
         "weapon editor input 5031 value 51 is outside 1..=50"},
        {5036, 5035, true, 7, 0, 100, 5, "weapon editor input 5036 value -1 is outside 0..=100",
         "weapon editor input 5036 value 101 is outside 0..=100"},
        {5041, 5040, true, 8, 5, 100, 6, "weapon editor input 5041 value 4 is outside 5..=100",
         "weapon editor input 5041 value 101 is outside 5..=100"},
        {5046, 5045, true, 9, 10, 200, 7, "weapon editor input 5046 value 9 is outside 10..=200",
         "weapon editor input 5046 value 201 is outside 10..=200"},
        {5051, 5050, true, 10, 0, 100, 8, "weapon editor input 5051 value -1 is outside 0..=100",
         "weapon editor input 5051 value 101 is outside 0..=100"},
        {5056, 5055, true, 11, 0, 2000, 9, "weapon editor input 5056 value -1 is outside 0..=2000",
         "weapon editor input 5056 value 2001 is outside 0..=2000"},
        {5061, 5060, true, 12, 0, 8000, 10, "weapon editor input 5061 value -1 is outside 0..=8000",
         "weapon editor input 5061 value 8001 is outside 0..=8000"},
        {5066, 5065, true, 13, 0, 100, 11, "weapon editor input 5066 value -1 is outside 0..=100",
         "weapon editor input 5066 value 101 is outside 0..=100"},
        {5071, 5070, false, 14, 0, 0, 32, "weapon editor input control 5071 is not a slider",
         "weapon editor input control 5071 is not a slider"},
        {5076, 5075, true, 15, 1, 10, 12, "weapon editor input 5076 value 0 is outside 1..=10",
         "weapon editor input 5076 value 11 is outside 1..=10"},
        {5081, 5080, true, 16, 10, 200, 13, "weapon editor input 5081 value 9 is outside 10..=200",
         "weapon editor input 5081 value 201 is outside 10..=200"},
        {5086, 5085, true, 17, 0, 90, 14, "weapon editor input 5086 value -1 is outside 0..=90",
         "weapon editor input 5086 value 91 is outside 0..=90"},
        {5091, 5090, true, 18, 5, 100, 15, "weapon editor input 5091 value 4 is outside 5..=100",
         "weapon editor input 5091 value 101 is outside 5..=100"},
        {5096, 5095, true, 19, 0, 20, 16, "weapon editor input 5096 value -1 is outside 0..=20",
         "weapon editor input 5096 value 21 is outside 0..=20"},
        {5101, 5100, true, 20, 5, 100, 17, "weapon editor input 5101 value 4 is outside 5..=100",
         "weapon editor input 5101 value 101 is outside 5..=100"},
        {5106, 5105, true, 21, 10, 200, 18, "weapon editor input 5106 value 9 is outside 10..=200",
         "weapon editor input 5106 value 201 is outside 10..=200"},
        {5111, 5110, true, 22, 10, 200, 19, "weapon editor input 5111 value 9 is outside 10..=200",
         "weapon editor input 5111 value 201 is outside 10..=200"},
        {5116, 5115, true, 23, 5, 200, 20, "weapon editor input 5116 value 4 is outside 5..=200",
         "weapon editor input 5116 value 201 is outside 5..=200"},
        {5121, 5120, true, 24, 0, 90, 21, "weapon editor input 5121 value -1 is outside 0..=90",
         "weapon editor input 5121 value 91 is outside 0..=90"},
        {5126, 5125, true, 25, 0, 100, 22, "weapon editor input 5126 value -1 is outside 0..=100",
         "weapon editor input 5126 value 101 is outside 0..=100"},
        {5131, 5130, true, 26, 50, 200, 23, "weapon editor input 5131 value 49 is outside 50..=200",
         "weapon editor input 5131 value 201 is outside 50..=200"},
        {5136, 5135, true, 27, 5, 100, 24, "weapon editor input 5136 value 4 is outside 5..=100",
         "weapon editor input 5136 value 101 is outside 5..=100"},
        {5141, 5140, true, 28, 5, 200, 25, "weapon editor input 5141 value 4 is outside 5..=200",
         "weapon editor input 5141 value 201 is outside 5..=200"},
        {5146, 5145, true, 29, 0, 90, 26, "weapon editor input 5146 value -1 is outside 0..=90",
         "weapon editor input 5146 value 91 is outside 0..=90"},
        {5151, 5150, true, 30, 0, 2500, 27, "weapon editor input 5151 value -1 is outside 0..=2500",
         "weapon editor input 5151 value 2501 is outside 0..=2500"},
        {5156, 5155, true, 31, 0, 5000, 28, "weapon editor input 5156 value -1 is outside 0..=5000",
         "weapon editor input 5156 value 5001 is outside 0..=5000"},
        {5161, 5160, true, 32, 1, 8, 29, "weapon editor input 5161 value 0 is outside 1..=8",
         "weapon editor input 5161 value 9 is outside 1..=8"},
        {5166, 5165, true, 33, 5, 100, 30, "weapon editor input 5166 value 4 is outside 5..=100",
         "weapon editor input 5166 value 101 is outside 5..=100"},
        {5171, 5170, true, 34, 0, 90, 31, "weapon editor input 5171 value -1 is outside 0..=90",
         "weapon editor input 5171 value 91 is outside 0..=90"},
    };
    for (const auto& c : cases) {
        auto control = weapon_scheme::weapon_control(c.control);
        ASSERT_TRUE(control) << c.control;
        // The sixth field is derived here and not listed in the table: 0 for a slider and 1 for
        // the other kind.
        EXPECT_EQ(*control, (WeaponControl{c.slider, c.minimum, c.maximum, c.edit, c.control,
                                           static_cast<std::uint8_t>(c.slider ? 0 : 1), c.ordinal, c.word}));
        // Sliders are tried one step outside each end, so 5001 gets -1 and 11. The others get 0,
        // which lies within their listed 0 to 0 range, so the refusal must come from their kind
        // and not from the value.
        const std::int32_t low = c.slider ? c.minimum - 1 : 0;
        const std::int32_t high = c.slider ? c.maximum + 1 : 0;
        EXPECT_EQ(to_string(weapon_scheme::slider_edit(c.control, low).error()), c.below);
        EXPECT_EQ(to_string(weapon_scheme::slider_edit(c.control, high).error()), c.above);
        if (c.slider) {
            // Both ends of the range are themselves valid, which pins the bounds as inclusive.
            EXPECT_TRUE(weapon_scheme::slider_edit(c.control, c.minimum));
            EXPECT_TRUE(weapon_scheme::slider_edit(c.control, c.maximum));
        }
    }
}

TEST(WeaponControls, UnknownControls) {
    // Each id misses in its own way: 5000 is an edit id, 5021 is the gap at word 4, 5002 falls
    // between two steps, 5176 is one step past the last control, and 0 is far below the first.
    for (std::uint16_t id : {5000, 5021, 5002, 5176, 0}) {
        auto control = weapon_scheme::weapon_control(id);
        ASSERT_FALSE(control);
        EXPECT_EQ(to_string(control.error()), fmt::format("unknown weapon editor input control {}", id));
        // An unknown id must be reported as unknown here too, not as a control that is no slider.
        EXPECT_EQ(to_string(weapon_scheme::slider_edit(id, 0).error()),
                  fmt::format("unknown weapon editor input control {}", id));
    }
}

}  // namespace
}  // namespace kx::formats
