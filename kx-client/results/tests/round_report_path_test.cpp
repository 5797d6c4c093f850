// The round report on the running path: two computer teams play the sample
// folder's match to its end on the engine, the report is built from the
// engine's counters with Statistics::from_raw as the runtime's terminal
// report builds it, the application state retains it, and a rematch with
// the same seed adds a second round whose report the series sums.
#include <gtest/gtest.h>

#include "kx/app/round_report.hpp"
#include "kx/client/team_library/narrow_display.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "end_to_end_match.hpp"

namespace kx::client::results {
namespace {

namespace e2e = end_to_end;
namespace engine = hotseat_match::engine;
namespace statistic = app::statistic;

app::StartSummary resolved(const hotseat_match::preparation::StartIdentity& identity) {
    return {(std::uint64_t{identity.word} << 32) | identity.tag, identity.seed, identity.seedless};
}

// What the engine keeps of a kelbo's 17 raw values: its health, the round
// statistics block's combat counters and its shot record. The runtime counts
// the others; here they stay unrecorded.
app::RawStatistics raw_statistics(const engine::MatchCore& core, std::size_t slot) {
    const engine::DamageCounters& d = core.state.statistics.damage[slot];
    const engine::ShotRecord& shots = core.state.statistics.shots[slot];
    const sim::PreparedControl& actor = core.actors->slots[slot];
    app::RawStatistics raw;
    raw[statistic::kHealth] = actor.empty() ? 0 : static_cast<std::int32_t>(actor.binding.health);
    raw[statistic::kDamageReceived] = d.received;
    raw[statistic::kKills] = d.kills;
    raw[statistic::kDamage] = d.dealt;
    raw[statistic::kOwnKills] = d.own_kills;
    raw[statistic::kOwnDamage] = d.own_team;
    raw[statistic::kShots] = shots.shots;
    raw[statistic::kMissedShots] = shots.missed;
    raw[statistic::kBestShotKills] = shots.best_kills;
    raw[statistic::kBestShotDamage] = shots.best_damage;
    return raw;
}

struct FinishedRound {
    app::RoundOutcome outcome;
    app::MatchEndRecord end;
    app::RoundReport report;
};

// The terminal records of the ended match, engine team t being the draft's
// team t. The series is unscored, so the outcome is only checked against the
// teams.
FinishedRound finished_round(const engine::MatchCore& core, const std::vector<app::TeamSlot>& teams,
                             std::uint64_t ticks) {
    FinishedRound round;
    const sim::TurnOutcome outcome = core.state.turn.outcome.value_or(sim::TurnOutcome{true, 0});
    round.outcome =
        outcome.draw ? app::RoundOutcome::drawn() : app::RoundOutcome::won_by(teams[outcome.winner - 1].team);
    round.end.damage.emplace();
    for (std::size_t t = 0; t < core.team_count; ++t) {
        std::int32_t health = 0;
        for (std::uint8_t k = 1; k <= core.team_kelbo_counts[t]; ++k) {
            const std::size_t slot = e2e::kelbo_slot(t, k - 1);
            const app::Statistics st = app::Statistics::from_raw(raw_statistics(core, slot));
            const std::string& name = core.teams[t].kelbo_names[k - 1];
            round.report.revivo.push_back({team_library::display_narrow(std::span(
                                               reinterpret_cast<const std::uint8_t*>(name.data()), name.size())),
                                           st, teams[t].team, k});
            round.end.damage->push_back(
                {teams[t].team,
                 {*st[statistic::kDamageReceived], *st[statistic::kDamage], *st[statistic::kOwnDamage],
                  *st[statistic::kKills], *st[statistic::kOwnKills]},
                 k});
            health += *st[statistic::kHealth];
        }
        round.end.health.push_back({teams[t].team, health});
    }
    round.report.duration = static_cast<std::uint32_t>(ticks * 20 / 1000);
    return round;
}

TEST(RoundReportRunningPath, TwoFinishedRoundsAddUpInTheSeries) {
    testkit::TempDir temp;
    const auto root = temp.path() / "Davove2";
    shell::Shell shell;
    std::vector<FinishedRound> rounds;
    for (int r = 0; r < 2; ++r) {
        auto prepared = e2e::prepare_match(e2e::kLandscape, root, r == 0);
        ASSERT_TRUE(prepared) << prepared.error();
        if (r == 0) {
            auto setup = e2e::shell_setup_of(*prepared->found.directory, shell);
            ASSERT_TRUE(setup) << setup.error();
            auto started = shell.start_match(resolved(prepared->launch.identity));
            ASSERT_TRUE(started) << started.error();
        } else {
            // The rematch with the original seed.
            auto next = shell.continue_round(false, 0, resolved(prepared->launch.identity));
            ASSERT_TRUE(next) << shell::shell_error_string(next.error());
        }
        const e2e::MatchRun run = e2e::play(prepared->runtime());
        ASSERT_FALSE(run.failed_tick) << *run.failed_tick;
        ASSERT_TRUE(run.ended);
        FinishedRound round = finished_round(prepared->runtime().core(), shell.state.draft.teams, run.ticks);
        ASSERT_EQ(round.report.revivo.size(), 2 * e2e::kRevivoPerTeam);
        auto finished =
            shell.state.finish_match(shell.state.session->session, run.ticks, round.outcome, round.end, round.report);
        ASSERT_TRUE(finished) << shell::shell_error_string(finished.error());
        shell.page = shell::ShellPage::Results;
        EXPECT_EQ(shell.state.series->rounds.back().report, round.report);  // already in team order
        rounds.push_back(std::move(round));
    }

    const app::RoundSeries& series = *shell.state.series;
    ASSERT_EQ(series.rounds.size(), 2u);
    auto sum = series.accumulated_report();
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->duration, *rounds[0].report.duration + *rounds[1].report.duration);
    std::int64_t damage = 0;
    for (std::size_t i = 0; i < sum->revivo.size(); ++i) {
        const auto& a = rounds[0].report.revivo[i].statistics;
        const auto& b = rounds[1].report.revivo[i].statistics;
        const auto& total = sum->revivo[i].statistics;
        for (std::size_t n = 0; n < app::kStatisticCount; ++n) {
            if (n == statistic::kBestShotKills || n == statistic::kBestShotDamage) continue;
            const auto want = a[n] && b[n] ? std::optional(static_cast<std::int32_t>(static_cast<std::uint32_t>(*a[n]) +
                                                                                     static_cast<std::uint32_t>(*b[n])))
                                           : std::nullopt;
            EXPECT_EQ(total[n], want) << "record " << i << ", statistic " << n;
        }
        damage += *total[statistic::kDamage] + *total[statistic::kOwnDamage];
    }
    EXPECT_GT(damage, 0) << "the matches dealt no damage";
    auto observed = series.observed_damage_totals();
    ASSERT_TRUE(observed);
    for (std::size_t i = 0; i < observed->size(); ++i)
        for (std::size_t c = 0; c < 5; ++c)
            EXPECT_EQ((*observed)[i].counters[c],
                      (*rounds[0].end.damage)[i].counters[c] + (*rounds[1].end.damage)[i].counters[c]);
}

}  // namespace
}  // namespace kx::client::results
