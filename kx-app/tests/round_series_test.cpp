/*
 * Checks the life of a RoundSeries: it starts from a session, accepts one finished round per
 * session, and moves on through next_round until it is won or its history is full. Fixture holds
 * the session, the series and the report to hand in, and keeps the first two in step. The first
 * accepted round fixes the rules that later rounds must repeat. Refused rounds must leave the
 * series as it was, which several tests check by comparing it with a copy. The last tests cover
 * functions around the series: the inventory baseline, the rules of a round and the choice of the
 * round that supplies the inventory.
 */
#include "kx/app/round_series.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "kx/app/app_state.hpp"

namespace kx::app {
namespace {

using Kind = RoundSeriesError::Kind;

// Holds a series of teams 1 and 2 with its current session. The normal cycle is accept, then next,
// then accept again; copying a Fixture gives an independent series to continue from the same
// point.
struct Fixture {
    MatchSession session;
    RoundSeries series;
    std::optional<RoundReport> report;
    // The session must be complete before start is called, because the series takes its teams and
    // its current session from it.
    Fixture() {
        session.draft.teams = {{std::nullopt, TeamId{1}}, {std::nullopt, TeamId{2}}};
        session.session = SessionId{1};
        session.start_identity = 77;
        series = RoundSeries::start(session);
    }
    // The damage list stays absent, so a report handed in with this record needs with_damage first
    // if the two are to be compared.
    MatchEndRecord end(std::int32_t h1, std::int32_t h2, std::uint8_t mode) const {
        MatchEndRecord m;
        m.health = {{TeamId{2}, h2}, {TeamId{1}, h1}};  // out of team order on purpose
        m.rules.mode = mode;
        return m;
    }
    // An empty result means the round was accepted. The report member is passed along on each call
    // and stays set between rounds, so a test that wants a round without one must reset it.
    std::optional<Kind> accept(const RoundOutcome& outcome, const std::optional<MatchEndRecord>& m) {
        auto r = series.accept_terminal(session, 5, outcome, m, report);
        if (r) return std::nullopt;
        return r.error().kind;
    }
    // Call this only after an accepted round in a series that may continue: the result of
    // next_round is dereferenced unchecked. next_round returns the continued series, so it has to
    // be stored, and the session is replaced with it to keep both on the same id.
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
    // The first round was played in mode 0, so both another mode and no mode at all are refused.
    EXPECT_EQ(f.accept(RoundOutcome::won_by(TeamId{1}), f.end(3, 0, 1)), Kind::SeriesProfileChanged);
    EXPECT_EQ(f.accept(RoundOutcome::won_by(TeamId{1}), f.end(3, 0, kNoSeriesMode)), Kind::SeriesProfileChanged);
    // The outcome must fit the health values: team 1 cannot win with 0 left, nor with 2 against
    // the 3 of team 2.
    EXPECT_EQ(f.accept(RoundOutcome::won_by(TeamId{1}), f.end(0, 0, 0)), Kind::SeriesOutcomeMismatch);
    EXPECT_EQ(f.accept(RoundOutcome::won_by(TeamId{1}), f.end(2, 3, 0)), Kind::SeriesOutcomeMismatch);
    EXPECT_EQ(f.series.rounds.size(), 1u);
    // This is the second win for team 1 in mode 0, where two wins decide the series, so no further
    // round is allowed. None of the four refusals above used up the session.
    EXPECT_EQ(f.accept(RoundOutcome::won_by(TeamId{1}), f.end(2, 0, 0)), std::nullopt);
    auto allowed = f.series.continuation_allowed();
    ASSERT_FALSE(allowed);
    EXPECT_EQ(allowed.error().kind, Kind::SeriesComplete);
    EXPECT_EQ(debug_form(allowed.error()), "SeriesComplete(TeamId(1))");
}

TEST(RoundSeriesTest, AcceptanceRefusals) {
    Fixture f;
    // A winner outside the draft is refused even without an end record to compare with.
    EXPECT_EQ(f.accept(RoundOutcome::won_by(TeamId{9}), std::nullopt), Kind::UnknownWinner);
    auto forced = f.end(3, 3, kNoSeriesMode);
    // A forced draw overrules the health values: both teams have 3 left, yet only a drawn outcome
    // is accepted.
    forced.forced_draw = true;
    EXPECT_EQ(f.accept(RoundOutcome::won_by(TeamId{1}), forced), Kind::SeriesOutcomeMismatch);
    EXPECT_EQ(f.accept(RoundOutcome::drawn(), forced), std::nullopt);
    // The same call again is refused because session 1 already has its round; next must come
    // first.
    EXPECT_EQ(f.accept(RoundOutcome::drawn(), forced), Kind::AlreadyCompleted);
    f.next();
    // An unscored series refuses rules that arrive later.
    EXPECT_EQ(f.accept(RoundOutcome::drawn(), f.end(0, 0, 2)), Kind::SeriesProfileChanged);
    auto changed = f.session;
    // The setup is fixed for the whole series, so a changed draft is refused even though the
    // session id is right.
    changed.draft.weapons = 4;
    EXPECT_EQ(f.series.accept_terminal(changed, 1, RoundOutcome::drawn(), std::nullopt, std::nullopt).error().kind,
              Kind::SetupChanged);
}

TEST(RoundSeriesTest, ContinuationNeedsARoundOfTheCurrentSession) {
    Fixture f;
    EXPECT_EQ(f.series.continuation_allowed().error().kind, Kind::NoCompletedRound);
    EXPECT_EQ(f.accept(RoundOutcome::drawn(), std::nullopt), std::nullopt);
    MatchSession same = f.session;
    // The next round needs a new session id; the one that was just completed does not count.
    EXPECT_EQ(f.series.next_round(same, 3).error().kind, Kind::SessionMismatch);
    f.series.rounds.resize(kMaxRetainedRounds, f.series.rounds[0]);
    EXPECT_EQ(f.series.continuation_allowed().error().kind, Kind::HistoryFull);
    // A 129th round is refused too, and leaves the series as it was.
    f.session.session = f.series.current_session = SessionId{99};
    const RoundSeries full = f.series;
    EXPECT_EQ(f.accept(RoundOutcome::drawn(), std::nullopt), Kind::HistoryFull);
    EXPECT_EQ(to_string(RoundSeriesError::of(Kind::HistoryFull)),
              "The retained round history is full. Return to setup to start a new series.");
    EXPECT_EQ(f.series, full);
}

// A kelbo's record whose combat statistics are (received, dealt, own
// damage, kills, own kills) = base + (0, 1, 2, 3, 4), with `seconds` played.
RevivoStatistics kelbo_record(std::uint64_t team, std::uint8_t kelbo, std::int32_t base, std::int32_t seconds = 0) {
    RawStatistics raw;
    raw.fill(0);
    raw[statistic::kDamageReceived] = base;
    raw[statistic::kDamage] = base + 1;
    raw[statistic::kOwnDamage] = base + 2;
    raw[statistic::kKills] = base + 3;
    raw[statistic::kOwnKills] = base + 4;
    raw[statistic::kSeconds] = seconds;
    return {"Kelbo", Statistics::from_raw(raw), TeamId{team}, kelbo};
}

// Uses the same numbers in the same order as kelbo_record, so for an equal base the entry and the
// record agree.
KelboRoundDamage damage_of(std::uint64_t team, std::uint8_t kelbo, std::int32_t base) {
    return {TeamId{team}, {base, base + 1, base + 2, base + 3, base + 4}, kelbo};
}

// Team 2's kelbo first, out of team order on purpose.
RoundReport two_team_report(std::int32_t base, std::optional<std::uint32_t> duration = 60) {
    return {{kelbo_record(2, 1, base + 20), kelbo_record(1, 2, base + 10), kelbo_record(1, 1, base)}, duration};
}

MatchEndRecord with_damage(MatchEndRecord end, std::int32_t base) {
    // The order differs from both the report and the team order, so the two lists can only agree
    // when entries are matched by team and kelbo.
    end.damage = {damage_of(1, 1, base), damage_of(2, 1, base + 20), damage_of(1, 2, base + 10)};
    return end;
}

TEST(RoundSeriesTest, AcceptanceFreezesAReportThatAgreesWithTheDamageList) {
    Fixture f;
    f.report = two_team_report(0);
    ASSERT_EQ(f.accept(RoundOutcome::drawn(), with_damage(f.end(0, 0, kNoSeriesMode), 0)), std::nullopt);
    const auto& retained = f.series.rounds.back().report;
    ASSERT_TRUE(retained);
    ASSERT_EQ(retained->revivo.size(), 3u);
    EXPECT_EQ(retained->revivo[0].team, TeamId{1});
    EXPECT_EQ(retained->revivo[0].kelbo, 1);
    EXPECT_EQ(retained->revivo[1].kelbo, 2);
    EXPECT_EQ(retained->revivo[2].team, TeamId{2});
    EXPECT_EQ(retained->duration, 60u);
    // Without an end record nothing is compared.
    f.next();
    // The report from the first round is handed in again, but with no damage list beside it there
    // is nothing for it to contradict.
    EXPECT_EQ(f.accept(RoundOutcome::drawn(), std::nullopt), std::nullopt);
}

// Each case starts from a report and an end record that agree and changes one thing in one of
// them, so the refusal can come from that change alone.
TEST(RoundSeriesTest, AReportOrDamageListThatDoesNotMatchIsRefusedAndChangesNothing) {
    const auto report_with = [](auto change) {
        RoundReport r = two_team_report(0);
        change(r);
        return r;
    };
    const auto end_with = [](auto change) {
        MatchEndRecord e = with_damage(Fixture().end(0, 0, kNoSeriesMode), 0);
        change(e);
        return e;
    };
    const auto keep = [](auto&) {};
    // The index in a case follows the order of its own list. Record 1 of the report is team 1
    // kelbo 2, so setting it to 1 repeats record 2. Entry 1 of the damage list is team 2, and its
    // counter 4 is the own kills. Two teams can have at most 16 records, so 17 is one too many.
    const struct {
        const char* name;
        RoundReport report;
        MatchEndRecord end;
    } cases[] = {
        {"17 records for two teams", report_with([](RoundReport& r) { r.revivo.resize(17, kelbo_record(1, 1, 0)); }),
         end_with(keep)},
        {"a foreign team", report_with([](RoundReport& r) { r.revivo[0].team = TeamId{9}; }), end_with(keep)},
        {"a repeated kelbo", report_with([](RoundReport& r) { r.revivo[1].kelbo = 1; }), end_with(keep)},
        {"kelbo index 0", report_with([](RoundReport& r) { r.revivo[2].kelbo = 0; }), end_with(keep)},
        {"kelbo index 9", report_with([](RoundReport& r) { r.revivo[2].kelbo = 9; }), end_with(keep)},
        {"a name of 1025 bytes", report_with([](RoundReport& r) { r.revivo[0].name.assign(1025, 'n'); }),
         end_with(keep)},
        {"a damage list one entry short", two_team_report(0),
         end_with([](MatchEndRecord& e) { e.damage->pop_back(); })},
        {"a damage entry of another kelbo", two_team_report(0),
         end_with([](MatchEndRecord& e) { (*e.damage)[2].kelbo = 3; })},
        {"a counter that differs", two_team_report(0),
         end_with([](MatchEndRecord& e) { (*e.damage)[1].counters[4] += 1; })},
        {"a combat statistic not recorded",
         report_with([](RoundReport& r) { r.revivo[2].statistics.values[statistic::kOwnKills].reset(); }),
         end_with(keep)},
    };
    for (const auto& c : cases) {
        Fixture f;
        const RoundSeries before = f.series;
        f.report = c.report;
        EXPECT_EQ(f.accept(RoundOutcome::drawn(), c.end), Kind::StatisticsRosterMismatch) << c.name;
        EXPECT_EQ(f.series, before) << c.name;
    }
    // The report's checks come before the session's.
    Fixture f;
    f.report = report_with([](RoundReport& r) { r.revivo[0].team = TeamId{9}; });
    // Both the report and the session id are wrong now, and the error names the report.
    f.session.session = SessionId{42};
    EXPECT_EQ(f.accept(RoundOutcome::drawn(), std::nullopt), Kind::StatisticsRosterMismatch);
}

TEST(RoundSeriesTest, ScoringOfEachMode) {
    const struct {
        std::uint8_t mode, target;
        int wins;
        SeriesScoring want;
    } cases[] = {
        {0, 0, 1, {SeriesScoring::Kind::FirstToTwo, 0, std::nullopt}},
        {0, 0, 2, {SeriesScoring::Kind::FirstToTwo, 0, TeamId{1}}},
        {1, 3, 2, {SeriesScoring::Kind::FirstTo, 3, std::nullopt}},
        {1, 3, 3, {SeriesScoring::Kind::FirstTo, 3, TeamId{1}}},
        {2, 0, 1, {SeriesScoring::Kind::SingleRound, 0, TeamId{1}}},
        {kNoSeriesMode, 0, 0, {SeriesScoring::Kind::Unscored, 0, std::nullopt}},
    };
    for (const auto& c : cases) {
        Fixture f;
        for (int w = 0; w < c.wins; ++w) {
            MatchEndRecord end = f.end(3, 0, c.mode);
            // The target is set again for each round, because a round whose rules differ from the
            // first one is refused.
            end.rules.target = c.target;
            ASSERT_EQ(f.accept(RoundOutcome::won_by(TeamId{1}), end), std::nullopt);
            // No next after the last win: a decided series cannot continue, and next would then
            // dereference an error.
            if (w + 1 < c.wins) f.next();
        }
        EXPECT_EQ(f.series.scoring(), c.want) << int{c.mode} << " after " << c.wins;
    }
    // A series without a completed round has no rules yet and counts as unscored.
    EXPECT_EQ(Fixture().series.scoring(), (SeriesScoring{SeriesScoring::Kind::Unscored, 0, std::nullopt}));
}

TEST(RoundSeriesTest, AccumulatedReportAndDamageTotalsSumTheRetainedRounds) {
    Fixture f;
    EXPECT_EQ(f.series.accumulated_report(), std::nullopt);
    EXPECT_EQ(f.series.observed_damage_totals(), std::nullopt);
    // The bases are 0, 100 and 200, so a sum over the three rounds is three times the first value
    // plus 300.
    for (std::int32_t round = 0; round < 3; ++round) {
        f.report = two_team_report(round * 100);
        ASSERT_EQ(f.accept(RoundOutcome::drawn(), with_damage(f.end(0, 0, kNoSeriesMode), round * 100)), std::nullopt);
        f.next();
    }
    auto sum = f.series.accumulated_report();
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->duration, 180u);
    ASSERT_EQ(sum->revivo.size(), 3u);
    // Team 1's first kelbo: base 0, 100 and 200.
    EXPECT_EQ(sum->revivo[0].team, TeamId{1});
    EXPECT_EQ(sum->revivo[0].statistics[statistic::kDamageReceived], 300);
    // Kills are base + 3, so 3 + 103 + 203 = 309.
    EXPECT_EQ(sum->revivo[0].statistics[statistic::kKills], 309);
    EXPECT_EQ(sum->revivo[2].statistics[statistic::kDamage], 3 * 21 + 300);
    auto totals = f.series.observed_damage_totals();
    ASSERT_TRUE(totals);
    // Index 2 is team 2: 20 + 120 + 220 = 360. In the order of the list that was handed in, index
    // 2 would be team 1 kelbo 2 with 330, so this also shows that the damage is stored in team
    // order.
    EXPECT_EQ((*totals)[2].counters, (std::array<std::int32_t, 5>{360, 363, 366, 369, 372}));

