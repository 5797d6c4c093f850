// The round series: acceptance of a finished round, continuation and the
// stockpiled inventories of the next round.
#include "kx/app/round_series.hpp"

#include <algorithm>
#include <set>

#include "kx/app/app_state.hpp"
#include "kx/base/debug_form.hpp"

namespace kx::app {

namespace {

using Kind = RoundSeriesError::Kind;

// Takes only a kind. Errors that also carry a session or a team are built in place where they
// arise.
std::unexpected<RoundSeriesError> fail(Kind kind) { return std::unexpected(RoundSeriesError::of(kind)); }

// The series compares everything of a round's setup but its requested seed.
bool same_setup(const SetupDraft& a, const SetupDraft& b) {
    // supply_source_round compares the same four fields by hand, so a field added here has to be
    // added there too.
    return a.teams == b.teams && a.options == b.options && a.weapons == b.weapons && a.terrain == b.terrain;
}

std::optional<std::size_t> position_of(const std::vector<TeamSlot>& teams, TeamId team) {
    for (std::size_t i = 0; i < teams.size(); ++i)
        if (teams[i].team == team) return i;
    return std::nullopt;
}

// A per-team list checked against the setup's teams and reordered into their
// order; `error` names what does not match.
template <class Entry>
[[nodiscard]] std::expected<std::vector<Entry>, RoundSeriesError> in_team_order(const std::vector<Entry>& list,
                                                                                const std::vector<TeamSlot>& teams,
                                                                                Kind error) {
    // Equal length, no repeated team and a hit for every slot together make the result exactly one
    // entry per slot. Code after this can therefore pair such lists with the setup's teams by
    // index.
    if (list.size() != teams.size()) return fail(error);
    std::vector<Entry> ordered;
    ordered.reserve(list.size());
    std::set<TeamId> seen;
    for (const auto& e : list)
        if (!seen.insert(e.team).second) return fail(error);
    for (const auto& slot : teams) {
        auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.team == slot.team; });
        if (it == list.end()) return fail(error);
        ordered.push_back(*it);
    }
    return ordered;
}

std::vector<TeamId> team_ids(const std::vector<TeamSlot>& teams) {
    std::vector<TeamId> ids;
    ids.reserve(teams.size());
    for (const auto& slot : teams) ids.push_back(slot.team);
    return ids;
}

// At most eight records a team, each of a selected team, with a kelbo index
// of 1 to 8 and a bounded name, and no kelbo twice. Plain nested scans: a
// report holds at most 8 records for each of at most 128 teams.
[[nodiscard]] std::expected<void, RoundSeriesError> check_report(const RoundReport& report,
                                                                 const std::vector<TeamSlot>& teams) {
    const auto& records = report.revivo;
    // The count is bounded first, which also limits the nested scan below. With two teams and the
    // limit of 8, a 17th record fails here.
    if (records.size() > kMaxRevivoPerTeam * teams.size()) return fail(Kind::StatisticsRosterMismatch);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        if (r.kelbo < 1 || r.kelbo > kMaxRevivoPerTeam || r.name.size() > kMaxRevivoNameBytes ||
            !position_of(teams, r.team))
            return fail(Kind::StatisticsRosterMismatch);
        for (std::size_t j = 0; j < i; ++j)
            if (records[j].team == r.team && records[j].kelbo == r.kelbo) return fail(Kind::StatisticsRosterMismatch);
    }
    return {};
}

// The combat counters of the end record's damage list in the order the
// statistics number them.
constexpr std::array<std::size_t, 5> kDamageStatistics{statistic::kDamageReceived, statistic::kDamage,
                                                       statistic::kOwnDamage, statistic::kKills, statistic::kOwnKills};

// The damage list and the report must tell the same story: one entry per
// record, each equal to its kelbo's combat statistics.
[[nodiscard]] std::expected<void, RoundSeriesError> check_damage_against_report(
    const std::vector<KelboRoundDamage>& damage, const RoundReport& report) {
    // Equal sizes plus a matching record for each entry do not rule out a repeated entry.
    // accept_terminal rejects that later, when it scans the damage list itself.
    if (damage.size() != report.revivo.size()) return fail(Kind::StatisticsRosterMismatch);
    for (const auto& d : damage) {
        auto it = std::find_if(report.revivo.begin(), report.revivo.end(),
                               [&](const RevivoStatistics& r) { return r.team == d.team && r.kelbo == d.kelbo; });
        if (it == report.revivo.end()) return fail(Kind::StatisticsRosterMismatch);
        // Counter c is compared with the statistic at place c of kDamageStatistics, so the two
        // orders must stay in step. An absent statistic never equals a counter and counts as a
        // mismatch.
        for (std::size_t c = 0; c < kDamageStatistics.size(); ++c)
            if (it->statistics[kDamageStatistics[c]] != std::optional(d.counters[c]))
                return fail(Kind::StatisticsRosterMismatch);
    }
    return {};
}

}  // namespace

