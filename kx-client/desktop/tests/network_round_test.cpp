// Between network rounds: the status line of the series, the round's scores,
// the entered-team and player rows, the host's merge of entered teams and
// the joiner's own teams of the Setup.
#include <algorithm>

#include <gtest/gtest.h>

#include "kx/client/game_lobby/offered_team.hpp"
#include "kx/client/team_library/team_library.hpp"

#include "network_game_rig.hpp"

namespace kx::client::desktop {
namespace {

using network_lobby::NetworkSeries;
using network_lobby::NetworkSetup;
using network_rig::Player;
using network_rig::pump_until;
using network_rig::ready_lobby;
using Standing = SeriesStanding;

// Each row pairs a standing and a host flag with the exact text expected. The number in UnderWay
// picks the wording, "1 win" against "2 wins", and its true flag replaces the count with the
// missed-rounds sentence, so the 3 does not appear in those texts. The host flag swaps the closing
// sentence between waiting and starting again; the Won row has neither.
TEST(NetworkRound, StatusTextsSayWhereTheSeriesStands) {
    const struct {
        Standing standing;
        bool host;
        std::string_view text;
    } cases[] = {
        {{Standing::NoSeries{}}, false, "Back in the lobby. Waiting for the host."},
        {{Standing::NoSeries{}}, true, "Back in the lobby. Start again for a rematch."},
        {{Standing::UnderWay{1, false}},
         false,
         "Back in the lobby. First to 1 win takes the series. Waiting for the host."},
        {{Standing::UnderWay{2, false}},
         true,
         "Back in the lobby. First to 2 wins takes the series. Start again for the next round."},
        {{Standing::UnderWay{3, true}},
         false,
         "Back in the lobby. This series' victories are unavailable here because you missed some of its rounds. "
         "Waiting for the host."},
        {{Standing::UnderWay{3, true}},
         true,
         "Back in the lobby. This series' victories are unavailable here because you missed some of its rounds. "
         "Start again for the next round."},
        {{Standing::Won{"Reds"}}, true, "Reds wins the series! The next round starts a new series."},
    };
    for (const auto& c : cases) EXPECT_EQ(series_status_text(c.standing, c.host), c.text);
}

TEST(NetworkRound, TheStandingComesFromTheSeries) {
    NetworkSeries series;
    EXPECT_EQ(find_offered_team(series, nullptr), Standing{Standing::NoSeries{}});
    // The 3 given here comes back as the number in UnderWay. A default NetworkSeries, on which no
    // round has begun, reads as NoSeries.
    series.begin_round(3, false);
    EXPECT_EQ(find_offered_team(series, nullptr), (Standing{Standing::UnderWay{3, false}}));
    series.winner = "Reds";
    EXPECT_EQ(find_offered_team(series, nullptr), Standing{Standing::Won{"Reds"}});
    // A missed round keeps the series under way here, winner or not.
    series.missed = true;
    // The winner set above is still "Reds", so this shows that missed is tested ahead of winner:
    // the result is UnderWay with its flag set, not Won.
    EXPECT_EQ(find_offered_team(series, nullptr), (Standing{Standing::UnderWay{3, true}}));
}

// A host's lobby and the Setup it shares, with its two starter teams.
struct HostedRound {
    // Declared before teams because the constructor hosts with ann first and then decodes the
    // Setup that hosting produced.
    Player ann{"Ann"};
    std::vector<game_lobby::OfferedTeam> teams;

    // GoogleTest's ASSERT macros cannot be used in a constructor, so these are EXPECTs and a
    // failure does not stop the body. That is why the decoded value is tested again before it is
    // copied into teams.
    HostedRound() {
        EXPECT_EQ(ann.shell->host_game(false, std::nullopt), std::nullopt);
        auto decoded = setup_teams(*ann.mp().host_setup);
        EXPECT_TRUE(decoded && decoded->size() == 2);
        if (decoded) teams = *decoded;
    }
    const NetworkSetup& setup() { return *ann.mp().host_setup; }

