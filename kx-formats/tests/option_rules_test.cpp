/*
 * Checks the import and validation of option files: a 7-byte signature followed by 31 or 32
 * little-endian words. Import bounds the size, checks the signature and keeps the bytes;
 * validation then checks the exact length and each word's range, and gives typed access to the
 * values. Keeping the two stages apart matters, as a file can import and still fail to validate.
 * The helpers build files from the table of ranges, so one word can be spoiled while the others
 * keep their defaults.
 */
#include "kx/formats/option_rules.hpp"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "kx/formats/schemes.hpp"
#include "kx/testkit/optfile.hpp"

namespace kx::formats {
namespace {

// Takes row i as the default for word i, so the range table must be in word order.
std::vector<std::int32_t> default_words(std::size_t count = 32) {
    std::vector<std::int32_t> words;
    for (std::size_t i = 0; i < count; ++i) words.push_back(kOptionWordRanges[i].default_value);
    return words;
}

// Only the named word departs from its default, so a failure can come from that word alone. The
// at() call throws if the word is not below count.
std::vector<std::uint8_t> scheme_with(std::size_t word, std::int32_t value, std::size_t count = 32) {
    auto words = default_words(count);
    words.at(word) = value;
    return testkit::optfile(words);
}

std::string validation_text(const std::vector<std::uint8_t>& bytes) {
    auto imported = ImportedOptions::parse(bytes);
    // The prefix marks a failure at import; without it the text comes from validation. The
    // container cases rely on this to tell the two stages apart.
    if (!imported) return "parse: " + to_string(imported.error());
    auto rules = imported->validated();
    return rules ? "valid" : to_string(rules.error());
}

TEST(OptionRules, EveryWordOutsideItsRangeIsRefusedWithItsText) {
    struct Case {
        std::size_t word;
        std::int32_t value;
        const char* text;
    };
    // Each word is tried one below its minimum and one above its maximum. The texts are written
    // out instead of being built from kOptionWordRanges, so a changed bound or control number in
    // that table fails here. Control numbers do not follow word order: word 6 has 0x800 between
    // 0x8a2 and 0x8a4.
    const Case cases[] = {
        {0, -1, "Option word 0 (control 0x898) is -1; supported frontend range is 0..=30"},
        {0, 31, "Option word 0 (control 0x898) is 31; supported frontend range is 0..=30"},
        {1, 14, "Option word 1 (control 0x89a) is 14; supported frontend range is 15..=90"},
        {1, 91, "Option word 1 (control 0x89a) is 91; supported frontend range is 15..=90"},
        {2, -1, "Option word 2 (control 0x89c) is -1; supported frontend range is 0..=5"},
        {2, 6, "Option word 2 (control 0x89c) is 6; supported frontend range is 0..=5"},
        {3, -1, "Option word 3 (control 0x89e) is -1; supported frontend range is 0..=5"},
        {3, 6, "Option word 3 (control 0x89e) is 6; supported frontend range is 0..=5"},
        {4, -1, "Option word 4 (control 0x8a0) is -1; supported frontend range is 0..=8"},
        {4, 9, "Option word 4 (control 0x8a0) is 9; supported frontend range is 0..=8"},
        {5, -2, "Option word 5 (control 0x8a2) is -2; supported frontend range is -1..=3"},
        {5, 4, "Option word 5 (control 0x8a2) is 4; supported frontend range is -1..=3"},
        {6, -1, "Option word 6 (control 0x800) is -1; supported frontend range is 0..=1"},
        {6, 2, "Option word 6 (control 0x800) is 2; supported frontend range is 0..=1"},
        {7, -1, "Option word 7 (control 0x8a4) is -1; supported frontend range is 0..=100"},
        {7, 101, "Option word 7 (control 0x8a4) is 101; supported frontend range is 0..=100"},
        {8, -1, "Option word 8 (control 0x808) is -1; supported frontend range is 0..=5"},
        {8, 6, "Option word 8 (control 0x808) is 6; supported frontend range is 0..=5"},
        {9, 0, "Option word 9 (control 0x8a6) is 0; supported frontend range is 1..=10"},
        {9, 11, "Option word 9 (control 0x8a6) is 11; supported frontend range is 1..=10"},
        {10, 9, "Option word 10 (control 0x8a8) is 9; supported frontend range is 10..=999"},
        {10, 1000, "Option word 10 (control 0x8a8) is 1000; supported frontend range is 10..=999"},
        {11, -1, "Option word 11 (control 0x80e) is -1; supported frontend range is 0..=1"},
        {11, 2, "Option word 11 (control 0x80e) is 2; supported frontend range is 0..=1"},
        {12, -1, "Option word 12 (control 0x8ac) is -1; supported frontend range is 0..=100"},
        {12, 101, "Option word 12 (control 0x8ac) is 101; supported frontend range is 0..=100"},
        {13, -1, "Option word 13 (control 0x8aa) is -1; supported frontend range is 0..=9"},
        {13, 10, "Option word 13 (control 0x8aa) is 10; supported frontend range is 0..=9"},
        {14, -1, "Option word 14 (control 0x80b) is -1; supported frontend range is 0..=1"},
        {14, 2, "Option word 14 (control 0x80b) is 2; supported frontend range is 0..=1"},
        {15, -1, "Option word 15 (control 0x8ae) is -1; supported frontend range is 0..=32"},
        {15, 33, "Option word 15 (control 0x8ae) is 33; supported frontend range is 0..=32"},
        {16, -1, "Option word 16 (control 0x80c) is -1; supported frontend range is 0..=1"},
        {16, 2, "Option word 16 (control 0x80c) is 2; supported frontend range is 0..=1"},
        {17, -1, "Option word 17 (control 0x819) is -1; supported frontend range is 0..=1"},
        {17, 2, "Option word 17 (control 0x819) is 2; supported frontend range is 0..=1"},
        {18, -1, "Option word 18 (control 0x818) is -1; supported frontend range is 0..=1"},
        {18, 2, "Option word 18 (control 0x818) is 2; supported frontend range is 0..=1"},
        {19, -1, "Option word 19 (control 0x816) is -1; supported frontend range is 0..=2"},
        {19, 3, "Option word 19 (control 0x816) is 3; supported frontend range is 0..=2"},
        {20, -1, "Option word 20 (control 0x822) is -1; supported frontend range is 0..=1"},
        {20, 2, "Option word 20 (control 0x822) is 2; supported frontend range is 0..=1"},
        {21, -1, "Option word 21 (control 0x8b0) is -1; supported frontend range is 0..=15"},
        {21, 16, "Option word 21 (control 0x8b0) is 16; supported frontend range is 0..=15"},
        {22, -1, "Option word 22 (control 0x827) is -1; supported frontend range is 0..=1"},
        {22, 2, "Option word 22 (control 0x827) is 2; supported frontend range is 0..=1"},
        {23, -1, "Option word 23 (control 0x8b2) is -1; supported frontend range is 0..=100"},
        {23, 101, "Option word 23 (control 0x8b2) is 101; supported frontend range is 0..=100"},
        {24, -1, "Option word 24 (control 0x8b4) is -1; supported frontend range is 0..=100"},
        {24, 101, "Option word 24 (control 0x8b4) is 101; supported frontend range is 0..=100"},
        {25, 9, "Option word 25 (control 0x8b6) is 9; supported frontend range is 10..=100"},
        {25, 101, "Option word 25 (control 0x8b6) is 101; supported frontend range is 10..=100"},
        {26, -1, "Option word 26 (control 0x831) is -1; supported frontend range is 0..=1"},
        {26, 2, "Option word 26 (control 0x831) is 2; supported frontend range is 0..=1"},
        {27, -1, "Option word 27 (control 0x84b) is -1; supported frontend range is 0..=1"},
        {27, 2, "Option word 27 (control 0x84b) is 2; supported frontend range is 0..=1"},
        {28, 0, "Option word 28 (control 0x8b8) is 0; supported frontend range is 1..=200"},
        {28, 201, "Option word 28 (control 0x8b8) is 201; supported frontend range is 1..=200"},
        {29, -1, "Option word 29 (control 0x824) is -1; supported frontend range is 0..=1"},
        {29, 2, "Option word 29 (control 0x824) is 2; supported frontend range is 0..=1"},
        {30, -1, "Option word 30 (control 0x8c6) is -1; supported frontend range is 0..=1"},
        {30, 2, "Option word 30 (control 0x8c6) is 2; supported frontend range is 0..=1"},
        {31, -1, "Option word 31 (control 0x801) is -1; supported frontend range is 0..=1"},
        {31, 2, "Option word 31 (control 0x801) is 2; supported frontend range is 0..=1"},
    };
    for (const auto& c : cases) {
        auto imported = ImportedOptions::parse(scheme_with(c.word, c.value));
        // The value is out of range, yet the import succeeds, because ranges are checked only in
        // validated().
        ASSERT_TRUE(imported);
        auto rules = imported->validated();
        ASSERT_FALSE(rules) << c.word << " " << c.value;
        EXPECT_EQ(to_string(rules.error()), c.text);
        // get_if gives null if the error is of another kind, so the pointer is checked before it
        // is read. The error carries the word and value as data, not just as text.
        const auto* out = std::get_if<OptionRulesError::WordOutOfRange>(&rules.error().value);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->word, c.word);
        EXPECT_EQ(out->value, c.value);
    }
}

TEST(OptionRules, RangeBoundsAreInclusive) {
    // Together with the cases one step outside, this fixes both ends of each range: word 1 accepts
    // 15 and 90 but refuses 14 and 91.
    for (const auto& row : kOptionWordRanges) {
        EXPECT_EQ(validation_text(scheme_with(row.word, row.minimum)), "valid") << row.word;
        EXPECT_EQ(validation_text(scheme_with(row.word, row.maximum)), "valid") << row.word;
    }
    // Word 5 is the one word with a negative minimum, so its values must be compared as signed: -1
    // is valid and -2 is not.
    EXPECT_EQ(validation_text(scheme_with(5, -1)), "valid");
    EXPECT_EQ(validation_text(scheme_with(5, -2)),
              "Option word 5 (control 0x8a2) is -2; supported frontend range is -1..=3");
}

TEST(OptionRules, OnlyTheFirstFailingWordIsReported) {
    auto words = default_words();
    // Words 0 and 1 are both bad, and the error names the lower one.
    words[0] = 31;
    words[1] = 14;
    EXPECT_EQ(validation_text(testkit::optfile(words)),
              "Option word 0 (control 0x898) is 31; supported frontend range is 0..=30");
    // With word 0 back at its maximum, the fault in word 1 comes to light, so the first error had
    // hidden it.
    words[0] = 30;
    EXPECT_EQ(validation_text(testkit::optfile(words)),
              "Option word 1 (control 0x89a) is 14; supported frontend range is 15..=90");
}

TEST(OptionRules, ContainerFaultsAreOpaqueSchemeErrors) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string text;
    };
    auto short_form = testkit::optfile(default_words(31));
    auto wrong_signature = short_form;
    // Index 6 is the last byte of the signature, so a check of only its first bytes would miss
    // this.
    wrong_signature[6] = 'X';
    auto odd_length = short_form;
    // 133 lies between the two valid lengths, 7 + 31 * 4 = 131 and 7 + 32 * 4 = 135, and ends in
    // the middle of a word.
    odd_length.resize(133);
    // Import fails when the 7 signature bytes are short or wrong. A good signature with a bad
    // length does import, and only validation refuses it, even when no word follows the signature
    // and the length is 7.
    const Case cases[] = {
        {{'O', 'P', 'T'},
         "parse: invalid or unsupported opaque scheme: Truncated(Truncated { offset: 0, requested: 7, remaining: 3 })"},
        {{},
         "parse: invalid or unsupported opaque scheme: Truncated(Truncated { offset: 0, requested: 7, remaining: 0 })"},
        {wrong_signature, "parse: invalid or unsupported opaque scheme: WrongSignature"},
        {odd_length, "invalid or unsupported opaque scheme: UnsupportedLength { actual: 133 }"},
        {testkit::optfile({}), "invalid or unsupported opaque scheme: UnsupportedLength { actual: 7 }"},
        {testkit::optfile(default_words(33)),
         "invalid or unsupported opaque scheme: UnsupportedLength { actual: 139 }"},
    };
    for (const auto& c : cases) EXPECT_EQ(validation_text(c.bytes), c.text);
}

