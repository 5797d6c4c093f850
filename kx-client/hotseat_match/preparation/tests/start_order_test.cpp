// The runtime team order: the shuffle's literal results, the rows moving
// with their teams, the explicit first team, the bounds in their order, and
// the rematch request.
#include "kx/client/hotseat_match/preparation/start_order.hpp"

#include <gtest/gtest.h>

namespace kx::client::hotseat_match::preparation {
namespace {

using configuration::CheckedHotseatSetup;

// `n` teams whose every per-team row names its selected index.
CheckedHotseatSetup setup_of(std::size_t n) {
    // Each table has its own base, so a row that moved wrongly or came from another table is
    // visible. Team 3 has the name team3, count 4, health 103, inventory 13 and ammo 23.
    CheckedHotseatSetup s;
    for (std::size_t i = 0; i < n; ++i) {
        configuration::MatchTeam t;
        t.name = "team" + std::to_string(i);
        t.selected_slot = i;
        s.teams.push_back(t);
        // The per-team tables are filled for six rows, while teams can grow past that for the
        // seven-team bounds test.
        if (i < 6) {
            s.roster.count[i] = static_cast<std::uint8_t>(i + 1);
            s.roster.health[i].fill(static_cast<std::uint16_t>(100 + i));
            s.initial_inventory[i].fill(static_cast<std::uint8_t>(10 + i));
        }
    }
    configuration::MatchWeapon w;
    w.id = 1;
    for (std::size_t i = 0; i < 6; ++i) w.ammo[i] = static_cast<std::uint8_t>(20 + i);
    s.weapons.push_back(w);
    return s;
}

// Reads the first count entries; whatever lies after them in selected is left out of the
// comparison.
std::vector<std::uint8_t> order(const RuntimeTeamOrder& o) {
    return {o.selected.begin(), o.selected.begin() + o.count};
}

TEST(StartOrder, TheShuffleGivesTheLiteralOrders) {
    EXPECT_EQ(order(shuffle_team_order(0, 6)), (std::vector<std::uint8_t>{4, 2, 5, 0, 1, 3}));
    EXPECT_EQ(order(shuffle_team_order(1, 3)), (std::vector<std::uint8_t>{2, 0, 1}));
    // A shuffle may also end where it began, as this seed does with two teams.
    EXPECT_EQ(order(shuffle_team_order(12345, 2)), (std::vector<std::uint8_t>{0, 1}));
    // Twelve swaps, two draws each: the final state is the seed advanced 24 times.
    std::uint32_t state = 0, x = 0;
    (void)shuffle_team_order(0, 2, &state);
    // Unsigned arithmetic wraps modulo 2 to the 32nd, which the generator relies on. From seed 0
    // the first step gives 2531011.
    for (int i = 0; i < 24; ++i) x = x * 214013u + 2531011u;
    EXPECT_EQ(state, x);
}

TEST(StartOrder, RowsMoveWithTheirTeams) {
    CheckedHotseatSetup s = setup_of(6);
    // The selection's seed 0 is a real value and not a missing one, so the fallback 99 goes
    // unused.
    const auto o = order_runtime_teams(s, std::nullopt, 0u, 99);
    ASSERT_TRUE(o.has_value()) << o.error();
    EXPECT_EQ(order(*o), (std::vector<std::uint8_t>{4, 2, 5, 0, 1, 3}));
    // l is the new position and sel the team's index in the setup. At l = 0, sel is 4, so the row
    // holds team4, count 5, health 104, inventory 14 and ammo 24, while raw_team follows the
    // position and is 1.
    for (std::size_t l = 0; l < 6; ++l) {
        const std::size_t sel = o->selected[l];
        EXPECT_EQ(s.teams[l].name, "team" + std::to_string(sel));
        EXPECT_EQ(s.teams[l].raw_team, l + 1);
        EXPECT_EQ(s.roster.count[l], sel + 1);
        EXPECT_EQ(s.roster.health[l][7], 100 + sel);
        EXPECT_EQ(s.initial_inventory[l][48], 10 + sel);
        EXPECT_EQ(s.weapons[0].ammo[l], 20 + sel);
    }
    EXPECT_EQ(s.start_order.frontend_seed, 0u);
    EXPECT_TRUE(s.start_order.frontend_state.has_value());
    EXPECT_EQ(s.start_order.starting_index, 0);
    EXPECT_EQ(s.previous_team, 6);  // no starting index: the team count
}

TEST(StartOrder, TheSeedsInTheirOrder) {
    // The request's seed over the selection's over the fallback.
    CheckedHotseatSetup a = setup_of(3);
    // The request carries seed 1 and starting index 2; the 2 also ends up in previous_team.
    EXPECT_EQ(order(*order_runtime_teams(a, StartOrderRequest{1, 2}, 0u, 0)), (std::vector<std::uint8_t>{2, 0, 1}));
    EXPECT_EQ(a.start_order.starting_index, 2);
    EXPECT_EQ(a.previous_team, 2);
    CheckedHotseatSetup b = setup_of(3);
    EXPECT_EQ(order(*order_runtime_teams(b, std::nullopt, 1u, 0)), (std::vector<std::uint8_t>{2, 0, 1}));
    CheckedHotseatSetup c = setup_of(3);
    EXPECT_EQ(order(*order_runtime_teams(c, std::nullopt, std::nullopt, 1)), (std::vector<std::uint8_t>{2, 0, 1}));
    // The seed that was used is recorded even when it came from the fallback.
    EXPECT_EQ(c.start_order.frontend_seed, 1u);
}

TEST(StartOrder, AnExplicitFirstTeamKeepsTheSetupOrder) {
    CheckedHotseatSetup s = setup_of(6);
    // These three values are set beforehand so that the checks below can tell fields left alone
    // from fields rewritten.
    s.start_order.explicit_first_team = 3;
    s.start_order.starting_index = 2;
    s.previous_team = 4;
    // Even an out-of-range request is not read.
    const auto o = order_runtime_teams(s, StartOrderRequest{0, 200}, 0u, 0);
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(order(*o), (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5}));
    // No seed is recorded because no shuffle ran.
    EXPECT_EQ(s.start_order.frontend_seed, std::nullopt);
    EXPECT_EQ(s.start_order.starting_index, 2);
    EXPECT_EQ(s.previous_team, 4);
    // setup_of does not set raw_team, so the teams are numbered by position on this path too.
    EXPECT_EQ(s.teams[5].raw_team, 6);
}

TEST(StartOrder, BoundsBeforeAnySwap) {
    // The index counts from zero, so 2 is the first value out of range for two teams. The copy is
    // compared whole to show that a refused request leaves the setup unchanged.
    CheckedHotseatSetup two = setup_of(2);
    const CheckedHotseatSetup before = two;
    EXPECT_EQ(order_runtime_teams(two, StartOrderRequest{0, 2}, 0u, 0).error(),
              "The retained starting-team index exceeds the registered roster.");
    EXPECT_EQ(two, before);
    CheckedHotseatSetup seven = setup_of(7);
    EXPECT_EQ(order_runtime_teams(seven, std::nullopt, 0u, 0).error(),
              "The frontend roster order is unavailable: RosterCountError { actual: 7 }");
    CheckedHotseatSetup one = setup_of(1);
    EXPECT_EQ(order_runtime_teams(one, std::nullopt, 0u, 0).error(),
              "The frontend roster order is unavailable: RosterCountError { actual: 1 }");
}

TEST(StartOrder, RematchRequests) {
    const std::uint32_t states[] = {1, 0, 1, 2};
    const struct {
        std::uint64_t teams;
        // A span borrows its elements, so states has to outlive the cases; empty braces stand for
        // no rounds.
        std::span<const std::uint32_t> rounds;
        bool keep;
        std::uint8_t starting;
    } cases[] = {
        {1, states, false, 0}, {0, states, false, 0}, {2, {}, true, 0},      {2, {}, false, 1},
        {3, states, true, 2},  {3, states, false, 0}, {6, states, false, 3},
    };
    // Without keep, the start is one past the kept index, wrapping at the team count: three teams
    // give 2 when kept and 0 when not, and two teams with no rounds give 0 and 1. Zero teams and
    // one team both give 0.
    for (const auto& c : cases) {
        // The seed 77 is expected back unchanged in each case.
        const auto r = for_rematch({c.teams, 77, c.rounds}, c.keep);
        EXPECT_EQ(r, (StartOrderRequest{77, c.starting})) << c.teams << " " << c.keep;
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::preparation