    // The shell state of a finished round of the two teams with `winner`
    // (none: a draw) and a report of one record.
    shell::Shell finished(std::optional<std::size_t> winner) {
        // Starts from a copy of the lobby's shell, so its pool and team selectors agree with the
        // shared Setup. The scoring test relies on this and then spoils one thing at a time.
        shell::Shell s = ann.shell->shell;
        app::RoundSeries series;
        app::CompletedRound round;
        // Ids 11 and 12 stand in slot order, which lets the outcome below be computed from an
        // index: winner 0 gives 11 and winner 1 gives 12. Callers pass 0, 1 or nullopt; another
        // index would name a team that is not in the round.
        round.setup.teams = {app::TeamSlot{std::nullopt, app::TeamId{11}},
                             app::TeamSlot{std::nullopt, app::TeamId{12}}};
        round.outcome = winner ? app::RoundOutcome::won_by(app::TeamId{11 + *winner}) : app::RoundOutcome::drawn();
        round.report = app::RoundReport{};
        round.report->revivo.push_back(app::RevivoStatistics{"Kelbo", {}, app::TeamId{11}, 1});
        series.rounds.push_back(std::move(round));
        s.state.series = std::move(series);
        return s;
    }

    // The session as the installed match leaves it: a running match whose
    // saved shell state is the lobby's, and `match` as the shell state now.
    void run_match(shell::Shell match) {
        // The lobby is moved into a local first because emplace destroys the session's current
        // value before it builds the new one. The session must hold a GameLobby at this point,
        // otherwise std::get throws, so a second call needs the previous match to have returned to
        // the lobby.
        GameLobby lobby = std::move(std::get<GameLobby>(*ann.mp().session));
        // The saved shell is copied from ann's shell here, before the last line of this function
        // overwrites that shell with the match's. With the order reversed, the match state would
        // be saved as the lobby's and restored after the round.
        ann.mp().session.emplace(RunningMatch{std::move(lobby), std::make_unique<shell::Shell>(ann.shell->shell),
                                              network_match::make_cell<std::optional<net::EndReason>>(),
                                              network_match::make_cell<std::vector<net::PeerId>>(),
                                              network_match::make_cell<std::optional<network_match::KeptReplay>>()});
        ann.shell->shell = std::move(match);
    }
};

TEST(NetworkRound, ScoresOnlyARoundPlayedWithTheSetup) {
    HostedRound r;
    auto won = network_series_scores(r.finished(1), r.setup());
    ASSERT_TRUE(won);
    ASSERT_EQ(won->teams.size(), 2u);
    // Teams are paired by position: the first name in the Setup goes with the first slot's id, 11.
    // The winner is reported by name, so winning id 12 becomes teams[1].name.
    EXPECT_EQ(won->teams[0], (std::pair{r.teams[0].name, app::TeamId{11}}));
    EXPECT_EQ(won->winner, r.teams[1].name);
    auto drawn = network_series_scores(r.finished(std::nullopt), r.setup());
    ASSERT_TRUE(drawn);
    // A draw still gives a scores value, just with no winner in it. That differs from the rejected
    // rounds below, where there is no value at all.
    EXPECT_EQ(drawn->winner, std::nullopt);

    shell::Shell other_pool = r.finished(0);
    // One flipped bit in the pool is enough for the round to count as not played with this Setup.
    other_pool.team_pool->at(2) ^= 1;
    shell::Shell other_slots = r.finished(0);
    other_slots.team_selectors[0] = 1;
    // Both teams are still chosen, but in the order 1, 0. As names and ids are matched by
    // position, a swapped order must not be scored.
    other_slots.team_selectors[1] = 0;
    shell::Shell no_report = r.finished(0);
    no_report.state.series->rounds.back().report.reset();
    shell::Shell stranger = r.finished(0);
    // Id 99 belongs to neither slot, so there is no team name to credit with the win.
    stranger.state.series->rounds.back().outcome = app::RoundOutcome::won_by(app::TeamId{99});
    shell::Shell three = r.finished(0);
    // Three slots against the two teams of the Setup leave the third without a name to pair with.
    three.state.series->rounds.back().setup.teams.push_back({std::nullopt, app::TeamId{13}});
    for (const shell::Shell* s : {&other_pool, &other_slots, &no_report, &stranger, &three})
        EXPECT_FALSE(network_series_scores(*s, r.setup()));
}

TEST(NetworkRound, TheHostsScoredRoundReturnsToTheLobbyWithTheNextSetup) {
    HostedRound r;
    const shell::ShellPage lobby_page = r.ann.shell->shell.page;
    // Two wins are required, so the single win credited below leaves the series under way and the
    // status asks for the next round.
    r.ann.mp().network_series.begin_round(2, false);
    // Set by hand because no real match starts here; the check further down that it is false again
    // then shows that the return to the lobby cleared it.
    r.ann.host()->match_started = true;
    // Back on the round's results leads to the lobby.
    shell::Shell results = r.finished(1);
    results.page = shell::ShellPage::Results;
    r.run_match(std::move(results));
    network_replay::SharedReplay replay;
    replay.setup = {1, 2, 3};
    *std::get<RunningMatch>(*r.ann.mp().session).kept_replay->lock_through_poison() =
        network_match::KeptReplay{"00", replay};
    // This one call ends the running match: it keeps the replay, credits the win, restores the
    // lobby and its saved shell, shares the next Setup and fills the between-rounds page. The
    // assertions below check each of these results.
    r.ann.shell->go_back();
    // The round's shared replay waits to be saved under the game's name.
    ASSERT_TRUE(r.ann.mp().last_shared_replay);
    EXPECT_EQ(r.ann.mp().last_shared_replay->first, "Ann's game");
    EXPECT_EQ(r.ann.mp().last_shared_replay->second.setup, replay.setup);
    ASSERT_TRUE(r.ann.host());
    EXPECT_TRUE(std::holds_alternative<GameLobby>(*r.ann.mp().session));
    EXPECT_EQ(r.ann.mp().status,
              "Back in the lobby. First to 2 wins takes the series. Start again for the next round.");
    // finished(1) made id 12 the winner, which is the second slot and therefore teams[1].
    EXPECT_EQ(r.ann.mp().network_series.wins_of(r.teams[1].name), 1);
    EXPECT_FALSE(r.ann.mp().network_series.missed);
    EXPECT_FALSE(r.ann.host()->match_started);
    EXPECT_TRUE(r.ann.host()->series_in_progress);
    EXPECT_EQ(r.ann.host()->stored_setup->setup, *r.ann.mp().host_setup);
    // The match shell was put on the Results page, so getting the earlier page back shows that the
    // shell saved by run_match was restored.
    EXPECT_EQ(r.ann.shell->shell.page, lobby_page);
    EXPECT_FALSE(r.ann.shell->shell.state.series);  // the lobby's shell state again
    ASSERT_TRUE(r.ann.mp().between_rounds);
    const auto& rows = r.ann.mp().between_rounds->team_rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].name, r.teams[1].name);
    EXPECT_EQ(rows[1].victories, 1);