TEST(OptionRules, ImportIsBoundedBeforeAnythingElse) {
    // These zero bytes have no signature either, so the size error shows that the bound is applied
    // before the content is looked at.
    std::vector<std::uint8_t> big(4097, 0);
    auto refused = ImportedOptions::parse(big);
    ASSERT_FALSE(refused);
    EXPECT_EQ(to_string(refused.error()), "Option import has 4097 bytes; limit is 4096");
    // Errors compare by kind and by content, here the size of 4097.
    EXPECT_EQ(refused.error(), OptionRulesError{OptionRulesError::TooLarge{4097}});

    auto at_limit = testkit::optfile(default_words());
    // Zeros are added after a valid file, so the signature still holds and only the length is
    // unusual.
    at_limit.resize(4096, 0);
    auto kept = ImportedOptions::parse(at_limit);
    ASSERT_TRUE(kept);
    // The limit is inclusive, and an import of 4096 bytes is kept whole. Validation then refuses
    // it, as it accepts only 131 or 135 bytes.
    EXPECT_EQ(kept->bytes().size(), 4096u);
    EXPECT_EQ(to_string(kept->validated().error()),
              "invalid or unsupported opaque scheme: UnsupportedLength { actual: 4096 }");
    // The error is built by hand, as the test does not make an allocation fail; only its text is
    // checked.
    EXPECT_EQ(to_string(OptionRulesError{OptionRulesError::AllocationFailed{}}), "Could not retain option bytes");
}

