#include "kx/app/round_series.hpp"

#include <gtest/gtest.h>

namespace kx::app {
namespace {

using Kind = RoundSeriesError::Kind;

struct Fixture {
    MatchSession session;
    RoundSeries series;
    Fixture() {
        session.draft.teams = {{std::nullopt, TeamId{1}}, {std::nullopt, TeamId{2}}};
        session.session = SessionId{1};
        session.start_identity = 77;
        series = RoundSeries::start(session);
    }
    MatchEndRecord end(std::int32_t h1, std::int32_t h2, std::uint8_t mode) const {
        MatchEndRecord m;
        m.health = {{TeamId{2}, h2}, {TeamId{1}, h1}};  // out of team order on purpose
        m.rules.mode = mode;
        return m;
    }
    std::optional<Kind> accept(const RoundOutcome& outcome, const std::optional<MatchEndRecord>& m) {
        auto r = series.accept_terminal(session, 5, outcome, m);
        if (r) return std::nullopt;
        return r.error().kind;
    }
    void next() {
        MatchSession n = session;
        n.session = SessionId{session.session.value + 1};
        series = *series.next_round(n, std::nullopt);
        session = n;
    }
};

TEST(RoundSeriesTest, TheFirstRoundSettlesTheProfile) {
    Fixture f;
    EXPECT_EQ(f.accept(RoundOutcome::won_by(TeamId{1}), f.end(3, 0, 0)), std::nullopt);
    EXPECT_EQ(f.series.tallies[0].value, 1);
    EXPECT_EQ(f.series.rounds[0].health->front().team, TeamId{1});  // reordered
    f.next();
    EXPECT_EQ(f.accept(RoundOutcome::won_by(TeamId{1}), f.end(3, 0, 1)), Kind::SeriesProfileChanged);
    EXPECT_EQ(f.accept(RoundOutcome::won_by(TeamId{1}), f.end(3, 0, kNoSeriesMode)), Kind::SeriesProfileChanged);
    EXPECT_EQ(f.accept(RoundOutcome::won_by(TeamId{1}), f.end(0, 0, 0)), Kind::SeriesOutcomeMismatch);
    EXPECT_EQ(f.accept(RoundOutcome::won_by(TeamId{1}), f.end(2, 3, 0)), Kind::SeriesOutcomeMismatch);
    EXPECT_EQ(f.series.rounds.size(), 1u);
    EXPECT_EQ(f.accept(RoundOutcome::won_by(TeamId{1}), f.end(2, 0, 0)), std::nullopt);
    auto allowed = f.series.continuation_allowed();
    ASSERT_FALSE(allowed);
    EXPECT_EQ(allowed.error().kind, Kind::SeriesComplete);
    EXPECT_EQ(debug_form(allowed.error()), "SeriesComplete(TeamId(1))");
}

TEST(RoundSeriesTest, AcceptanceRefusals) {
    Fixture f;
    EXPECT_EQ(f.accept(RoundOutcome::won_by(TeamId{9}), std::nullopt), Kind::UnknownWinner);
    auto forced = f.end(3, 3, kNoSeriesMode);
    forced.forced_draw = true;
    EXPECT_EQ(f.accept(RoundOutcome::won_by(TeamId{1}), forced), Kind::SeriesOutcomeMismatch);
    EXPECT_EQ(f.accept(RoundOutcome::drawn(), forced), std::nullopt);
    EXPECT_EQ(f.accept(RoundOutcome::drawn(), forced), Kind::AlreadyCompleted);
    f.next();
    // An unscored series refuses rules that arrive later.
    EXPECT_EQ(f.accept(RoundOutcome::drawn(), f.end(0, 0, 2)), Kind::SeriesProfileChanged);
    auto changed = f.session;
    changed.draft.weapons = 4;
    EXPECT_EQ(f.series.accept_terminal(changed, 1, RoundOutcome::drawn(), std::nullopt).error().kind,
              Kind::SetupChanged);
}

TEST(RoundSeriesTest, ContinuationNeedsARoundOfTheCurrentSession) {
    Fixture f;
    EXPECT_EQ(f.series.continuation_allowed().error().kind, Kind::NoCompletedRound);
    EXPECT_EQ(f.accept(RoundOutcome::drawn(), std::nullopt), std::nullopt);
    MatchSession same = f.session;
    EXPECT_EQ(f.series.next_round(same, 3).error().kind, Kind::SessionMismatch);
    f.series.rounds.resize(kMaxRetainedRounds, f.series.rounds[0]);
    EXPECT_EQ(f.series.continuation_allowed().error().kind, Kind::HistoryFull);
}

TEST(RoundSeriesTest, InventoryBaselineReplacesTheSelectedRows) {
    InventoryTable start{};
    for (std::size_t r = 0; r < kInventoryTeams; ++r) start[r].fill(static_cast<std::uint8_t>(r + 10));
    TeamInventory a{TeamId{1}, {}}, b{TeamId{2}, {}};
    a.counts.fill(1);
    b.counts.fill(2);
    auto table = inventory::physical_inventory_baseline(start, {{TeamId{1}, 0}, {TeamId{2}, 3}}, {b, a});
    ASSERT_TRUE(table);
    EXPECT_EQ((*table)[0], a.counts);
    EXPECT_EQ((*table)[3], b.counts);
    for (std::size_t r : {1, 2, 4, 5}) EXPECT_EQ((*table)[r], start[r]);

    const std::string mismatch = "The completed inventory does not match the retained physical team slots.";
    EXPECT_EQ(inventory::physical_inventory_baseline(start, {{TeamId{1}, 6}}, {a}).error(), mismatch);
    EXPECT_EQ(inventory::physical_inventory_baseline(start, {{TeamId{1}, 0}, {TeamId{2}, 0}}, {a, b}).error(),
              mismatch);
    EXPECT_EQ(inventory::physical_inventory_baseline(start, {{TeamId{1}, 0}}, {b}).error(), mismatch);
    EXPECT_EQ(inventory::physical_inventory_baseline(start, {{TeamId{1}, 0}}, {}).error(), mismatch);
}

}  // namespace
}  // namespace kx::app
