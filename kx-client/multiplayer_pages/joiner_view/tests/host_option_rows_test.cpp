// The host's option rows: every value rule with custom and negative values,
// both scheme lengths and a word past the bytes, and the changed marks
// against no previous Setup, one without a scheme, a scheme of another
// length and a scheme with one word changed.
#include "kx/client/multiplayer_pages/joiner_view/host_option_rows.hpp"

#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace kx::client::multiplayer_pages::joiner_view {
namespace {

// An "OPTFILE" scheme of `words` words (31 or 32), word w holding `fill(w)`.
std::vector<std::uint8_t> option_scheme(std::size_t words,
                                        const std::vector<std::pair<std::size_t, std::int32_t>>& set = {}) {
    std::vector<std::uint8_t> bytes{'O', 'P', 'T', 'F', 'I', 'L', 'E'};
    bytes.resize(7 + 4 * words, 0);
    for (const auto& [w, v] : set) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int b = 0; b < 4; ++b) bytes[7 + 4 * w + b] = static_cast<std::uint8_t>(u >> (8 * b));
    }
    return bytes;
}

std::vector<frontend::SetupRow> all_rows(SchemeBytes current, PreviousScheme previous) {
    std::vector<frontend::SetupRow> rows;
    HostOptionRows it = host_option_rows(current, previous);
    while (auto row = it.next()) rows.push_back(*row);
    return rows;
}

TEST(OptionValueText, EachRuleWithCustomAndNegativeValues) {
    struct Case {
        std::size_t word;
        std::int32_t value;
        std::string_view text;
    };
    for (const Case& c :
         {Case{0, -1, "-1"}, Case{1, 45, "45"}, Case{6, 0, "Off"}, Case{6, 1, "On"}, Case{6, 2, "2"},
          Case{17, -1, "-1"}, Case{8, 0, "Default"}, Case{8, 2, "Low-medium"}, Case{8, 5, "High"},
          Case{8, 6, "6 (custom)"}, Case{8, -3, "-3 (custom)"}, Case{19, 0, "No choice"}, Case{19, 2, "Player decides"},
          Case{19, 3, "3 (custom)"}, Case{31, 0, "Mines"}, Case{31, 1, "Oil drums"}, Case{31, -7, "-7 (custom)"}}) {
        const std::vector<std::uint8_t> bytes = option_scheme(32, {{c.word, c.value}});
        EXPECT_EQ(option_value_text(std::span<const std::uint8_t>(bytes), c.word), c.text) << c.word << " " << c.value;
    }
    // No scheme, and a word that does not lie wholly inside the bytes.
    EXPECT_EQ(option_value_text(std::nullopt, 0), std::nullopt);
    const std::vector<std::uint8_t> short_scheme = option_scheme(31);
    EXPECT_EQ(option_value_text(std::span<const std::uint8_t>(short_scheme), 31), std::nullopt);
    EXPECT_EQ(option_value_text(std::span<const std::uint8_t>(short_scheme).first(short_scheme.size() - 1), 30),
              std::nullopt);
}

TEST(OptionScheme, OnlyAnOptfileOf131Or135BytesCounts) {
    EXPECT_TRUE(usable_option_scheme(option_scheme(31)));
    EXPECT_TRUE(usable_option_scheme(option_scheme(32)));
    std::vector<std::uint8_t> longer = option_scheme(32);
    longer.push_back(0);
    EXPECT_FALSE(usable_option_scheme(longer));
    std::vector<std::uint8_t> shorter = option_scheme(31);
    shorter.pop_back();
    EXPECT_FALSE(usable_option_scheme(shorter));
    std::vector<std::uint8_t> unsigned_scheme = option_scheme(32);
    unsigned_scheme[0] = 'X';
    EXPECT_FALSE(usable_option_scheme(unsigned_scheme));
    EXPECT_FALSE(usable_option_scheme(std::nullopt));
}

TEST(HostOptionRows, BothSchemeLengthsAndNoScheme) {
    const std::vector<std::uint8_t> short_scheme = option_scheme(31), long_scheme = option_scheme(32);
    EXPECT_TRUE(all_rows(std::nullopt, {}).empty());
    const auto rows31 = all_rows(std::span<const std::uint8_t>(short_scheme), {});
    ASSERT_EQ(rows31.size(), 31u);
    EXPECT_EQ(rows31.front(), (frontend::SetupRow{"Round time", "0", false}));
    EXPECT_EQ(rows31.back().label, "Turn off user selection");
    const auto rows32 = all_rows(std::span<const std::uint8_t>(long_scheme), {});
    ASSERT_EQ(rows32.size(), 32u);
    EXPECT_EQ(rows32.back(), (frontend::SetupRow{"Initial hazards (0 Mines,1 OilDrums)", "Mines", false}));
}

TEST(HostOptionRows, ChangedMarksAgainstEachPreviousCase) {
    const std::vector<std::uint8_t> now = option_scheme(32, {{1, 45}, {8, 3}});
    const std::span<const std::uint8_t> current(now);
    const auto changed_labels = [&](PreviousScheme previous) {
        std::vector<std::string> labels;
        for (const auto& row : all_rows(current, previous))
            if (row.changed) labels.push_back(row.label);
        return labels;
    };
    // No previous Setup marks nothing; a previous Setup without a scheme marks everything.
    EXPECT_TRUE(changed_labels({false, std::nullopt}).empty());
    EXPECT_EQ(changed_labels({true, std::nullopt}).size(), 32u);
    // A shorter previous scheme: word 31 had no text before.
    const std::vector<std::uint8_t> before_short = option_scheme(31, {{1, 45}, {8, 3}});
    EXPECT_EQ(changed_labels({true, std::span<const std::uint8_t>(before_short)}),
              (std::vector<std::string>{"Initial hazards (0 Mines,1 OilDrums)"}));
    // One word changed, compared by its text.
    const std::vector<std::uint8_t> before = option_scheme(32, {{1, 60}, {8, 3}});
    EXPECT_EQ(changed_labels({true, std::span<const std::uint8_t>(before)}), (std::vector<std::string>{"Turn time"}));
}

}  // namespace
}  // namespace kx::client::multiplayer_pages::joiner_view