    // A second win with one victory required decides the series.
    r.ann.host()->settings.victories_required = 1;
    r.ann.mp().network_series.begin_round(1, false);
    r.run_match(r.finished(0));
    // Called directly this time, since finished() copies the lobby's shell and so is not on the
    // Results page that go_back started from above.
    r.ann.shell->network_round_status();
    EXPECT_EQ(r.ann.mp().status, r.teams[0].name + " wins the series! The next round starts a new series.");
    EXPECT_FALSE(r.ann.host()->series_in_progress);  // victories required may change again
}

TEST(NetworkRound, AHostWhoseNextSetupFailsSeesWhyAndStaysInTheLobby) {
    HostedRound r;
    r.ann.mp().network_series.begin_round(2, false);
    r.run_match(r.finished(0));
    // Cleared after run_match so that the round itself is complete and the failure falls on
    // preparing the next Setup.
    r.ann.shell->data_directory = nullptr;
    r.ann.shell->network_round_status();
    EXPECT_EQ(r.ann.mp().status, "Choose the game data folder before hosting.");
    EXPECT_TRUE(r.ann.host());
    // The round itself still counted.
    EXPECT_EQ(r.ann.mp().network_series.wins_of(r.teams[0].name), 1);
}

TEST(NetworkRound, AGuestWithoutTheSetupMissesTheRoundUpToTheCap) {
    HostedRound r;
    ASSERT_EQ(r.ann.shell->set_door(true), std::nullopt);
    Player bob("Bob");
    // Nothing is pumped after connecting, so bob has no Setup from the host. The finished round
    // therefore cannot be scored on his side and counts as missed.
    ASSERT_EQ(bob.shell->connect_to_game(r.ann.address()), std::nullopt);
    NetworkSeries& series = bob.mp().network_series;
    series.begin_round(2, false);
    // Starts the counter at its cap. The missed round would take it to 65535, but the check below
    // expects it to stay at 65534.
    series.missed_rounds = 65534;
    GameLobby lobby = std::move(std::get<GameLobby>(*bob.mp().session));
    // The same hand-made running match as HostedRound::run_match, built here because that helper
    // works on ann. Bob's shell is left as it is, as no round result is needed.
    bob.mp().session.emplace(RunningMatch{std::move(lobby), std::make_unique<shell::Shell>(bob.shell->shell),
                                          network_match::make_cell<std::optional<net::EndReason>>(),
                                          network_match::make_cell<std::vector<net::PeerId>>(),
                                          network_match::make_cell<std::optional<network_match::KeptReplay>>()});
    bob.shell->network_round_status();
    EXPECT_TRUE(bob.guest());
    EXPECT_EQ(series.missed_rounds, 65534);
    EXPECT_TRUE(series.missed);
    EXPECT_EQ(bob.mp().status,
              "Back in the lobby. This series' victories are unavailable here because you missed some of its rounds. "
              "Waiting for the host.");
    // Without a Setup the page state is made, its rows left empty.
    ASSERT_TRUE(bob.mp().between_rounds);
    EXPECT_TRUE(bob.mp().between_rounds->team_rows.empty());
}

