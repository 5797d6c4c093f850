// The shown rules of a shared Setup: revivo per team and the option
// scheme's three values.
#include "kx/client/game_lobby/setup_rules.hpp"

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace kx::client::game_lobby {
namespace {

// Checks the two functions that turn a shared Setup's raw data into shown rules: one text for the
// counts of the team slots, and three numbers read from an option scheme's bytes. Both work on
// plain data, so the tests need no host or transport; options_file builds the byte input by hand.
TEST(SetupRules, RevivoPerTeamCountsTheNonZeroAmongTheSlots) {
    struct Case {
        std::array<std::uint8_t, 6> counts;
        std::size_t slots;
        std::string text;
    };
    // Slots outside the given number do not count: {4, 8} gives "4" for one slot, and the 9 in the
    // sixth place is ignored for five. Zero slots still read the first, and 99 reads no further
    // than the six there are.
    const std::vector<Case> cases = {
        {{4, 4, 4, 0, 0, 0}, 3, "4"},      {{4, 8, 0, 0, 0, 0}, 3, "Mixed"}, {{0, 0, 0, 0, 0, 0}, 6, "—"},
        {{4, 8, 0, 0, 0, 0}, 1, "4"},      {{4, 8, 0, 0, 0, 0}, 0, "4"},     {{0, 0, 0, 0, 0, 9}, 5, "—"},
        {{0, 0, 0, 0, 2, 9}, 99, "Mixed"}, {{0, 3, 0, 3, 0, 0}, 6, "3"},
    };
    for (const Case& c : cases) EXPECT_EQ(revivo_per_team_text(c.counts, c.slots), c.text) << c.slots;
}

std::vector<std::uint8_t> options_file(std::size_t size, std::string_view magic = "OPTFILE") {
    std::vector<std::uint8_t> bytes(size, 0);
    std::copy_n(magic.begin(), std::min(magic.size(), size), bytes.begin());
    if (size >= 123) {
        bytes[7] = 12;                       // round time, minutes
        bytes[11] = 0xFF, bytes[12] = 0xFF;  // turn time −1 ...
        bytes[13] = 0xFF, bytes[14] = 0xFF;
        // Low byte first: 0x2C is 44, plus 1 times 256, gives 300.
        bytes[119] = 0x2C, bytes[120] = 0x01;  // starting energy 300
    }
    return bytes;
}

TEST(SetupRules, OptionSchemeValuesOnlyFromAnOptionsFile) {
    for (const std::size_t size : {131u, 135u}) {
        const auto rules = option_scheme_rules(options_file(size));
        ASSERT_TRUE(rules) << size;
        EXPECT_EQ(*rules, (OptionSchemeRules{12, -1, 300}));
    }
    // Sizes next to the two accepted ones are refused, so the length must match exactly.
    for (const std::size_t size : {0u, 7u, 130u, 132u, 134u, 136u})
        EXPECT_FALSE(option_scheme_rules(options_file(size))) << size;
    // The length is right here, so the differing leading text alone causes the refusal.
    EXPECT_FALSE(option_scheme_rules(options_file(131, "OPTFILF")));
    EXPECT_FALSE(option_scheme_rules(options_file(135, "WEPFILE")));
}

}  // namespace
}  // namespace kx::client::game_lobby