// The text leaves out the session or team an error may carry; debug_form includes it. A value
// outside the enumerators gives an empty string.
std::string to_string(const RoundSeriesError& error) {
    switch (error.kind) {
        case Kind::MissingSeries: return "The retained round series is absent.";
        case Kind::HistoryFull: return "The retained round history is full. Return to setup to start a new series.";
        case Kind::NoCompletedRound: return "Complete the current round before continuing.";
        case Kind::SessionMismatch: return "The result belongs to a different round.";
        case Kind::AlreadyCompleted: return "This round result has already been retained.";
        case Kind::SetupChanged: return "The next round changed the retained teams or match settings.";
        case Kind::UnknownWinner: return "The round winner is not a selected team.";
        case Kind::HealthRosterMismatch: return "The completed health observations do not match the selected teams.";
        case Kind::StatisticsRosterMismatch:
            return "The completed statistics contain an unknown or repeated kelbo identity.";
        case Kind::InventoryRosterMismatch: return "The completed inventory does not match the selected teams.";
        case Kind::OutcomeHealthRosterMismatch:
            return "The completed eligibility queries do not match the selected teams.";
        case Kind::SeriesProfileChanged: return "The completed round changed the verified series rules.";
        case Kind::SeriesOutcomeMismatch:
            return "The completed outcome and health do not match the supported settled series profile.";
        case Kind::SeriesComplete: return "The series winner is decided. Return to setup to start a new series.";
    }
    return {};
}

std::string debug_form(const RoundSeriesError& error) {
    switch (error.kind) {
        case Kind::MissingSeries: return "MissingSeries";
        case Kind::HistoryFull: return "HistoryFull";
        case Kind::NoCompletedRound: return "NoCompletedRound";
        case Kind::SessionMismatch: return "SessionMismatch";
        case Kind::AlreadyCompleted: return base::debug_tuple("AlreadyCompleted", debug_form(error.session));
        case Kind::SetupChanged: return "SetupChanged";
        case Kind::UnknownWinner: return base::debug_tuple("UnknownWinner", debug_form(error.team));
        case Kind::HealthRosterMismatch: return "HealthRosterMismatch";
        case Kind::StatisticsRosterMismatch: return "StatisticsRosterMismatch";
        case Kind::InventoryRosterMismatch: return "InventoryRosterMismatch";
        case Kind::OutcomeHealthRosterMismatch: return "OutcomeHealthRosterMismatch";
        case Kind::SeriesProfileChanged: return "SeriesProfileChanged";
        case Kind::SeriesOutcomeMismatch: return "SeriesOutcomeMismatch";
        case Kind::SeriesComplete: return base::debug_tuple("SeriesComplete", debug_form(error.team));
    }
    return {};
}

// Opens a series with no rounds, one tally of 0 per team in setup order and no scoring mode. The
// mode is settled by the first accepted round, if that round reports rules.
RoundSeries RoundSeries::start(const MatchSession& session) {
    RoundSeries series;
    series.setup = session.draft;
    series.resolved_seed = session.resolved_seed;
    series.flag = session.flag;
    series.first_session = session.session;
    series.current_session = session.session;
    series.start_identity = session.start_identity;
    for (const auto& slot : session.draft.teams) series.tallies.push_back({slot.team, 0});
    // next_round replaces this pair with {1, seed} or {0, 0}, so a leading 2 sets the opening
    // round apart from its successors.
    series.continuation_seed = {2, 0};
    series.mode = kNoSeriesMode;
    return series;
}

std::optional<TeamId> RoundSeries::winner() const { return series_winner(*this); }