TEST(NetworkRound, EnteredTeamRowsKeepOnlyASelectionInsideThem) {
    HostedRound r;
    NetworkSeries series;
    series.begin_round(2, false);
    // Gives teams[0] its one victory, which the first row shows as 1 while the uncredited team
    // shows 0.
    series.credit(true, 2, r.teams[0].name);
    BetweenRoundsRecord page;
    page.selected_team = 1;
    entered_team_rows(page, r.setup(), series);
    ASSERT_EQ(page.team_rows.size(), 2u);
    EXPECT_EQ(page.team_rows[0], (EnteredTeamRow{r.teams[0].name, static_cast<std::int32_t>(r.teams[0].cpu_word), 1}));
    EXPECT_EQ(page.team_rows[1].victories, 0);
    EXPECT_EQ(page.selected_team, 1u);
    // With two rows the valid indexes are 0 and 1, so 2 is the first one outside and the selection
    // is cleared, not moved to the nearest row.
    page.selected_team = 2;
    entered_team_rows(page, r.setup(), series);
    EXPECT_EQ(page.selected_team, std::nullopt);
    // A missed round shows no tallies.
    series.missed = true;
    entered_team_rows(page, r.setup(), series);
    // The tally is absent here, not 0: zero would claim that the team has no wins, while after a
    // missed round the count is unknown.
    EXPECT_EQ(page.team_rows[0].victories, std::nullopt);
    // A Setup whose teams cannot be decoded has no rows.
    NetworkSetup broken = r.setup();
    // 100 bytes is less than one team record, which takes 412 bytes in this format, so decoding
    // fails.
    broken.team_pool->resize(100);
    // Index 0 would be valid if there were a single row, so its reset shows that the selection is
    // checked against the now empty list.
    page.selected_team = 0;
    entered_team_rows(page, broken, series);
    EXPECT_TRUE(page.team_rows.empty());
    EXPECT_EQ(page.selected_team, std::nullopt);
}

TEST(NetworkRound, PlayerRowsFollowTheLobbyAndTheJoinerHoldsItsOwnTeam) {
    Player ann("Ann"), bob("Bob");
    ASSERT_TRUE(ready_lobby(ann, bob));
    EXPECT_EQ(lobby_player_rows(ann.host(), nullptr),
              (std::vector<game_lobby::LobbyPlayer>{{"Ann", 1, 1, 0}, {"Bob", *bob.guest()->local_peer(), 1, 0}}));
    // Host and guest build their rows from different sources, but both must show the same players
    // in the same order.
    EXPECT_EQ(lobby_player_rows(nullptr, bob.guest()), lobby_player_rows(ann.host(), nullptr));

    // The joiner holds the second team of the Setup, and only that.
    const auto own = own_setup_teams(bob.guest());
    ASSERT_TRUE(own);
    auto teams = setup_teams(*bob.guest()->received_setup);
    ASSERT_TRUE(teams);
    EXPECT_EQ(*own, (std::vector<std::vector<std::uint8_t>>{(*teams)[1].record}));
    // Without a guest the answer is nullopt, not an empty list, so callers can tell "not known"
    // from "holds no teams".
    EXPECT_EQ(own_setup_teams(nullptr), std::nullopt);
    // A state that names another Setup tells nothing.
    bob.guest()->last_state->setup_digest[0] ^= 1;
    EXPECT_EQ(own_setup_teams(bob.guest()), std::nullopt);

    Player cy("Cy");
    ASSERT_EQ(cy.shell->connect_to_game(ann.address()), std::nullopt);
    EXPECT_TRUE(lobby_player_rows(nullptr, cy.guest()).empty());  // before its first state
    EXPECT_TRUE(lobby_player_rows(nullptr, nullptr).empty());
}

