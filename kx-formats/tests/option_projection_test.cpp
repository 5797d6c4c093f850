/*
 * Checks how validated option words reach a match by two routes: a packed block of 35 bytes, and
 * the setup effects that give health and starting stock. The tests build an option file from a
 * list of words, validate it, project it and compare bytes at fixed offsets. Starting from one
 * list of mostly distinct values, they change a word and see which bytes move. Health and the
 * stockpiling flag leave the packed block alone and act only through the setup effects.
 */
#include "kx/formats/option_projection.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "kx/formats/option_rules.hpp"
#include "kx/formats/setup_rule_effects.hpp"
#include "kx/testkit/optfile.hpp"

namespace kx::formats {
namespace {

// Every word distinct where its range allows, so that each lands visibly.
std::vector<std::int32_t> distinct_words() {
    return {7, 45, 1, 2, 5, -1, 1, 66, 2,  9,  499, 1, 33,  8, 1, 31,
            1, 1,  1, 1, 1, 14, 1, 77, 88, 99, 1,   1, 150, 1, 1, 1};
}

// The words must pass validation, since EXPECT_TRUE records a failure but does not stop, and
// *rules needs a value. The friction argument matters only when word 8 is 0.
OptionProjection project(const std::vector<std::int32_t>& words, std::uint8_t friction = 96) {
    const auto bytes = testkit::optfile(words);
    auto rules = RuleConfiguration::validate(bytes);
    EXPECT_TRUE(rules) << to_string(rules.error());
    return OptionProjection::from_rules(*rules, friction);
}

TEST(OptionProjection, PacksEveryWordAtItsOffset) {
    // Values wider than a byte are little-endian: 0xF3 0x01 is 499 from word 10, and 0xA4 0x01 is
    // 420, the 7 minutes of word 0 in seconds. Word 5 is -1 and is stored as 255.
    const std::array<std::uint8_t, 35> expected{1,  66, 97, 0,    1,    33, 8, 1,   1, 1,    0xF3, 0x01,
                                                9,  1,  2,  0xA4, 0x01, 45, 0, 255, 5, 1,    77,   20,
                                                99, 88, 1,  31,   1,    1,  1, 14,  1, 0x90, 0x01};
    EXPECT_EQ(project(distinct_words()).bytes, expected);
}

TEST(OptionProjection, EachFlagWordMovesOnlyItsOwnBytes) {
    struct Case {
        std::size_t word;
        std::vector<std::size_t> offsets;  // what changes when the word goes from 1 to 0
    };
    // Word 18 moves two bytes because it selects a 16-bit value. Word 20 is inverted: byte 3 is 0
    // while the word is 1. Word 22, stockpiling, moves none.
    const Case cases[] = {
        {6, {8}}, {11, {9}},  {14, {7}},  {16, {28}}, {17, {30}}, {18, {33, 34}}, {20, {3}},
        {22, {}}, {26, {23}}, {27, {26}}, {29, {32}}, {30, {29}}, {31, {21}},
    };
    const auto base = project(distinct_words());
    for (const auto& c : cases) {
        auto words = distinct_words();
        words[c.word] = 0;
        const auto changed = project(words);
        // Collected in rising order, so the offsets in the table must be ascending too.
        std::vector<std::size_t> differing;
        for (std::size_t i = 0; i < base.bytes.size(); ++i)
            if (changed.bytes[i] != base.bytes[i]) differing.push_back(i);
        EXPECT_EQ(differing, c.offsets) << "word " << c.word;
    }
    auto words = distinct_words();
    words[28] = 1;  // health reaches the match through the setup effects only
    EXPECT_EQ(project(words), base);
}

TEST(OptionProjection, EdgeValues) {
    auto words = distinct_words();
    words.pop_back();  // the short form
    auto short_form = project(words);
    // Byte 0 is 1 for the 32-word form and 0 for the 31-word one. Byte 21 comes from word 31,
    // which is absent here and counts as 0.
    EXPECT_EQ(short_form.bytes[0], 0);
    EXPECT_EQ(short_form.bytes[21], 0);

    words = distinct_words();
    words[8] = 0;
    // Selection 0 passes the caller's friction through; selection 3 gives a fixed 95 and ignores
    // the 123.
    EXPECT_EQ(project(words, 123).bytes[2], 123);
    words[8] = 3;
    EXPECT_EQ(project(words, 123).bytes[2], 95);

    words[18] = 0;
    // 0x0FA0 is 4000, against 400 (0x0190) when the word is 1.
    EXPECT_EQ(project(words).bytes[33], 0xA0);
    EXPECT_EQ(project(words).bytes[34], 0x0F);

    words[0] = 30;
    // 30 minutes are 1800 seconds, 0x0708, low byte first.
    EXPECT_EQ(project(words).bytes[15], 0x08);
    EXPECT_EQ(project(words).bytes[16], 0x07);
}

class SetupEffects : public ::testing::Test {
protected:
    // Sets just the two words that the setup effects depend on here; the other words stay valid so
    // that validation passes.
    SupportedSetupEffects effects(bool stockpiling, std::int32_t health, const TeamStock& carried,
                                  const StockRow& base) {
        auto words = distinct_words();
        words[22] = stockpiling ? 1 : 0;
        words[28] = health;
        bytes_ = testkit::optfile(words);
        auto rules = RuleConfiguration::validate(bytes_);
        EXPECT_TRUE(rules);
        return SupportedSetupEffects::from_rules(*rules, carried, base);
    }
    std::vector<std::uint8_t> bytes_;
};

TEST_F(SetupEffects, HealthFillsEveryActorSlot) {
    const auto e = effects(false, 200, {}, {});
    for (std::int16_t h : e.health) EXPECT_EQ(h, 200);
}

TEST_F(SetupEffects, CarriedStockCountsOnlyWhenStockpiling) {
    // Each column tries one case: 1 is a plain sum, 2 an unlimited base, 3 an unlimited carried
    // amount, 4 a sum over 255. In a stock row, 255 means unlimited.
    StockRow base{};
    base[1] = 3;
    base[2] = 255;
    base[3] = 4;
    base[4] = 250;
    TeamStock carried{};
    for (auto& row : carried) {
        row[1] = 7;
        row[2] = 7;
        row[3] = 255;
        row[4] = 10;
    }
    // One team carries nothing in column 1, so mixing up the teams' rows would show.
    carried[5][1] = 0;

    const auto off = effects(false, 100, carried, base);
    // With stockpiling off, every team gets the base row unchanged, whatever was carried.
    for (const auto& row : off.stock) EXPECT_EQ(row, base);

    const auto on = effects(true, 100, carried, base);
    for (std::size_t team = 0; team < kSetupTeams; ++team) {
        EXPECT_EQ(on.stock[team][0], 0);
        // Base 3 plus carried 7 is 10, and team 5 keeps its base of 3.
        EXPECT_EQ(on.stock[team][1], team == 5 ? 3 : 10);
        EXPECT_EQ(on.stock[team][2], 255);  // unlimited base stays unlimited
        EXPECT_EQ(on.stock[team][3], 255);  // unlimited carried stays unlimited
        EXPECT_EQ(on.stock[team][4], 4);    // 250 + 10 wraps modulo 256
    }
}

}  // namespace
}  // namespace kx::formats