// Derives the winner from the tallies on each call, so no stored winner can fall out of step with
// them. In mode 0, tallies of 1 and 2 make the second team the winner. Without a known mode there
// is no winner, whatever the tallies hold.
std::optional<TeamId> series_winner(const RoundSeries& series) {
    std::int64_t goal = 0;
    switch (series.mode) {
        case 0: goal = 2; break;
        case 1: goal = series.target; break;
        case 2: goal = 1; break;
        default: return std::nullopt;
    }
    for (const auto& t : series.tallies)
        if (t.value >= goal) return t.team;
    return std::nullopt;
}

// Maps a reported mode and an optional win count to the rules a series stores. Any mode but 0, or
// a missing count, passes through with target 0.
SeriesRules round_rules(std::uint8_t reported, std::optional<std::uint8_t> wins_needed) {
    if (reported != 0 || !wins_needed) return SeriesRules{reported, 0};
    const std::uint8_t wins = *wins_needed;
    // Mode 0 already means two wins in series_winner, so a count of 2 needs no target of its own,
    // and counts outside 1 to 9 fall back to the same mode. A count of 3 gives {1, 3}, while 2, 0
    // and 10 all give {0, 0}.
    if (wins < 1 || wins > 9 || wins == 2) return SeriesRules{0, 0};
    return SeriesRules{1, wins};
}

// Finds the round whose inventory can supply the draft's match, or null. The pointer refers into
// series.rounds and is invalid once that vector changes. The series must be on the state's current
// session, but the last round may belong to an earlier one, as it does after next_round has moved
// the series on.
const CompletedRound* supply_source_round(const AppState& state, const SetupDraft& draft, const RoundSeries& series) {
    using Screen = AppScreen::Kind;
    if (series.rounds.empty()) return nullptr;
    if ((state.screen.kind != Screen::Match && state.screen.kind != Screen::Results) || !state.session) return nullptr;
    if (series.current_session != state.session->session) return nullptr;
    const CompletedRound& last = series.rounds.back();
    if (last.setup.teams != draft.teams) return nullptr;
    if (last.setup.options != draft.options || last.setup.weapons != draft.weapons ||
        last.setup.terrain != draft.terrain)
        return nullptr;
    // A round accepted without an inventory has nothing to supply, even when its setup matches.
    return last.inventory ? &last : nullptr;
}

// A decided series is reported first, so it wins over a missing round or a full history. The
// current round counts as completed once accept_terminal has stored it, which is when the last
// round's session equals current_session.
std::expected<void, RoundSeriesError> RoundSeries::continuation_allowed() const {
    if (auto w = winner()) return std::unexpected(RoundSeriesError{Kind::SeriesComplete, {}, *w});
    if (rounds.empty() || rounds.back().session != current_session) return fail(Kind::NoCompletedRound);
    if (rounds.size() >= kMaxRetainedRounds) return fail(Kind::HistoryFull);
    return {};
}