TEST(EnteredTeams, TheHostMergesOffersAndDropsThoseOfAMemberWhoLeft) {
    HostedRound r;
    // This reference stays usable through the test because no match is run here, so the lobby is
    // not moved out of the session.
    network_lobby::LobbyHost& host = *r.ann.host();
    // Nothing offered: the shared Setup stays, unrevised.
    const std::uint32_t revision = host.revision;
    EXPECT_EQ(r.ann.shell->apply_entered_teams(), std::nullopt);
    EXPECT_EQ(host.revision, revision);

    const std::vector<std::uint8_t> pool = team_library::TeamLibrary::starter_teams().pool_bytes();
    // A starter record under names of its own.
    const auto renamed = [&](std::string_view name) {
        // Takes the first 412 bytes of the pool, one whole team record. This inner r hides the
        // fixture of the same name inside the lambda.
        std::vector<std::uint8_t> r(pool.begin(), pool.begin() + 412);
        // The name field, bytes 2 to 67, is cleared before the new name is written; otherwise the
        // tail of a longer old name could remain after "Zed". A name must fit in these 66 bytes.
        // The other bytes keep the starter team's values.
        std::fill(r.begin() + 2, r.begin() + 68, std::uint8_t{0});
        std::copy(name.begin(), name.end(), r.begin() + 2);
        return r;
    };
    const std::vector<std::uint8_t> record = renamed("Zed"), second = renamed("Yak");
    ASSERT_EQ(r.ann.shell->set_door(true), std::nullopt);
    Player bob("Bob");
    ASSERT_EQ(bob.shell->connect_to_game(r.ann.address()), std::nullopt);
    // Both conditions matter: members[1] is read next and exists once the host has counted bob,
    // while last_state shows that the host's answer has reached him.
    ASSERT_TRUE(pump_until({&r.ann, &bob}, [&] { return host.members.size() == 2 && bob.guest()->last_state; }));
    const net::PeerId peer = host.members[1].peer;
    host.accept_team_offer(peer, {record});
    ASSERT_EQ(r.ann.shell->apply_entered_teams(), std::nullopt);
    auto merged = setup_teams(host.stored_setup->setup);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->size(), 3u);
    // The offered team is appended after the two starters, so their indexes do not move. Index 2
    // is then the same team in the Setup, the reservations and the slots.
    EXPECT_EQ(merged->back().record, record);
    ASSERT_EQ(host.reservations.size(), 3u);
    EXPECT_EQ(host.reservations[2], (network_lobby::Reservation{network_lobby::Reservation::kEntered, peer}));
    EXPECT_EQ(host.slots.size(), 3u);
    EXPECT_EQ(host.slots[2], (net::Slot{net::Slot::Form::Held, peer}));
    // The shell keeps its base Setup; the lobby shares the merged one.
    EXPECT_EQ(setup_teams(*r.ann.mp().host_setup)->size(), 2u);

    // Without the data folder the offered teams cannot be checked.
    host.settings.teams_per_player = 2;
    host.accept_team_offer(peer, {record, second});
    auto data = r.ann.shell->data_directory;
    r.ann.shell->data_directory = nullptr;
    EXPECT_EQ(r.ann.shell->apply_entered_teams(), "Choose the game data folder before hosting.");
    // The failed merge leaves the earlier one in place: still 3 teams, where a successful one
    // would have given 2 + 2 = 4.
    EXPECT_EQ(setup_teams(host.stored_setup->setup)->size(), 3u);
    r.ann.shell->data_directory = data;

    // The member leaves: its teams drop out and the Setup shrinks again.
    bob.shell->leave_network_session();
    // Only ann is pumped, as bob has already left; the host has to notice the departure before the
    // teams are merged again.
    ASSERT_TRUE(pump_until({&r.ann}, [&] { return host.members.size() == 1; }));
    ASSERT_EQ(r.ann.shell->apply_entered_teams(), std::nullopt);
    // Since the merge starts from the unchanged base Setup, dropping the last offer gives back
    // exactly that Setup, with no removal of single teams.
    EXPECT_EQ(host.stored_setup->setup, *r.ann.mp().host_setup);
    EXPECT_EQ(host.slots.size(), 2u);
}

}  // namespace
}  // namespace kx::client::desktop
