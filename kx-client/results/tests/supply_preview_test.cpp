// The supply preview over a shell set up as the setup pages leave it: two
// teams from a pool in slots 1 and 3, the default options with the supply
// rules set, and a weapon scheme.
#include "kx/client/results/supply_preview.hpp"

#include <gtest/gtest.h>

#include "kx/client/shell/shell.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/testkit/optfile.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/wepfile.hpp"

namespace kx::client::results::stockpiling {
namespace {

std::vector<std::uint8_t> options_with(std::initializer_list<std::pair<std::size_t, std::int32_t>> changes) {
    std::vector<std::int32_t> words;
    for (const auto& r : formats::kOptionWordRanges) words.push_back(r.default_value);
    for (const auto& [word, value] : changes) words[word] = value;
    return testkit::optfile(words);
}

struct SupplyFixture {
    shell::Shell shell;
    SupplyFixture() {
        EXPECT_TRUE(shell.enter(0));
        EXPECT_TRUE(shell.hotseat());
        EXPECT_TRUE(shell.import_options(options_with({{22, 1}, {23, 40}, {24, 60}, {25, 30}, {27, 0}})));
        testkit::WepFile weapons;
        for (auto& row : weapons.rows) row.fill(2);
        EXPECT_TRUE(shell.import_weapons(testkit::wepfile(weapons)));
        const std::vector<testkit::TeamRecordFields> teams{{.team_name = "Red"}, {.team_name = "Bl\\ue"}};
        EXPECT_TRUE(shell.import_teams(testkit::write_team_pool(teams), {-1, 1, -1, 0, -1, -1}));
    }
    formats::TeamStock stock() const { return std::get<shell::SetupEffects>(shell.setup_effects()).effects.stock; }
    // A finished round whose inventories are 1s for the first team and 2s
    // for the second; the shell then shows its results.
    void finish_round() {
        ASSERT_TRUE(shell.start_match({1, 5, 0}));
        const auto teams = shell.state.draft.teams;
        app::MatchEndRecord end;
        end.health = {{teams[0].team, 0}, {teams[1].team, 0}};
        app::TeamInventory a{teams[0].team, {}}, b{teams[1].team, {}};
        a.counts.fill(1);
        b.counts.fill(2);
        end.inventory = std::vector{b, a};
        ASSERT_TRUE(
            shell.state.finish_match(shell.state.session->session, 10, app::RoundOutcome::drawn(), end, std::nullopt));
        shell.page = shell::ShellPage::Results;
    }
    SupplyPreview preview() const {
        auto p = supplies(shell);
        EXPECT_TRUE(p.has_value() && p->has_value()) << (p ? std::string("none") : p.error());
        return p && *p ? **p : SupplyPreview{};
    }
};

TEST(SupplyPreviewTest, NoneUntilTheSetupHasOptionsEffectsAndTeams) {
    shell::Shell s;
    ASSERT_TRUE(s.enter(0));
    ASSERT_TRUE(s.hotseat());
    EXPECT_EQ(supplies(s), std::nullopt);
    ASSERT_TRUE(s.import_options(options_with({})));
    EXPECT_EQ(supplies(s), std::nullopt);  // no weapon scheme: no setup effects
    testkit::WepFile weapons;
    for (auto& row : weapons.rows) row.fill(2);
    ASSERT_TRUE(s.import_weapons(testkit::wepfile(weapons)));
    EXPECT_EQ(supplies(s), std::nullopt);  // no team import
}

TEST(SupplyPreviewTest, BeforeAnyFinishedRoundEveryTeamHasItsStartingCountsOnly) {
    SupplyFixture f;
    const SupplyPreview p = f.preview();
    const auto teams = f.shell.state.draft.teams;
    ASSERT_EQ(p.teams.size(), 2u);
    EXPECT_EQ(p.teams[0], (TeamSupply{"Bl\\\\ue", teams[0].team, 1, f.stock()[1], std::nullopt}));
    EXPECT_EQ(p.teams[1], (TeamSupply{"Red", teams[1].team, 3, f.stock()[3], std::nullopt}));
    EXPECT_EQ(p.last_round, std::nullopt);
    EXPECT_EQ(p.setup_values,
              (std::array<std::uint64_t, 2>{*f.shell.state.draft.options, *f.shell.state.draft.weapons}));
    EXPECT_TRUE(p.stockpiling);
    EXPECT_FALSE(p.secret_weapons);
    EXPECT_EQ(p.crate_chance, 40);
    EXPECT_EQ(p.intelligent_crates, 60);
    EXPECT_EQ(p.crate_health_difference, 30);
    EXPECT_TRUE(p.next_round_possible);
}

TEST(SupplyPreviewTest, AfterAFinishTheCarriedCountsShowWhileTheRoundMatches) {
    SupplyFixture f;
    f.finish_round();
    SupplyPreview p = f.preview();
    EXPECT_EQ(p.last_round, f.shell.state.session->session);
    ASSERT_EQ(p.teams.size(), 2u);
    app::InventoryRow ones, twos;
    ones.fill(1);
    twos.fill(2);
    EXPECT_EQ(p.teams[0].carried, ones);
    EXPECT_EQ(p.teams[1].carried, twos);
    // Stockpiling carries the counts into the next round's start.
    EXPECT_EQ(p.teams[0].starting, f.stock()[1]);
    EXPECT_TRUE(p.next_round_possible);

    // Another option scheme in the draft: the round no longer matches.
    shell::Shell changed = f.shell;
    changed.state.draft.options = *changed.state.draft.options + 100;
    auto other = supplies(changed);
    ASSERT_TRUE(other && *other);
    EXPECT_EQ((*other)->last_round, std::nullopt);
    EXPECT_EQ((*other)->teams[0].carried, std::nullopt);

    // A decided series cannot go on.
    shell::Shell decided = f.shell;
    decided.state.series->mode = 2;
    decided.state.series->tallies[1].value = 1;
    EXPECT_FALSE((*supplies(decided))->next_round_possible);

    // The setup effects' own refusal of a round that lost a team's
    // inventory is the preview's text.
    shell::Shell missing = f.shell;
    missing.state.series->rounds.back().inventory->pop_back();
    EXPECT_EQ(supplies(missing),
              std::unexpected(std::string("The completed inventory does not match the retained physical team slots.")));
}

TEST(SupplyPreviewTest, TextsOfASelectionThatDoesNotMatchAndOfBadOptions) {
    SupplyFixture f;
    shell::Shell three = f.shell;
    three.state.draft.teams.push_back({std::nullopt, app::TeamId{77}});
    EXPECT_EQ(supplies(three), std::unexpected(std::string(kSupplySlotMismatch)));

    shell::Shell none = f.shell;
    none.team_selectors = team_import::kNoTeams;
    none.state.draft.teams.clear();
    EXPECT_EQ(supplies(none), std::nullopt);

    shell::Shell bad = f.shell;
    (*bad.option_bytes)[7 + 4 * 23] = 101;  // crate chance above its range
    const auto expected = to_string(formats::RuleConfiguration::validate(*bad.option_bytes).error());
    EXPECT_EQ(supplies(bad), std::unexpected(expected));
}

}  // namespace
}  // namespace kx::client::results::stockpiling