// Checks a finished round against the series and appends it. Every check works on locals, and the
// members are written only after the last one has passed, so a rejected result leaves history,
// mode and tallies as they were. A new check belongs before that block. Lists are brought into the
// setup's team order on the way, which the later comparisons by index depend on. The order of the
// checks decides which error is reported when several apply; a malformed report comes before a
// session mismatch.
std::expected<void, RoundSeriesError> RoundSeries::accept_terminal(const MatchSession& session, std::uint64_t ticks,
                                                                   const RoundOutcome& outcome,
                                                                   const std::optional<MatchEndRecord>& end,
                                                                   const std::optional<RoundReport>& report) {
    const auto& teams = session.draft.teams;
    std::optional<RoundReport> frozen;
    if (report) {
        if (auto checked = check_report(*report, teams); !checked) return std::unexpected(checked.error());
        // check_report has already refused unknown teams, so the frozen order is purely setup
        // order and kelbo.
        frozen = report->freeze(team_ids(teams));
        if (end && end->damage)
            if (auto agreed = check_damage_against_report(*end->damage, *frozen); !agreed)
                return std::unexpected(agreed.error());
    }
    if (session.session != current_session) return fail(Kind::SessionMismatch);
    // The session equals current_session by now, so a hit means this very round was accepted
    // before.
    for (const auto& r : rounds)
        if (r.session == session.session)
            return std::unexpected(RoundSeriesError{Kind::AlreadyCompleted, session.session, {}});
    if (!same_setup(session.draft, setup) || session.start_identity != start_identity) return fail(Kind::SetupChanged);
    // A draw's winner field is not looked at, so it may hold any id.
    if (!outcome.draw && !position_of(teams, outcome.winner))
        return std::unexpected(RoundSeriesError{Kind::UnknownWinner, {}, outcome.winner});
    if (rounds.size() >= kMaxRetainedRounds) return fail(Kind::HistoryFull);

    std::optional<std::vector<TeamValue>> health, outcome_health;
    std::optional<std::vector<TeamInventory>> inventory;
    if (end) {
        // Health has to be ordered before the outcome health below, which is compared with it
        // position by position.
        auto h = in_team_order(end->health, teams, Kind::HealthRosterMismatch);
        if (!h) return std::unexpected(h.error());
        health = std::move(*h);
        if (end->inventory) {
            auto inv = inventory::ordered_team_inventory(*end->inventory, teams);
            if (!inv) return std::unexpected(inv.error());
            inventory = std::move(*inv);
        }
        if (end->outcome_health) {
            auto oh = inventory::ordered_outcome_health(*end->outcome_health, health, teams);
            if (!oh) return std::unexpected(oh.error());
            outcome_health = std::move(*oh);
        }
    }
    const bool forced_draw = end && end->forced_draw;
    // A forced draw is a flag of the end record and must agree with the outcome; a named winner
    // beside it is refused.
    if (forced_draw && !outcome.draw) return fail(Kind::SeriesOutcomeMismatch);

    // The profile: the first round that reports rules settles it.
    const SeriesRules rules = end ? end->rules : SeriesRules{};
    const bool has_rules = rules.mode != kNoSeriesMode;
    bool settled = false;
    if (mode == kNoSeriesMode) {
        // Rules may appear only with the first round. After a round without rules the series stays
        // unscored, and a later round that reports some is refused, since earlier wins were not
        // counted.
        if (has_rules && !rounds.empty()) return fail(Kind::SeriesProfileChanged);
        settled = has_rules;
    } else {
        // Once settled, each round must repeat the mode, and in mode 1 also the target. A series
        // with target 3 refuses a round that reports 5, and one that reports no rules.
        if (!has_rules || rules.mode != mode || (mode == 1 && rules.target != target))
            return fail(Kind::SeriesProfileChanged);
        settled = true;
    }
    bool count_win = false;
    if (settled) {
        // Outcome health takes precedence over plain health when the end record has both. A scored
        // round needs one of them, even for a forced draw.
        const auto& levels = outcome_health ? outcome_health : health;
        if (!levels) return fail(Kind::SeriesOutcomeMismatch);
        if (!outcome.draw) {
            for (const auto& e : *levels) {
                // The winner must be above 0 and every other team at exactly 0. With the first
                // team winning, levels of 40 and 0 pass, while 40 and 5 fail.
                const bool ok = e.team == outcome.winner ? e.value > 0 : e.value == 0;
                if (!ok) return fail(Kind::SeriesOutcomeMismatch);
            }
            // Only a won round under settled rules adds to a tally. Draws and unscored rounds are
            // kept in the history without counting.
            count_win = true;
        } else if (!forced_draw) {
            // An ordinary draw means nobody is left, so all levels must be 0. A forced draw skips
            // this and may end with health remaining.
            for (const auto& e : *levels)
                if (e.value != 0) return fail(Kind::SeriesOutcomeMismatch);
        }
    }

    std::optional<std::vector<KelboRoundDamage>> damage;
    if (end && end->damage) {
        const auto& list = *end->damage;
        // This scan is needed even after check_damage_against_report, which runs only when a
        // report came along and does not notice repeated entries.
        if (list.size() > 8 * teams.size()) return fail(Kind::StatisticsRosterMismatch);
        std::set<std::pair<TeamId, std::uint8_t>> seen;
        for (const auto& d : list) {
            if (d.kelbo < 1 || d.kelbo > 8 || !position_of(teams, d.team) || !seen.insert({d.team, d.kelbo}).second)
                return fail(Kind::StatisticsRosterMismatch);
        }
        damage = list;
        // The loop above refused unknown teams, so position_of has a value for each entry here.
        // The sorted order is what observed_damage_totals relies on to match rounds by index.
        std::stable_sort(damage->begin(), damage->end(), [&](const KelboRoundDamage& a, const KelboRoundDamage& b) {
            return std::pair(*position_of(teams, a.team), a.kelbo) < std::pair(*position_of(teams, b.team), b.kelbo);
        });
    }

    // The win is counted on a copy, so that a winner without a tally can still be refused with the
    // series unchanged.
    auto new_tallies = tallies;
    if (count_win) {
        auto it = std::find_if(new_tallies.begin(), new_tallies.end(),
                               [&](const TeamValue& t) { return t.team == outcome.winner; });
        if (it == new_tallies.end()) return std::unexpected(RoundSeriesError{Kind::UnknownWinner, {}, outcome.winner});
        ++it->value;
    }

    CompletedRound round;
    round.setup = session.draft;
    round.resolved_seed = session.resolved_seed;
    round.flag = session.flag;
    round.session = session.session;
    round.start_identity = session.start_identity;
    round.outcome = outcome;
    round.health = std::move(health);
    round.damage = std::move(damage);
    round.inventory = std::move(inventory);
    round.outcome_health = std::move(outcome_health);
    round.report = std::move(frozen);
    // Stores how this round was begun; next_round sets the value for the one after it.
    round.continuation_seed = continuation_seed;
    round.ticks = ticks;
    round.forced_draw = forced_draw;
    // From here on the series changes. The round, the mode, the target and the tallies belong
    // together, because series_winner reads the last three as one state.
    rounds.push_back(std::move(round));
    mode = rules.mode;
    target = has_rules ? rules.target : 0;
    tallies = std::move(new_tallies);
    return {};
}