TEST(OptionRules, ShortSchemeLacksWordThirtyOne) {
    auto imported = ImportedOptions::parse(testkit::optfile(default_words(31)));
    ASSERT_TRUE(imported);
    auto rules = imported->validated();
    ASSERT_TRUE(rules);
    EXPECT_FALSE(rules->extended());
    // value() reports what the file holds, so the absent word is nullopt.
    EXPECT_EQ(rules->value(31), std::nullopt);
    // effective_value() fills in 0 for the absent word 31, letting callers treat both forms alike.
    EXPECT_EQ(rules->effective_value(31), 0);
    // Word 30 is the last one in the short form; this 0 is read from the file and is not a
    // fallback.
    EXPECT_EQ(rules->value(30), 0);
    EXPECT_EQ(rules->value(32), std::nullopt);
    // The fallback is for word 31 alone. Word 32 is in neither form, so it has no effective value.
    EXPECT_EQ(rules->effective_value(32), std::nullopt);
    // An index this large would wrap if it were turned into a byte offset without a bound check,
    // and could then land inside the file.
    EXPECT_EQ(rules->value(std::numeric_limits<std::size_t>::max()), std::nullopt);
}

TEST(OptionRules, FrontendDefaultsAreAValidExtendedScheme) {
    auto defaults = ImportedOptions::frontend_defaults();
    ASSERT_TRUE(defaults);
    // The extended form: 7 signature bytes plus 32 words of 4 bytes.
    EXPECT_EQ(defaults->bytes().size(), 135u);
    // Compares all the bytes with a file built from the range table, so the built-in defaults and
    // the table cannot drift apart.
    EXPECT_EQ(std::vector<std::uint8_t>(defaults->bytes().begin(), defaults->bytes().end()),
              testkit::optfile(default_words()));
    auto rules = defaults->validated();
    ASSERT_TRUE(rules);
    EXPECT_TRUE(rules->extended());
    // The round time is stored in minutes: 10 * 60 = 600. The turn time is already in seconds.
    EXPECT_EQ(rules->round_seconds(), 600u);
    EXPECT_EQ(rules->turn_seconds(), 60);
    EXPECT_EQ(rules->kelbo_retreat(), 4);
    EXPECT_EQ(rules->rope_retreat(), 3);
    EXPECT_EQ(rules->wind_strength(), 50);
    EXPECT_EQ(rules->fall_damage(), 20);
    EXPECT_EQ(rules->value(5), -1);
    EXPECT_EQ(rules->value(31), 0);
}

