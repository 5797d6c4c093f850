// The round report's derived statistics, folds, rankings and awards. All the
// arithmetic is signed 32-bit with wrapping sums and products, written as
// unsigned arithmetic so that an overflow is defined.
#include "kx/app/round_report.hpp"

#include <algorithm>
#include <limits>
#include <tuple>

#include <fmt/format.h>

namespace kx::app {

namespace {

using Value = std::optional<std::int32_t>;

// The conversion keeps the bit pattern, so 4294967295 becomes -1. Together with bits it carries
// add, sub and mul through unsigned arithmetic: 2147483647 + 1 gives -2147483648.
std::int32_t wrap(std::uint32_t v) { return static_cast<std::int32_t>(v); }
std::uint32_t bits(std::int32_t v) { return static_cast<std::uint32_t>(v); }
std::int32_t add(std::int32_t a, std::int32_t b) { return wrap(bits(a) + bits(b)); }
std::int32_t sub(std::int32_t a, std::int32_t b) { return wrap(bits(a) - bits(b)); }
std::int32_t mul(std::int32_t a, std::int32_t b) { return wrap(bits(a) * bits(b)); }

// Truncating division; the one quotient that does not fit is absent.
Value divide(std::int32_t a, std::int32_t b) {
    // The quotient would be 2147483648, one above the largest value, and evaluating it is
    // undefined. A zero divisor is not tested here, so b must be non-zero, as the d of from_raw
    // is.
    if (a == std::numeric_limits<std::int32_t>::min() && b == -1) return std::nullopt;
    return a / b;
}

bool all_present(std::initializer_list<const Value*> values) {
    return std::all_of(values.begin(), values.end(), [](const Value* v) { return v->has_value(); });
}

// Position of a team in a list, or the list's size for a team not in it.
std::size_t position_in(std::span<const TeamId> teams, TeamId team) {
    return static_cast<std::size_t>(std::find(teams.begin(), teams.end(), team) - teams.begin());
}

// At most six teams, none listed twice.
template <class T, class Team>
bool rankable(std::span<const T> teams, Team team_of) {
    if (teams.size() > kMaxRankedTeams) return false;
    for (std::size_t i = 0; i < teams.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (team_of(teams[i]) == team_of(teams[j])) return false;
    return true;
}

}  // namespace

// Copies the raw values, then fills the derived slots from them. A computed slot is written only
// when all its inputs are present, while plain copies such as v[21] carry an absent value along.
// The references below point into out.values, so the copy has to come first.
Statistics Statistics::from_raw(const RawStatistics& raw) {
    namespace s = statistic;
    Statistics out;
    std::copy(raw.begin(), raw.end(), out.values.begin());
    auto& v = out.values;
    const Value &s4 = v[s::kKills], &s5 = v[s::kDamage], &s7 = v[s::kOwnDamage], &s9 = v[s::kShots];
    const Value &s10 = v[s::kMissedShots], &s11 = v[s::kPickups], &s13 = v[s::kToolUses];
    const Value &s15 = v[s::kBestShotKills], &s16 = v[s::kBestShotDamage];
    // Shots of zero divide by ten instead.
    const std::int32_t d = s9 && *s9 != 0 ? *s9 : 10;

    // The division truncates before the products, so multiplying by d does not bring the remainder
    // back. Damage 100, own damage 30, 3 shots and 2 kills give 70 / 3 = 23, then 23 * 2 * 3 =
    // 138, not 140. With 0 shots d is 10 and the result is 7 * 2 * 10 = 140.
    if (all_present({&s4, &s5, &s7, &s9}))
        if (auto per = divide(sub(*s5, *s7), d)) v[s::kPerformance] = mul(mul(*per, *s4), d);
    if (all_present({&s15, &s16})) v[s::kBestShot] = mul(mul(*s15, *s15), *s16);
    if (all_present({&s10, &s13})) v[s::kMissesAndToolUses] = add(*s10, *s13);
    // Damage 100, own damage 30, 2 kills, 4 missed shots and 1 tool use give 130 * 2 - 10 * 5 =
    // 210.
    if (all_present({&s4, &s5, &s7, &s10, &s13}))
        v[s::kDamageScore] = sub(mul(add(*s5, *s7), *s4), mul(10, add(*s10, *s13)));
    v[21] = s11;
    v[22] = v[s::kToolActions];
    v[23] = v[s::kSeconds];
    // Absent shots skip this step although d has a fallback; 0 shots do not, and turn damage 100
    // into 10.
    if (all_present({&s5, &s9})) v[s::kDamagePerShot] = divide(*s5, d);
    v[25] = s7;
    v[26] = v[s::kSeconds];
    if (all_present({&s4, &s5, &s10, &s11, &s13}))
        v[s::kEntertainment] = sub(mul(mul(*s11, *s5), *s4), add(*s10, *s13));
    return out;
}

// Sums start here and not from a default Statistics, whose absent values fold_statistics would
// keep absent.
Statistics Statistics::zero() {
    Statistics out;
    out.values.fill(0);
    return out;
}

// Adds record into sum slot by slot. A value absent on either side makes that slot of the sum
// absent, and later folds cannot bring it back. Derived slots are summed like the rest, not
// computed again from the summed inputs.
void fold_statistics(Statistics& sum, const Statistics& record) {
    namespace s = statistic;
    for (std::size_t n = 0; n < kStatisticCount; ++n) {
        // These two slots are handled as a pair below, so that both values come from the same
        // record.
        if (n == s::kBestShotKills || n == s::kBestShotDamage) continue;
        Value& into = sum.values[n];
        const Value& from = record.values[n];
        if (into && from)
            *into = add(*into, *from);
        else
            into.reset();
    }
    Value& kills = sum.values[s::kBestShotKills];
    Value& damage = sum.values[s::kBestShotDamage];
    const Value& record_kills = record.values[s::kBestShotKills];
    const Value& record_damage = record.values[s::kBestShotDamage];
    // One absent half clears both. Otherwise the pair is replaced only when both values are
    // larger: a sum of 2 kills and 50 damage stays as it is against 3 and 40, but becomes 3 and 60
    // against 3 and 60.
    if (!kills || !damage || !record_kills || !record_damage) {
        kills.reset();
        damage.reset();
    } else if (*record_kills > *kills && *record_damage > *damage) {
        kills = record_kills;
        damage = record_damage;
    }
}

// Sorts a copy by team position and then kelbo, leaving this report as it was. Records of an
// unlisted team get the position teams.size() and so come last.
RoundReport RoundReport::freeze(std::span<const TeamId> teams) const {
    RoundReport frozen = *this;
    std::stable_sort(
        frozen.revivo.begin(), frozen.revivo.end(), [&](const RevivoStatistics& a, const RevivoStatistics& b) {
            return std::pair(position_in(teams, a.team), a.kelbo) < std::pair(position_in(teams, b.team), b.kelbo);
        });
    return frozen;
}

// Returns pointers into this report's revivo, in stored order, so they hold only while those
// records stay in place. One bad index, a repeated kelbo or too many records rejects the whole
// team. No records gives nullopt, never an empty list.
std::optional<RevivoRefs> RoundReport::team_revivo(TeamId team) const {
    RevivoRefs records;
    for (const auto& r : revivo) {
        if (r.team != team) continue;
        if (r.kelbo < 1 || r.kelbo > kMaxRevivoPerTeam || records.size() == kMaxRevivoPerTeam) return std::nullopt;
        for (const auto* earlier : records)
            if (earlier->kelbo == r.kelbo) return std::nullopt;
        records.push_back(&r);
    }
    if (records.empty()) return std::nullopt;
    return records;
}

std::optional<Statistics> RoundReport::team_totals(TeamId team) const {
    std::optional<Statistics> totals;
    for (const auto& r : revivo) {
        if (r.team != team) continue;
        // The optional stays empty until a record matches, which tells a team without records from
        // one whose totals are 0.
        if (!totals) totals = Statistics::zero();
        fold_statistics(*totals, r.statistics);
    }
    return totals;
}

// Orders by the given value, then total kills, then total damage, all descending: at equal values
// a team with 5 kills precedes one with 3. A single team without valid records or without either
// total voids the whole ranking, while an empty request gives an empty one.
std::optional<std::vector<std::pair<TeamId, Statistics>>> RoundReport::ranked_teams(
    std::span<const TeamValue> teams) const {
    if (!rankable(teams, [](const TeamValue& t) { return t.team; })) return std::nullopt;
    struct Entry {
        std::int32_t value;
        std::pair<TeamId, Statistics> team;
    };
    std::vector<Entry> entries;
    for (const auto& t : teams) {
        auto totals = team_totals(t.team);
        if (!team_revivo(t.team) || !totals || !(*totals)[statistic::kKills] || !(*totals)[statistic::kDamage])
            return std::nullopt;
        entries.push_back({t.value, {t.team, *totals}});
    }
    const auto key = [](const Entry& e) {
        return std::tuple(e.value, *e.team.second[statistic::kKills], *e.team.second[statistic::kDamage]);
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) { return key(a) > key(b); });
    std::vector<std::pair<TeamId, Statistics>> ranked;
    for (auto& e : entries) ranked.push_back(std::move(e.team));
    return ranked;
}

std::optional<RevivoRefs> RoundReport::ranked_revivo(std::span<const TeamId> teams, bool by_combat) const {
    if (!rankable(teams, [](TeamId t) { return t; })) return std::nullopt;
    RevivoRefs records;
    for (TeamId team : teams) {
        auto own = team_revivo(team);
        if (!own) return std::nullopt;
        records.insert(records.end(), own->begin(), own->end());
    }
    const std::array<std::size_t, 2> combat{statistic::kKills, statistic::kDamage};
    const std::array<std::size_t, 1> health{statistic::kHealth};
    const std::span<const std::size_t> keys = by_combat ? std::span<const std::size_t>(combat) : health;
    // Checked before sorting because the comparator dereferences these values.
    for (const auto* r : records)
        for (std::size_t n : keys)
            if (!r->statistics[n]) return std::nullopt;
    std::stable_sort(records.begin(), records.end(), [&](const RevivoStatistics* a, const RevivoStatistics* b) {
        for (std::size_t n : keys)
            if (*a->statistics[n] != *b->statistics[n]) return *a->statistics[n] > *b->statistics[n];
        return false;
    });
    return records;
}

const RevivoStatistics* RoundReport::selected_kelbo(TeamId team, std::size_t n, bool lowest) const {
    if (n >= kStatisticCount) return nullptr;
    auto records = team_revivo(team);
    if (!records) return nullptr;
    const RevivoStatistics* chosen = nullptr;
    for (const auto* r : *records) {
        const Value& v = r->statistics[n];
        if (!v) return nullptr;
        // The strict comparison keeps the earliest record on a tie, unlike the tie between teams
        // in award.
        if (chosen == nullptr || (lowest ? *v < *chosen->statistics[n] : *v > *chosen->statistics[n])) chosen = r;
    }
    return chosen;
}

std::optional<Award> RoundReport::award(std::size_t n, bool team_award, std::span<const TeamId> teams) const {
    if (n >= kStatisticCount || teams.empty()) return std::nullopt;
    std::optional<Award> winner;
    std::int32_t best = 0;
    for (TeamId team : teams) {
        Award candidate{team, 0, !team_award, std::nullopt, false};
        if (team_award) {
            auto totals = team_totals(team);
            if (!totals || !(*totals)[n]) return std::nullopt;
            candidate.value = *(*totals)[n];
        } else {
            const RevivoStatistics* best_kelbo = selected_kelbo(team, n, false);
            if (best_kelbo == nullptr) return std::nullopt;
            candidate.value = *best_kelbo->statistics[n];
            candidate.kelbo = best_kelbo->kelbo;
        }
        // A tie goes to the later candidate and is not unique; nothing at or
        // below zero ever beats the start, so a maximum of 0 is never unique.
        if (candidate.value >= best) {
            candidate.unique = candidate.value > best;
            best = candidate.value;
            winner = candidate;
        }
    }
    return winner;
}

std::string format_time(std::int32_t seconds) {
    const std::int32_t hours = seconds / 3600;
    // For 3661 seconds hours is 1 and minutes is 61 - 60 = 1, which prints " 1:01:01".
    const std::int32_t minutes = seconds / 60 - 60 * hours;
    return fmt::format("{:>2}:{:02}:{:02}", hours, minutes, seconds % 60);
}

}  // namespace kx::app