    // A round without a report (or a duration) spoils the sum.
    Fixture g = f;
    // The missing duration costs only the duration of the sum; the statistics are still added up.
    g.report = two_team_report(0, std::nullopt);
    ASSERT_EQ(g.accept(RoundOutcome::drawn(), std::nullopt), std::nullopt);
    ASSERT_TRUE(g.series.accumulated_report());
    EXPECT_EQ(g.series.accumulated_report()->duration, std::nullopt);
    EXPECT_EQ(g.series.observed_damage_totals(), std::nullopt);  // no damage list this round
    g.next();
    g.report.reset();
    ASSERT_EQ(g.accept(RoundOutcome::drawn(), std::nullopt), std::nullopt);
    EXPECT_EQ(g.series.accumulated_report(), std::nullopt);
    // So does a round reporting other kelbo.
    f.report = RoundReport{{kelbo_record(1, 1, 0), kelbo_record(1, 2, 0), kelbo_record(2, 2, 0)}, 1};
    // The round itself is accepted, because a report is checked against the teams of the draft and
    // not against earlier reports. Only the sum needs the same kelbo in each round.
    ASSERT_EQ(f.accept(RoundOutcome::drawn(), std::nullopt), std::nullopt);
    EXPECT_EQ(f.series.accumulated_report(), std::nullopt);
}

TEST(RoundSeriesTest, InventoryBaselineReplacesTheSelectedRows) {
    InventoryTable start{};
    // Row r holds r + 10, so a row that was moved or overwritten by mistake is noticed.
    for (std::size_t r = 0; r < kInventoryTeams; ++r) start[r].fill(static_cast<std::uint8_t>(r + 10));
    TeamInventory a{TeamId{1}, {}}, b{TeamId{2}, {}};
    a.counts.fill(1);
    b.counts.fill(2);
    // The second number of a pair is the row of that team. The inventories come in the opposite
    // order, so they must be matched by team id and not by position.
    auto table = inventory::physical_inventory_baseline(start, {{TeamId{1}, 0}, {TeamId{2}, 3}}, {b, a});
    ASSERT_TRUE(table);
    EXPECT_EQ((*table)[0], a.counts);
    EXPECT_EQ((*table)[3], b.counts);
    for (std::size_t r : {1, 2, 4, 5}) EXPECT_EQ((*table)[r], start[r]);

    const std::string mismatch = "The completed inventory does not match the retained physical team slots.";
    // The four refusals share one message: a row outside the table, two teams on one row, an
    // inventory of another team, and no inventory for a listed team.
    EXPECT_EQ(inventory::physical_inventory_baseline(start, {{TeamId{1}, 6}}, {a}).error(), mismatch);
    EXPECT_EQ(inventory::physical_inventory_baseline(start, {{TeamId{1}, 0}, {TeamId{2}, 0}}, {a, b}).error(),
              mismatch);
    EXPECT_EQ(inventory::physical_inventory_baseline(start, {{TeamId{1}, 0}}, {b}).error(), mismatch);
    EXPECT_EQ(inventory::physical_inventory_baseline(start, {{TeamId{1}, 0}}, {}).error(), mismatch);
}


// The tallies are written directly, which allows standings that normal play would not reach, such
// as two teams with two wins each. Mode 0 ignores the target and needs two wins, mode 1 needs the
// target, and mode 2 needs one. No count of wins decides a series in mode 3 or without a mode.
TEST(RoundSeriesTest, SeriesWinnerPerMode) {
    const struct {
        std::uint8_t mode, target;
        std::vector<std::int32_t> wins;
        std::optional<TeamId> winner;
    } cases[] = {
        {0, 0, {1, 2, 2}, TeamId{2}},  // ties go to the earlier standing
        {0, 0, {1, 1, 0}, std::nullopt},
        {1, 3, {2, 3, 0}, TeamId{2}},
        {1, 3, {2, 2, 2}, std::nullopt},
        {2, 0, {0, 0, 0}, std::nullopt},
        {2, 0, {0, 0, 1}, TeamId{3}},
        {kNoSeriesMode, 0, {5, 5, 5}, std::nullopt},
        {3, 0, {5, 5, 5}, std::nullopt},
    };
    for (const auto& c : cases) {
        RoundSeries series;
        series.mode = c.mode;
        series.target = c.target;
        for (std::size_t i = 0; i < c.wins.size(); ++i) series.tallies.push_back({TeamId{i + 1}, c.wins[i]});
        EXPECT_EQ(series_winner(series), c.winner) << int{c.mode};
        // The member and the free function must agree on the winner.
        EXPECT_EQ(series.winner(), c.winner) << int{c.mode};
    }
}

// Only mode 0 is affected by the wins from the setup. A number from 1 to 9 becomes mode 1 with
// that target, except 2, which mode 0 already stands for. 0, 10 and an absent value leave {0, 0},
// and the other modes keep their number with target 0.
TEST(RoundSeriesTest, TheSetupsWinsNeededDecideAPlayedSeries) {
    const struct {
        std::uint8_t reported;
        std::optional<std::uint8_t> wins;
        SeriesRules want;
    } cases[] = {
        {0, 1, {1, 1}}, {0, 2, {0, 0}}, {0, 3, {1, 3}},          {0, 9, {1, 9}},
        {0, 0, {0, 0}}, {0, 10, {0, 0}}, {0, std::nullopt, {0, 0}}, {2, 5, {2, 0}},
        {kNoSeriesMode, 5, {kNoSeriesMode, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(round_rules(c.reported, c.wins), c.want) << int{c.reported} << " " << int{c.wins.value_or(0)};

    // One win needed: the first won round decides the series.
    Fixture one;
    MatchEndRecord end = one.end(3, 0, 0);
    end.rules = round_rules(0, 1);
    ASSERT_EQ(one.accept(RoundOutcome::won_by(TeamId{1}), end), std::nullopt);
    EXPECT_EQ(one.series.winner(), TeamId{1});
    ASSERT_FALSE(one.series.continuation_allowed());
    EXPECT_EQ(one.series.continuation_allowed().error().kind, Kind::SeriesComplete);

    // Three needed: two wins leave it open, the third decides it.
    Fixture three;
    end.rules = round_rules(0, 3);
    for (int w = 1; w <= 3; ++w) {
        ASSERT_EQ(three.accept(RoundOutcome::won_by(TeamId{1}), end), std::nullopt);
        // After wins 1 and 2 the series may go on; after win 3 it may not, and so next is skipped
        // as well.
        EXPECT_EQ(three.series.continuation_allowed().has_value(), w < 3) << w;
        if (w < 3) three.next();
    }
    EXPECT_EQ(three.series.scoring(), (SeriesScoring{SeriesScoring::Kind::FirstTo, 3, TeamId{1}}));
}

// A round may supply the inventory only if screen, session, setup and inventory all fit. The test
// first builds a state where they do and then spoils one condition at a time.
TEST(RoundSeriesTest, SupplySourceRoundIsTheLastRoundOfTheSameSetup) {
    SetupDraft draft;
    draft.options = 11;
    draft.weapons = 12;
    draft.teams = {{std::nullopt, TeamId{1}}, {5, TeamId{2}}};
    AppState state;
    state.screen = AppScreen::results(SessionId{4});
    state.session = MatchSession{draft, 9, 0, SessionId{4}, 77};
    RoundSeries series;
    series.current_session = SessionId{4};
    CompletedRound round;
    round.setup = draft;
    round.session = SessionId{4};
    // An empty list is enough: it has to be present, not filled.
    round.inventory = std::vector<TeamInventory>{};
    // Both rounds would qualify, so comparing addresses shows that the last one is taken.
    series.rounds = {round, round};
    ASSERT_EQ(supply_source_round(state, draft, series), &series.rounds.back());
    state.screen = AppScreen::match(SessionId{4});
    EXPECT_EQ(supply_source_round(state, draft, series), &series.rounds.back());

    // Works on copies, so the cases do not affect each other. The returned pointer would point
    // into the local series, which is gone after the return, so the result may be compared with
    // nullptr but not dereferenced.
    const auto changed = [&](auto change) {
        AppState s = state;
        SetupDraft d = draft;
        RoundSeries r = series;
        change(s, d, r);
        return supply_source_round(s, d, r);
    };
    using Change = std::function<void(AppState&, SetupDraft&, RoundSeries&)>;
    // Starts from the match screen set just above, where a round is found, so a null result must
    // come from the change itself. In the cases that touch only the last round, the first one
    // still fits but is not used instead.
    const std::vector<std::pair<const char*, Change>> refused{
        {"no rounds", [](AppState&, SetupDraft&, RoundSeries& r) { r.rounds.clear(); }},
        {"setup screen", [](AppState& s, SetupDraft&, RoundSeries&) { s.screen = AppScreen::setup(); }},
        {"no session", [](AppState& s, SetupDraft&, RoundSeries&) { s.session.reset(); }},
        {"other session", [](AppState&, SetupDraft&, RoundSeries& r) { r.current_session = SessionId{5}; }},
        {"other team", [](AppState&, SetupDraft& d, RoundSeries&) { d.teams[1].team = TeamId{3}; }},
        {"other order", [](AppState&, SetupDraft& d, RoundSeries&) { std::swap(d.teams[0], d.teams[1]); }},
        {"other value", [](AppState&, SetupDraft& d, RoundSeries&) { d.teams[1].tag = 6; }},
        {"value absent", [](AppState&, SetupDraft& d, RoundSeries&) { d.teams[1].tag.reset(); }},
        {"fewer teams", [](AppState&, SetupDraft& d, RoundSeries&) { d.teams.pop_back(); }},
        {"other options", [](AppState&, SetupDraft& d, RoundSeries&) { d.options = 13; }},
        {"terrain given", [](AppState&, SetupDraft& d, RoundSeries&) { d.terrain = 1; }},
        {"weapons absent", [](AppState&, SetupDraft& d, RoundSeries&) { d.weapons.reset(); }},
        {"no inventory", [](AppState&, SetupDraft&, RoundSeries& r) { r.rounds.back().inventory.reset(); }},
        // An earlier round of the same setup is never chosen.
        {"last differs", [](AppState&, SetupDraft&, RoundSeries& r) { r.rounds.back().setup.weapons = 14; }},
    };
    for (const auto& [name, change] : refused) EXPECT_EQ(changed(change), nullptr) << name;
}

}  // namespace
}  // namespace kx::app