TEST(OptionRules, FrictionSelectionAndRoundTime) {
    // Selection 0 returns the byte passed in, here 77. Selections 1 to 5 give 101 less twice the
    // selection: 1 gives 99 and 5 gives 91. The argument is unlike any of those, so a mix-up would
    // show.
    const std::uint8_t expected[] = {77, 99, 97, 95, 93, 91};
    for (std::int32_t selection = 0; selection <= 5; ++selection) {
        auto bytes = scheme_with(8, selection);
        auto rules = RuleConfiguration::validate(bytes);
        ASSERT_TRUE(rules);
        EXPECT_EQ(rules->game_friction_byte(77), expected[selection]) << selection;
    }
    auto bytes = scheme_with(0, 30);
    // The highest round time, 30 minutes, gives 1800 seconds, which needs more than 8 bits.
    EXPECT_EQ(RuleConfiguration::validate(bytes)->round_seconds(), 1800u);
}

TEST(OptionScheme, RawWordsEndWithTheBytes) {
    // A negative word checks the sign, and the four different bytes of 0x01020304 check the byte
    // order. OptionScheme reads the words without judging their range.
    auto bytes = testkit::optfile(std::vector<std::int32_t>{-5, 0x01020304});
    bytes.push_back(0xAA);  // a partial third word
    const OptionScheme scheme(bytes);
    EXPECT_EQ(scheme.raw_word_at(0), -5);
    EXPECT_EQ(scheme.raw_word_at(1), 0x01020304);
    // Only one of the third word's four bytes is there, so the word counts as absent and is not
    // padded out.
    EXPECT_EQ(scheme.raw_word_at(2), std::nullopt);
    // Here index * 4 still fits in size_t, but adding the 7 signature bytes wraps the offset round
    // to 3, which is inside the file. The bound check must allow for that.
    EXPECT_EQ(scheme.raw_word_at(std::numeric_limits<std::size_t>::max() / 4), std::nullopt);
    // For the largest index the multiplication by 4 itself wraps.
    EXPECT_EQ(scheme.raw_word_at(std::numeric_limits<std::size_t>::max()), std::nullopt);
}

}  // namespace
}  // namespace kx::formats
