/*
 * Checks how raw counters become derived statistics, and how a RoundReport sums, orders and ranks
 * the records that hold them. Raw and the helpers record and combat build the input, so a test
 * names only the counters it cares about. The same rule returns in most tests: a value that cannot
 * be worked out is absent, and an absent input makes the results that depend on it absent too.
 * Ranking and selection give pointers into the report, which is why the tests compare addresses.
 */
#include "kx/app/round_report.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace kx::app {
namespace {

namespace s = statistic;

// Raw counters with every value present: kills k, damage d, own damage o,
// shots n, missed m, pickups p, tool uses u and the best pair (bk, bd).
struct Raw {
    std::int32_t kills = 0, damage = 0, own_damage = 0, shots = 0, missed = 0, pickups = 0, tool_uses = 0;
    std::int32_t best_kills = 0, best_damage = 0, health = 0;
    RawStatistics make() const {
        RawStatistics r;
        // Slots that are not named below get 100 plus their index, so a derived value that merely
        // copies a slot shows which one it came from: 112 is slot 12 and 114 is slot 14.
        for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::int32_t>(100 + i);
        r[s::kHealth] = health;
        r[s::kKills] = kills;
        r[s::kDamage] = damage;
        r[s::kOwnDamage] = own_damage;
        r[s::kShots] = shots;
        r[s::kMissedShots] = missed;
        r[s::kPickups] = pickups;
        r[s::kToolUses] = tool_uses;
        r[s::kBestShotKills] = best_kills;
        r[s::kBestShotDamage] = best_damage;
        return r;
    }
};

RevivoStatistics record(std::uint64_t team, std::uint8_t kelbo, const Statistics& st, std::string name = "K") {
    return {std::move(name), st, TeamId{team}, kelbo};
}

// Counters that are not passed keep the values from Raw, so two records with equal arguments have
// equal statistics and tie in a ranking.
RevivoStatistics combat(std::uint64_t team, std::uint8_t kelbo, std::int32_t kills, std::int32_t damage,
                        std::int32_t health = 0) {
    Raw r;
    r.kills = kills;
    r.damage = damage;
    r.health = health;
    return record(team, kelbo, Statistics::from_raw(r.make()));
}

TEST(StatisticsTest, DerivedValuesFromTheirCounters) {
    Raw r;
    r.kills = 2, r.damage = 90, r.own_damage = 10, r.shots = 4, r.missed = 1, r.pickups = 3, r.tool_uses = 2;
    r.best_kills = 2, r.best_damage = 70;
    const Statistics st = Statistics::from_raw(r.make());
    for (std::size_t i = 0; i < kRawStatisticCount; ++i) EXPECT_EQ(st[i], r.make()[i]) << i;
    // Damage less own damage is 90 - 10 = 80. It is divided by the 4 shots first and multiplied by
    // 2 kills and 4 shots afterwards, giving 160. The order matters, because the integer division
    // can lose a remainder.
    EXPECT_EQ(st[s::kPerformance], (80 / 4) * 2 * 4);
    EXPECT_EQ(st[s::kBestShot], 2 * 2 * 70);
    EXPECT_EQ(st[s::kMissesAndToolUses], 3);
    EXPECT_EQ(st[s::kDamageScore], 100 * 2 - 10 * 3);
    EXPECT_EQ(st[21], 3);
    EXPECT_EQ(st[22], 112);  // tool actions
    EXPECT_EQ(st[23], 114);  // seconds
    // Integer division: 90 / 4 gives 22.
    EXPECT_EQ(st[s::kDamagePerShot], 90 / 4);
    EXPECT_EQ(st[25], 10);
    EXPECT_EQ(st[26], 114);
    EXPECT_EQ(st[s::kEntertainment], 3 * 90 * 2 - 3);

    // No shots: ten stands in for the divisor; the quotient truncates.
    r.shots = 0;
    r.damage = -95;
    r.own_damage = 0;
    const Statistics none = Statistics::from_raw(r.make());
    // -95 / 10 truncates toward zero and gives -9, where rounding down would give -10. In the
    // performance below, the ten replaces the shots in both places, as divisor and as factor: -9 *
    // 2 * 10 = -180.
    EXPECT_EQ(none[s::kDamagePerShot], -9);
    EXPECT_EQ(none[s::kPerformance], -9 * 2 * 10);
}

// The check runs over the full range of derived statistics, so it fails for a value that should
// have become absent and also for one that became absent without reason.
TEST(StatisticsTest, AnAbsentInputMakesItsDerivedValuesAbsent) {
    const struct {
        std::size_t missing;
        std::vector<std::size_t> absent;
    } cases[] = {
        {s::kKills, {s::kPerformance, s::kDamageScore, s::kEntertainment}},
        {s::kDamage, {s::kPerformance, s::kDamageScore, s::kDamagePerShot, s::kEntertainment}},
        {s::kShots, {s::kPerformance, s::kDamagePerShot}},
        {s::kBestShotDamage, {s::kBestShot}},
        {s::kToolUses, {s::kMissesAndToolUses, s::kDamageScore, s::kEntertainment}},
        {s::kSeconds, {23, 26}},
        {s::kOwnDamage, {s::kPerformance, s::kDamageScore, 25}},
    };
    for (const auto& c : cases) {
        // Shots are 0 here, which is not the same as absent: the divisor ten steps in, so only the
        // counter removed on the next line can make a result absent.
        RawStatistics raw = Raw{}.make();
        raw[c.missing].reset();
        const Statistics st = Statistics::from_raw(raw);
        for (std::size_t n = kRawStatisticCount; n < kStatisticCount; ++n) {
            const bool should_be_absent = std::find(c.absent.begin(), c.absent.end(), n) != c.absent.end();
            EXPECT_EQ(!st[n].has_value(), should_be_absent) << "missing " << c.missing << ", statistic " << n;
        }
    }
}

TEST(StatisticsTest, ArithmeticWrapsAndTheOneOverflowingQuotientIsAbsent) {
    Raw r;
    // The smallest 32-bit value divided by -1 has no 32-bit result, and it is the only such
    // quotient apart from division by zero. Performance divides by the shots as well, so it is
    // absent too.
    r.damage = std::numeric_limits<std::int32_t>::min();
    r.shots = -1;
    r.kills = 1;
    const Statistics st = Statistics::from_raw(r.make());
    EXPECT_FALSE(st[s::kDamagePerShot]);
    EXPECT_FALSE(st[s::kPerformance]);
    r.damage = std::numeric_limits<std::int32_t>::max();
    r.own_damage = 1;
    r.shots = 1;
    const Statistics wrapped = Statistics::from_raw(r.make());
    // Damage and own damage are added: the maximum plus 1 wraps to the minimum. One kill leaves it
    // as it is, and with no misses or tool uses nothing is subtracted.
    EXPECT_EQ(wrapped[s::kDamageScore], std::numeric_limits<std::int32_t>::min());
}

// The best shot's kills and damage belong together, so the totals take both from one record and do
// not mix them. With (3, 50) and (2, 80) the result is (3, 50), not (3, 80). One absent half makes
// both totals absent.
TEST(RoundReportTest, TeamTotalsKeepTheBestPairAndSumTheRest) {
    const auto pair = [](std::optional<std::int32_t> k, std::optional<std::int32_t> d) {
        Raw r;
        RawStatistics raw = r.make();
        raw[s::kBestShotKills] = k;
        raw[s::kBestShotDamage] = d;
        return Statistics::from_raw(raw);
    };
    const struct {
        std::optional<std::int32_t> k1, d1, k2, d2;
        std::optional<std::int32_t> want_k, want_d;
    } cases[] = {
        {3, 50, 2, 80, 3, 50},
        {3, 50, 4, 60, 4, 60},
        {3, 50, 3, 60, 3, 50},  // strictly greater in both
        {3, 50, 4, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        RoundReport report;
        report.revivo = {record(1, 1, pair(c.k1, c.d1)), record(1, 2, pair(c.k2, c.d2))};
        auto totals = report.team_totals(TeamId{1});
        ASSERT_TRUE(totals);
        EXPECT_EQ((*totals)[s::kBestShotKills], c.want_k);
        EXPECT_EQ((*totals)[s::kBestShotDamage], c.want_d);
        // Slot 12 holds 112 in both records, so an ordinary counter is summed to 224 whichever
        // pair wins.
        EXPECT_EQ((*totals)[s::kToolActions], 2 * 112);
    }

    // A record without damage: damage absent in the totals, the other sums unaffected.
    RoundReport report;
    report.revivo = {combat(1, 1, 2, 40), combat(1, 2, 1, 30), combat(2, 1, 5, 5)};
    // Kills still add up to 2 + 1 = 3, without the 5 of team 2. A team with no records has no
    // totals at all, as the last check shows.
    report.revivo[1].statistics.values[s::kDamage].reset();
    auto totals = report.team_totals(TeamId{1});
    ASSERT_TRUE(totals);
    EXPECT_FALSE((*totals)[s::kDamage]);
    EXPECT_EQ((*totals)[s::kKills], 3);
    EXPECT_FALSE(report.team_totals(TeamId{3}));
}

// The sort key is the team's place in the list passed to freeze, then the kelbo. Records b and e
// share team 1 and kelbo 3, so only a stable sort keeps b before e. Freezing does not drop or
// refuse the repeated kelbo.
TEST(RoundReportTest, FreezeOrdersByTeamPositionThenKelboStably) {
    RoundReport report;
    report.duration = 61;
    report.revivo = {record(2, 2, {}, "a"), record(1, 3, {}, "b"), record(2, 1, {}, "c"), record(1, 1, {}, "d"),
                     record(1, 3, {}, "e")};
    const std::vector<TeamId> teams{TeamId{1}, TeamId{2}};
    const RoundReport frozen = report.freeze(teams);
    std::string names;
    for (const auto& r : frozen.revivo) names += r.name;
    EXPECT_EQ(names, "dbeca");
    EXPECT_EQ(frozen.duration, 61u);
}

TEST(RoundReportTest, TeamRevivoIsAbsentForAnInconsistentTeam) {
    RoundReport report;
    // Team 1 is the valid case, with kelbo 1 to 8. The other teams each break one rule.
    for (std::uint8_t k = 1; k <= 8; ++k) report.revivo.push_back(combat(1, k, 0, 0));
    report.revivo.push_back(combat(2, 1, 0, 0));
    report.revivo.push_back(combat(2, 1, 0, 0));
    report.revivo.push_back(combat(3, 9, 0, 0));
    report.revivo.push_back(combat(4, 0, 0, 0));
    EXPECT_EQ(report.team_revivo(TeamId{1})->size(), 8u);
    EXPECT_FALSE(report.team_revivo(TeamId{2}));  // repeated kelbo
    EXPECT_FALSE(report.team_revivo(TeamId{3}));  // out of range
    EXPECT_FALSE(report.team_revivo(TeamId{4}));
    EXPECT_FALSE(report.team_revivo(TeamId{5}));  // no records
    report.revivo.push_back(combat(1, 1, 0, 0));  // a ninth record
    EXPECT_FALSE(report.team_revivo(TeamId{1}));
    const std::vector<TeamId> teams{TeamId{1}};
    // One inconsistent team makes the whole ranking absent; it is not just skipped.
    EXPECT_FALSE(report.ranked_revivo(teams, true));
    EXPECT_FALSE(report.ranked_teams(std::vector<TeamValue>{{TeamId{1}, 0}}));
}

TEST(RoundReportTest, RankingsOrderDescendingAndKeepTheGivenOrderOnEqualKeys) {
    RoundReport report;
    // Team 3 has two records, so it is ranked by its sums: 2 kills and 100 damage. Teams 1 and 2
    // match in kills and damage and differ only in health.
    report.revivo = {combat(1, 1, 1, 50, 10), combat(2, 1, 1, 50, 30), combat(3, 1, 2, 10, 30),
                     combat(3, 2, 0, 90, 30)};
    const std::vector<TeamValue> wins{{TeamId{1}, 1}, {TeamId{2}, 1}, {TeamId{3}, 1}};
    auto teams = report.ranked_teams(wins);
    ASSERT_TRUE(teams);
    ASSERT_EQ(teams->size(), 3u);
    EXPECT_EQ((*teams)[0].first, TeamId{3});  // 2 kills
    EXPECT_EQ((*teams)[1].first, TeamId{1});  // equal keys: given order
    EXPECT_EQ((*teams)[2].first, TeamId{2});
    // The given values count before kills: team 3 comes last with -1 although it has the most
    // kills. Negative values are accepted.
    const std::vector<TeamValue> first_by_wins{{TeamId{1}, 0}, {TeamId{2}, 2}, {TeamId{3}, -1}};
    EXPECT_EQ((*report.ranked_teams(first_by_wins))[2].first, TeamId{3});
    EXPECT_FALSE(report.ranked_teams(std::vector<TeamValue>{{TeamId{1}, 0}, {TeamId{1}, 0}}));
    EXPECT_FALSE(report.ranked_teams(std::vector<TeamValue>(7, {TeamId{1}, 0})));

    // Here team 1 comes last, so ties must follow this list and not the team ids or the order of
    // the records.
    const std::vector<TeamId> order{TeamId{2}, TeamId{3}, TeamId{1}};
    auto by_health = report.ranked_revivo(order, false);
    ASSERT_TRUE(by_health);
    ASSERT_EQ(by_health->size(), 4u);
    EXPECT_EQ((*by_health)[0], &report.revivo[1]);  // health 30, team 2 given first
    EXPECT_EQ((*by_health)[1], &report.revivo[2]);
    EXPECT_EQ((*by_health)[2], &report.revivo[3]);
    EXPECT_EQ((*by_health)[3], &report.revivo[0]);
    auto by_combat = report.ranked_revivo(order, true);
    ASSERT_TRUE(by_combat);
    EXPECT_EQ((*by_combat)[0], &report.revivo[2]);
    EXPECT_EQ((*by_combat)[1], &report.revivo[1]);  // 1 kill, 50 damage: team 2 before team 1
    EXPECT_EQ((*by_combat)[2], &report.revivo[0]);
    // Kills decide before damage: this record has the most damage, 90, but no kills.
    EXPECT_EQ((*by_combat)[3], &report.revivo[3]);

    // Health is the key of the ranking with false, so one record without it makes that ranking
    // absent.
    report.revivo[0].statistics.values[s::kHealth].reset();
    EXPECT_FALSE(report.ranked_revivo(order, false));
    const std::vector<TeamId> missing{TeamId{2}, TeamId{9}};
    EXPECT_FALSE(report.ranked_revivo(missing, true));
}

// The last argument picks the lowest value when true and the highest when false. On equal values
// the earlier record is returned in both directions.
TEST(RoundReportTest, SelectedKelboLowestAndHighest) {
    RoundReport report;
    report.revivo = {combat(1, 1, 3, 20), combat(1, 2, 1, 70), combat(1, 3, 1, 70), combat(2, 1, 0, 0)};
    EXPECT_EQ(report.selected_kelbo(TeamId{1}, s::kKills, true), &report.revivo[1]);  // earlier on a tie
    EXPECT_EQ(report.selected_kelbo(TeamId{1}, s::kKills, false), &report.revivo[0]);
    EXPECT_EQ(report.selected_kelbo(TeamId{1}, s::kDamage, false), &report.revivo[1]);
    EXPECT_EQ(report.selected_kelbo(TeamId{1}, 28, false), nullptr);
    EXPECT_EQ(report.selected_kelbo(TeamId{3}, s::kKills, false), nullptr);
    // One record without the statistic is enough for a null result, even though another record
    // still holds the lowest value.
    report.revivo[2].statistics.values[s::kKills].reset();
    EXPECT_EQ(report.selected_kelbo(TeamId{1}, s::kKills, true), nullptr);
}

// The second argument compares team totals when true and single kelbo when false. On a tie the
// later team in the list gets the award, and the last member of Award is true only when nobody
// else reached the value. Zero can win but a negative value cannot: -1, -4 and -2 give no award.
TEST(RoundReportTest, AwardsWithTiesZerosAndNegatives) {
    const auto report_of = [](std::int32_t a, std::int32_t b, std::int32_t c) {
        RoundReport report;
        // Team 2 has a second kelbo with 0 kills, so its total equals b and one set of numbers
        // serves both the team and the kelbo awards.
        report.revivo = {combat(1, 1, a, 0), combat(2, 1, b, 0), combat(2, 2, 0, 0), combat(3, 1, c, 0)};
        return report;
    };
    const std::vector<TeamId> teams{TeamId{1}, TeamId{2}, TeamId{3}};

    const RoundReport tie = report_of(7, 7, 2);
    EXPECT_EQ(tie.award(s::kKills, true, teams), (Award{TeamId{2}, 7, false, std::nullopt, false}));
    EXPECT_EQ(tie.award(s::kKills, false, teams), (Award{TeamId{2}, 7, true, std::uint8_t{1}, false}));
    EXPECT_EQ(report_of(7, 3, 2).award(s::kKills, false, teams), (Award{TeamId{1}, 7, true, std::uint8_t{1}, true}));
    EXPECT_EQ(report_of(0, 0, 0).award(s::kKills, true, teams), (Award{TeamId{3}, 0, false, std::nullopt, false}));
    EXPECT_EQ(report_of(-1, -4, -2).award(s::kKills, true, teams), std::nullopt);
    EXPECT_EQ(report_of(-1, 5, -2).award(s::kKills, true, teams), (Award{TeamId{2}, 5, false, std::nullopt, true}));

    EXPECT_EQ(tie.award(28, true, teams), std::nullopt);
    EXPECT_EQ(tie.award(s::kKills, true, {}), std::nullopt);
    // Team 4 has no records, and that alone takes the award away although team 1 has a value.
    const std::vector<TeamId> with_stranger{TeamId{1}, TeamId{4}};
    EXPECT_EQ(tie.award(s::kKills, false, with_stranger), std::nullopt);
}

// Hours are padded with a space to two places, minutes and seconds with a zero. 3723 is 1 * 3600 +
// 2 * 60 + 3. Division truncates toward zero, so with -3723 the sign appears in each part, and 100
// hours simply make the text longer.
TEST(RoundReportTest, FormatTime) {
    const struct {
        std::int32_t seconds;
        const char* text;
    } cases[] = {
        {0, " 0:00:00"},     {59, " 0:00:59"},    {3600, " 1:00:00"}, {3723, " 1:02:03"},  {35999, " 9:59:59"},
        {36000, "10:00:00"}, {45296, "12:34:56"}, {-59, " 0:00:-59"}, {-3723, "-1:-2:-3"}, {360000, "100:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_time(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace kx::app