// Builds the series for the next match as a copy and leaves this one unchanged. History, tallies
// and mode carry over; only the current session and the continuation seed differ. The next session
// must be new to the series, since accept_terminal identifies rounds by it.
std::expected<RoundSeries, RoundSeriesError> RoundSeries::next_round(
    const MatchSession& next, std::optional<std::uint32_t> requested_seed) const {
    if (auto allowed = continuation_allowed(); !allowed) return std::unexpected(allowed.error());
    if (next.session == current_session) return fail(Kind::SessionMismatch);
    for (const auto& r : rounds)
        if (r.session == next.session) return fail(Kind::SessionMismatch);
    if (!same_setup(next.draft, setup) || next.start_identity != start_identity) return fail(Kind::SetupChanged);
    RoundSeries successor = *this;
    successor.current_session = next.session;
    // A requested seed of 42 gives {1, 42}. The leading 1 keeps a requested seed of 0 distinct
    // from no request, which is {0, 0}.
    successor.continuation_seed = requested_seed ? ContinuationSeed{1, *requested_seed} : ContinuationSeed{0, 0};
    return successor;
}

// Only mode 1 passes on a target; the fixed goals of modes 0 and 2 are implied by their kind.
SeriesScoring RoundSeries::scoring() const {
    using K = SeriesScoring::Kind;
    switch (mode) {
        case 0: return {K::FirstToTwo, 0, winner()};
        case 1: return {K::FirstTo, target, winner()};
        case 2: return {K::SingleRound, 0, winner()};
        default: return {K::Unscored, 0, std::nullopt};
    }
}

// Sums each kelbo's damage counters over all rounds, or gives nothing if a single round lacks the
// list or has a different roster. It starts from the first round's list, so the loop begins at 1.
std::optional<std::vector<KelboRoundDamage>> RoundSeries::observed_damage_totals() const {
    if (rounds.empty() || !rounds.front().damage) return std::nullopt;
    std::vector<KelboRoundDamage> totals = *rounds.front().damage;
    for (std::size_t r = 1; r < rounds.size(); ++r) {
        const auto& damage = rounds[r].damage;
        if (!damage || damage->size() != totals.size()) return std::nullopt;
        for (std::size_t i = 0; i < totals.size(); ++i) {
            const auto& d = (*damage)[i];
            // Both lists were sorted by accept_terminal, so equal rosters agree at each index and
            // no search is needed.
            if (d.team != totals[i].team || d.kelbo != totals[i].kelbo) return std::nullopt;
            // The sum goes through unsigned so that an overflow wraps, as it does in the report's
            // own arithmetic.
            for (std::size_t c = 0; c < d.counters.size(); ++c)
                totals[i].counters[c] = static_cast<std::int32_t>(static_cast<std::uint32_t>(totals[i].counters[c]) +
                                                                  static_cast<std::uint32_t>(d.counters[c]));
        }
    }
    return totals;
}

