// The original result texts: the markup, the caps on lines and bytes, and
// the six values of a finished round against hand-built series.
#include "kx/client/results/original_text.hpp"

#include <gtest/gtest.h>

#include "kx/app/round_report.hpp"
#include "kx/app/round_series.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/results/results_context.hpp"

namespace kx::client::results {
namespace {

using Lines = std::vector<std::string>;

const Placeholders kValues{
    Placeholder{"Round", "1"},  Placeholder{"Winner", "{0}%Round%"},  Placeholder{"Leader", "Red"},
    Placeholder{"Rounds", "1"}, Placeholder{"RoundTime", " 0:01:05"}, Placeholder{"GameTime", "Unavailable"}};

TEST(ExpandOriginalText, Markup) {
    const std::vector<std::pair<std::string, Lines>> cases{
        {"End of round %Round%.", {"End of round 1."}},
        {"A^B^", {"A", "B"}},
        {"^", {""}},
        {"", {""}},
        {"A^^B", {"A", "", "B"}},
        {"50%Round", {"50%Round"}},  // no closing mark: copied with the mark
        {"#open", {"#open"}},
        {"%Nope% and %round%", {"Unavailable and Unavailable"}},  // unknown, and keys are case-sensitive
        {"#hidden#shown", {"shown"}},
        {"a#x^y#b", {"ab"}},  // a hidden section hides its line marks too
        // A value is inserted as it stands: no format fields, no second expansion.
        {"{} %Winner% {1}", {"{} {0}%Round% {1}"}},
        {"%%", {"Unavailable"}},
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(expand_original_text(text, kValues).lines(), lines) << text;
}

TEST(ExpandOriginalText, LineAndByteCaps) {
    std::string many;
    for (int i = 0; i <= 40; ++i) many += (i ? "^L" : "L") + std::to_string(i);
    const Lines kept = expand_original_text(many, kValues).lines();
    ASSERT_EQ(kept.size(), 32u);
    EXPECT_EQ(kept.back(), "L31");

    EXPECT_EQ(expand_original_text(std::string(2000, 'x'), kValues).lines(), Lines{std::string(1024, 'x')});
    // Three-byte characters: 341 of them fit, the 342nd would split.
    std::string euros;
    for (int i = 0; i < 700; ++i) euros += "\xE2\x82\xAC";
    const Lines cut = expand_original_text(euros, kValues).lines();
    EXPECT_EQ(cut[0].size(), 1023u);
    EXPECT_EQ(cut[0], euros.substr(0, 1023));
    // A four-byte character across the budget's end, after values that set
    // the text off from the output: it is left out whole.
    const std::string emoji = "%GameTime%%Leader%" + std::string(1007, 'a') + "\xF0\x9F\x98\x80tail";
    EXPECT_EQ(expand_original_text(emoji, kValues).lines(), Lines{"UnavailableRed" + std::string(1007, 'a')});
    // The budget counts over all lines, and a value is cut like text.
    const Placeholders long_value{Placeholder{"Round", std::string(1000, 'v')}};
    const Lines budget = expand_original_text("abc^%Round%%Round%^tail", long_value).lines();
    ASSERT_EQ(budget.size(), 2u);
    EXPECT_EQ(budget[0], "abc");
    EXPECT_EQ(budget[1].size(), 1021u);

    EXPECT_EQ(join_original_text(expand_original_text("A^^B^", kValues)), "A^^B");
    // The joined form counts its line marks too.
    const OriginalText two = expand_original_text(std::string(600, 'a') + "^" + std::string(600, 'b'), kValues);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two.line(1), std::string(424, 'b'));
    EXPECT_EQ(join_original_text(two), std::string(600, 'a') + "^" + std::string(423, 'b'));
}

// Long texts take their keys by blocks: a piece repeated past the first
// blocks, so its keys fall at every place in a block and across blocks,
// gives its expansion repeated, cut at 1024 bytes on a character boundary.
TEST(ExpandOriginalText, LongTextsExpandPieceByPiece) {
    const Placeholders values{Placeholder{"Round", "1"},       Placeholder{"Winner", "{0}%Round%"},
                              Placeholder{"a%b", "X"},         Placeholder{"", "E"},
                              Placeholder{"Long", std::string(20, 'L')},
                              Placeholder{"Euro", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"}};
    const std::vector<std::pair<std::string, std::string>> cases{
        {"%Winner%.", "{0}%Round%."},
        {"%Round%%Nope%", "1Unavailable"},
        {"#x%Round%#a", "a"},
        // "a%b" is no key a text can hold: "%a%" is unknown, then "b", then "%%".
        {"%a%b%%", "UnavailablebE"},
        {"%Long%-", std::string(20, 'L') + "-"},
        {"ab%Euro%", "ab\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
        {"%Euro%%Euro%%Euro%x", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
                                "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
                                "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
                                "x"},
    };
    for (const auto& [piece, expanded] : cases) {
        std::string text, whole;
        for (int i = 0; i < 120; ++i) {
            text += piece;
            whole += expanded;
        }
        EXPECT_EQ(expand_original_text(text, values).lines(), Lines{std::string(base::utf8_prefix(whole, 1024))})
            << piece;
    }
}

// Keys of every length a block holds and one past it, with values of
// every length a block holds and one past it: a key is found only whole and
// to its last byte, and its value is inserted whole, at every place in a
// block and across blocks.
TEST(ExpandOriginalText, KeysAndValuesOfEveryBlockLength) {
    const std::string letters = "RoundTimeGameTimeLeader";
    for (std::size_t k = 1; k <= 16; ++k) {
        const std::string key = letters.substr(0, k);
        std::string other_last = key;
        other_last.back() = 'X';
        for (std::size_t v = 0; v <= 17; ++v) {
            std::string value;
            for (std::size_t i = 0; i < v; ++i) value += static_cast<char>('a' + i);
            const std::vector<Placeholder> values{Placeholder{"Zed", "1"}, Placeholder{key, value}};
            const std::vector<std::pair<std::string, std::string>> pieces{
                {"%" + key + "%-", value + "-"},
                {"%" + other_last + "%-", "Unavailable-"},
                {"%" + key + "x%=", "Unavailable="},
                {"%" + key.substr(0, k - 1) + "%.", "Unavailable."},
            };
            for (const auto& [piece, expanded] : pieces) {
                std::string text, whole;
                for (int i = 0; i < 120; ++i) {
                    text += piece;
                    whole += expanded;
                }
                EXPECT_EQ(expand_original_text(text, values).lines(), Lines{whole.substr(0, 1024)})
                    << piece << " with a value of " << v << " bytes";
            }
        }
    }
}

app::CompletedRound round_of(std::uint64_t ticks, app::RoundOutcome outcome, std::optional<std::uint32_t> duration) {
    app::CompletedRound r;
    r.ticks = ticks;
    r.outcome = outcome;
    if (duration) r.report = app::RoundReport{{}, duration};
    return r;
}

struct Fixture {
    app::RoundSeries series;
    ResultsContext context;
    Fixture(std::uint8_t mode, std::vector<std::int32_t> wins) {
        context.teams = {{"Red", 1, 50}, {"Blue", 2, 0}, {"Green", 3, 10}};
        series.mode = mode;
        series.target = 3;
        for (std::size_t i = 0; i < wins.size(); ++i) series.tallies.push_back({app::TeamId{i + 1}, wins[i]});
        context.series = &series;
        context.result = {false, 1, 500};
    }
    std::string value(std::string_view key) const {
        for (const Placeholder& p : result_substitutions(context))
            if (p.key == key) return p.value;
        return "missing";
    }
};

TEST(ResultSubstitutions, WinnerAndLeader) {
    struct Case {
        const char* name;
        std::uint8_t mode;
        std::vector<std::int32_t> wins;
        TerminalResult result;
        std::string winner, leader;
    };
    const std::vector<Case> cases{
        {"running, round won", 0, {1, 0, 0}, {false, 2, 500}, "Blue", "Red"},
        {"running, round drawn", 0, {1, 0, 0}, {true, 0, 500}, "Draw", "Red"},
        {"decided, last round drawn", 0, {2, 1, 0}, {true, 0, 500}, "Red", "Red"},
        {"first to three not reached", 1, {2, 2, 0}, {false, 3, 500}, "Green", "No unique series leader"},
        {"first to three reached", 1, {1, 3, 0}, {false, 2, 500}, "Blue", "Blue"},
        {"all on zero", 0, {0, 0, 0}, {false, 1, 500}, "Red", "No unique series leader"},
        {"no scoring", 255, {1, 0, 0}, {false, 1, 500}, "Red", "No unique series leader"},
        {"winner not selected", 0, {0, 0, 0}, {false, 77, 500}, "Team 77", "No unique series leader"},
    };
    for (const Case& c : cases) {
        Fixture f(c.mode, c.wins);
        f.context.result = c.result;
        EXPECT_EQ(f.value("Winner"), c.winner) << c.name;
        EXPECT_EQ(f.value("Leader"), c.leader) << c.name;
    }
    Fixture none(0, {});
    none.context.series = nullptr;
    EXPECT_EQ(none.value("Round"), "0");
    EXPECT_EQ(none.value("Winner"), "Red");
    EXPECT_EQ(none.value("Leader"), "No unique series leader");
    EXPECT_EQ(none.value("RoundTime"), "Unavailable");
    EXPECT_EQ(series_leader_names(none.context.teams, nullptr), Lines{});

    Fixture tied(0, {1, 1, 0});
    EXPECT_EQ(series_leader_names(tied.context.teams, &tied.series), (Lines{"Red", "Blue"}));
    tied.context.teams[0].name = std::string(130, 'R');
    EXPECT_EQ(team_label(tied.context.teams, 1), std::string(128, 'R'));
}

TEST(ResultSubstitutions, RoundsAndTimes) {
    Fixture f(0, {1, 0, 0});
    f.series.rounds = {round_of(300, app::RoundOutcome::won_by({1}), 65)};
    f.context.result.ticks = 300;
    EXPECT_EQ(f.value("Round"), "1");
    EXPECT_EQ(f.value("Rounds"), "1");
    EXPECT_EQ(f.value("RoundTime"), app::format_time(65));
    EXPECT_EQ(expand_original_text("End of round %Round%.", result_substitutions(f.context)).lines(),
              Lines{"End of round 1."});
    // Another match's last round, or one without statistics, has no round time.
    f.context.result.ticks = 301;
    EXPECT_EQ(f.value("RoundTime"), "Unavailable");
    f.context.result.ticks = 300;
    f.series.rounds[0].report->duration.reset();
    EXPECT_EQ(f.value("RoundTime"), "Unavailable");
    EXPECT_EQ(f.value("GameTime"), "Unavailable");
    f.series.rounds = {round_of(100, app::RoundOutcome::drawn(), 60), round_of(300, app::RoundOutcome::won_by({1}), 5)};
    EXPECT_EQ(f.value("GameTime"), app::format_time(65));
}

}  // namespace
}  // namespace kx::client::results