// Folds the reports of all rounds into one, keeping the first report's records as the roster. One
// missing report or a different roster gives nullopt, not a partial sum.
std::optional<RoundReport> RoundSeries::accumulated_report() const {
    if (rounds.empty() || !rounds.front().report) return std::nullopt;
    RoundReport sum = *rounds.front().report;
    // The statistics are zeroed because the loop below folds in the first round as well. Without
    // this that round would count twice.
    for (auto& r : sum.revivo) r.statistics = Statistics::zero();
    sum.duration = 0;
    for (const auto& round : rounds) {
        const auto& report = round.report;
        if (!report || report->revivo.size() != sum.revivo.size()) return std::nullopt;
        for (std::size_t i = 0; i < sum.revivo.size(); ++i) {
            const auto& r = report->revivo[i];
            if (r.team != sum.revivo[i].team || r.kelbo != sum.revivo[i].kelbo) return std::nullopt;
            fold_statistics(sum.revivo[i].statistics, r.statistics);
        }
        // Once one round has no duration the sum stays absent, though the statistics are still
        // folded.
        sum.duration =
            sum.duration && report->duration ? std::optional(*sum.duration + *report->duration) : std::nullopt;
    }
    return sum;
}

namespace inventory {

std::expected<std::vector<TeamInventory>, RoundSeriesError> ordered_team_inventory(
    const std::vector<TeamInventory>& inventory, const std::vector<TeamSlot>& teams) {
    return in_team_order(inventory, teams, Kind::InventoryRosterMismatch);
}

// Expects health already in the order of teams, since the values are compared by index after
// sorting. Missing health is refused because there would be nothing to compare with.
std::expected<std::vector<TeamValue>, RoundSeriesError> ordered_outcome_health(
    const std::vector<TeamValue>& outcome_health, const std::optional<std::vector<TeamValue>>& health,
    const std::vector<TeamSlot>& teams) {
    if (!health || outcome_health.size() != teams.size()) return fail(Kind::OutcomeHealthRosterMismatch);
    auto ordered = in_team_order(outcome_health, teams, Kind::OutcomeHealthRosterMismatch);
    if (!ordered) return ordered;
    // A team's outcome health of 0 passes against any health.
    for (std::size_t i = 0; i < ordered->size(); ++i)
        if ((*ordered)[i].value != 0 && (*ordered)[i].value != (*health)[i].value)
            return fail(Kind::SeriesOutcomeMismatch);
    return ordered;
}

// Builds the next round's inventory table by writing each selected team's counts into its physical
// slot. Slots that no team selected keep their counts from start. With one team in slot 3 and
// another in slot 0, only those two rows change, whatever order the inventories come in.
[[nodiscard]] std::expected<InventoryTable, std::string> physical_inventory_baseline(
    const InventoryTable& start, const std::vector<std::pair<TeamId, std::size_t>>& selected,
    const std::vector<TeamInventory>& inventories) {
    const std::string mismatch = "The completed inventory does not match the retained physical team slots.";
    if (selected.size() > kInventoryTeams || selected.size() != inventories.size()) return std::unexpected(mismatch);
    std::set<TeamId> teams;
    std::set<std::size_t> slots;
    // Each team and each slot may occur once; two teams sharing a slot would overwrite each
    // other's counts below. The range test keeps table[slot] within the table.
    for (const auto& [team, slot] : selected) {
        if (slot >= kInventoryTeams || !teams.insert(team).second || !slots.insert(slot).second)
            return std::unexpected(mismatch);
    }
    // The sizes are equal and the selected teams distinct, so refusing unknown and repeated teams
    // here makes the match one to one.
    std::set<TeamId> listed;
    for (const auto& inv : inventories)
        if (!teams.contains(inv.team) || !listed.insert(inv.team).second) return std::unexpected(mismatch);
    InventoryTable table = start;
    for (const auto& [team, slot] : selected) {
        auto it = std::find_if(inventories.begin(), inventories.end(),
                               [&](const TeamInventory& inv) { return inv.team == team; });
        if (it == inventories.end())
            return std::unexpected(std::string("The completed inventory is missing a selected team."));
        table[slot] = it->counts;
    }
    return table;
}

}  // namespace inventory
}  // namespace kx::app
