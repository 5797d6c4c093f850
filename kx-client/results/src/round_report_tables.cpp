// The modern round report's tables: what each tab lists, in which order, and
// how every cell reads.
#include "kx/client/results/round_report_tables.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/app/history_lines.hpp"
#include "kx/app/round_report.hpp"
#include "kx/app/round_series.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/results/supply_preview.hpp"
#include "kx/formats/game_weapon_settings.hpp"

namespace kx::client::results {
namespace {

// Builds the modern report's statistics, awards, rounds and supplies tables as plain text cells,
// without drawing them. The first three set their columns and empty text before they look at their
// report or series pointer, so a null one still yields a table with headings and a message but no
// lines. Beside its cells a line can carry a team position, which is an index into the team list
// and not a team id. Statistics are addressed by number, and a column set number is reduced modulo
// kColumnSets wherever it is read, so headers and cells agree.
constexpr float kStatisticWidth = 7.0f;
constexpr std::size_t kNameCharacters = 128;

// A category is listed when its unique winner's value is strictly above the threshold: for Damage,
// 300 gives no line and 301 gives one.
struct AwardDefinition {
    std::size_t statistic;
    std::int32_t threshold;
    std::string_view label;
};
// The statistic numbers index app::Statistics, and the order here is the order of the lines in the
// awards table.
constexpr std::array<AwardDefinition, 7> kKelboAwards{{{17, 1, "Performance"},
                                                       {5, 300, "Damage"},
                                                       {15, 1, "Best shot"},
                                                       {19, 150, "Missed shots and tool uses"},
                                                       {21, 5, "Pickups"},
                                                       {22, 30, "Tool actions"},
                                                       {26, 0, "Time"}}};
constexpr std::array<AwardDefinition, 2> kTeamAwards{{{22, 50, "Tool actions"}, {21, 6, "Pickups"}}};

std::string cut_name(std::string_view name) { return std::string(base::utf8_first_characters(name, kNameCharacters)); }

// Gives the index of the first team with this id. An id outside the list gives nullopt, and the
// table line is then left without a team position.
std::optional<std::size_t> team_position(std::span<const ReportTeam> teams, app::TeamId id) {
    for (std::size_t i = 0; i < teams.size(); ++i)
        if (teams[i].team == id.value) return i;
    return std::nullopt;
}

// A record whose team is not in the list still gets a readable name: id 7 becomes "Team 7".
std::string team_name(std::span<const ReportTeam> teams, app::TeamId id) {
    if (const auto at = team_position(teams, id)) return cut_name(teams[*at].name);
    return fmt::format("Team {}", id.value);
}

std::vector<app::TeamId> team_ids(std::span<const ReportTeam> teams) {
    std::vector<app::TeamId> ids;
    for (const auto& t : teams) ids.push_back(app::TeamId{t.team});
    return ids;
}

std::vector<report::Column> statistic_columns(std::string first, std::uint8_t set) {
    // The name column comes first with width 0, then one fixed-width column per statistic.
    // report_row_cells must produce its cells in this same order.
    std::vector<report::Column> columns{{std::move(first), 0.0f, false}};
    for (const auto& [header, statistic] : report::column_sets()[set % report::kColumnSets].columns)
        columns.push_back({std::string(header), kStatisticWidth, true});
    return columns;
}

std::int32_t round_wins(const app::RoundSeries* series, app::TeamId team) {
    // No series, no series mode and a team without a tally all count as 0 wins. In the first two
    // cases the teams enter the ranking level on wins.
    if (series == nullptr || series->mode == app::kNoSeriesMode) return 0;
    for (const auto& tally : series->tallies)
        if (tally.team == team) return tally.value;
    return 0;
}

std::string lower_case(std::string_view text) {
    std::string out(text);
    // Changes the ASCII letters A to Z and nothing else, so the bytes of a multi-byte UTF-8
    // character pass through untouched.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

namespace report {

const std::array<ColumnSet, kColumnSets>& column_sets() {
    // The position of a set is its column set number, starting at 0 for Combat. The array is built
    // once on first use and lives until the program ends, so callers may keep the reference.
    static const std::array<ColumnSet, kColumnSets> sets{{
        {"Combat", {{"Health", 2}, {"Kills", 4}, {"Damage", 5}, {"Own kills", 6}, {"Own damage", 7}}},
        {"Shots", {{"Shots", 9}, {"Missed", 10}, {"Rope contacts", 8}, {"Pickups", 11}}},
        {"Best", {{"Best kills", 15}, {"Best damage", 16}, {"Time", 14}, {"Tool actions", 12}, {"Tool uses", 13}}},
        {"Scores",
         {{"Performance", 17}, {"Best shot", 18}, {"Damage score", 20}, {"Damage / shot", 24}, {"Entertainment", 27}}},
    }};
    return sets;
}

std::uint8_t step_column_set(std::uint8_t set, int step) {
    const int n = static_cast<int>(kColumnSets);
    // The remainder of a negative number is negative in C++, hence the second addition of n. With
    // four sets, stepping back from 0 gives (0 - 1) % 4 = -1, then 3; stepping forward from 3
    // gives 0.
    return static_cast<std::uint8_t>(((static_cast<int>(set % kColumnSets) + step) % n + n) % n);
}

std::vector<std::string_view> tab_labels(bool supplies) {
    std::vector<std::string_view> tabs{"Teams", "Revivo", "Awards", "Rounds"};
    // Supplies goes last, so the positions of the other four tabs do not depend on whether it is
    // present.
    if (supplies) tabs.push_back("Supplies");
    return tabs;
}

}  // namespace report

std::string report_time_text(std::int32_t seconds) {
    // Widened to 64 bits because the lowest 32-bit value has no positive counterpart to negate
    // into. The sign is printed once in front: -3661 reads "-1:01:01".
    const std::int64_t s = seconds;
    const std::int64_t magnitude = s < 0 ? -s : s;
    return fmt::format("{}{}:{:02}:{:02}", s < 0 ? "-" : "", magnitude / 3600, magnitude / 60 % 60, magnitude % 60);
}

std::string report_value_text(std::size_t statistic, const std::optional<std::int32_t>& value) {
    if (!value) return "—";
    // Statistics 14 and 26 are the two time values and read as hours, minutes and seconds; the
    // others are plain integers.
    if (statistic == 14 || statistic == 26) return report_time_text(*value);
    return fmt::format("{}", *value);
}

std::vector<std::string> report_row_cells(const std::optional<std::string>& name, const app::Statistics& statistics,
                                          std::uint8_t column_set) {
    std::vector<std::string> cells;
    // Without a name the row holds the statistic cells alone and is one cell shorter than the
    // columns from statistic_columns.
    if (name) cells.push_back(*name);
    for (const auto& [header, statistic] : report::column_sets()[column_set % report::kColumnSets].columns)
        cells.push_back(report_value_text(statistic, statistics[statistic]));
    return cells;
}

// Ranks teams, or single kelbos when revivo is set; by_health has an effect in the second case
// only. The ranking itself comes from the report, and a ranking it cannot give leaves the table
// without lines.
report::Table report_statistics_table(const app::RoundReport* report, std::span<const ReportTeam> teams,
                                      const app::RoundSeries* series, bool revivo, std::uint8_t column_set,
                                      bool by_health) {
    report::Table table;
    table.columns = statistic_columns(revivo ? "Kelbo" : "Team", column_set);
    table.empty_text = std::string(report::kNotRecorded);
    if (!revivo) {
        table.subtitle = "Ranked by round wins, kills, then damage";
    } else {
        table.subtitle = by_health ? "Ranked by remaining health" : "Ranked by kills, then damage";
    }
    if (report == nullptr) return table;
    // The cap at INT32_MAX comes before the signed cast, since a larger unsigned duration would
    // turn negative and print with a minus sign. A duration of 725 reads "Time 0:12:05".
    if (report->duration)
        table.subtitle = fmt::format("{} · Time {}", table.subtitle,
                                     report_time_text(static_cast<std::int32_t>(std::min<std::uint32_t>(
                                         *report->duration, static_cast<std::uint32_t>(INT32_MAX)))));
    if (!revivo) {
        std::vector<app::TeamValue> values;
        // The report is told the round wins for each listed team because they come from the series
        // tallies.
        for (const auto& t : teams) values.push_back({app::TeamId{t.team}, round_wins(series, app::TeamId{t.team})});
        const auto ranked = report->ranked_teams(values);
        if (!ranked) return table;
        // Lines follow the ranking, while the position stored with each still refers to the
        // unsorted teams list.
        for (const auto& [team, totals] : *ranked)
            table.lines.push_back({false, report_row_cells(team_name(teams, team), totals, column_set),
                                   team_position(teams, team)});
        return table;
    }
    const std::vector<app::TeamId> ids = team_ids(teams);
    // The flag is inverted: true asks for the order by kills and damage, false for the order by
    // health.
    const auto ranked = report->ranked_revivo(ids, !by_health);
    if (!ranked) return table;
    for (const app::RevivoStatistics* kelbo : *ranked) {
        const std::string name = fmt::format("{}  ·  {}", cut_name(kelbo->name), team_name(teams, kelbo->team));
        table.lines.push_back({false, report_row_cells(name, kelbo->statistics, column_set),
                               team_position(teams, kelbo->team)});
    }
    return table;
}

report::Table report_awards_table(const app::RoundReport* report, std::span<const ReportTeam> teams) {
    report::Table table;
    table.columns = {{"Award", 15.0f, false}, {"Winner", 0.0f, false}, {"Value", 7.0f, true}};
    table.empty_text = report ? "No unique award winners this time." : std::string(report::kNotRecorded);
    if (report == nullptr) return table;
    const std::vector<app::TeamId> ids = team_ids(teams);
    const auto add = [&](const AwardDefinition& d, bool team_award) {
        const auto award = report->award(d.statistic, team_award, ids);
        // Drops a category that has no award, is tied, or does not exceed its threshold. Best shot
        // with a value of 1 is left out, with 2 it is listed.
        if (!award || !award->unique || award->value <= d.threshold) return;
        std::string winner = team_name(teams, award->team);
        if (!team_award) {
            std::string kelbo;
            // Both the team and the kelbo number have to match, as the number alone does not say
            // which team is meant.
            for (const auto& r : report->revivo)
                if (r.team == award->team && award->kelbo && r.kelbo == *award->kelbo) kelbo = cut_name(r.name);
            winner = fmt::format("{}  ·  {}", kelbo, winner);
        }
        // A team award is told apart by its label: "Tool actions" becomes "Team tool actions".
        const std::string label = team_award ? "Team " + lower_case(d.label) : std::string(d.label);
        table.lines.push_back({false, {label, winner, report_value_text(d.statistic, award->value)},
                               team_position(teams, award->team)});
    };
    // Individual awards are added before team awards, and that is the order in which they are
    // listed.
    for (const auto& d : kKelboAwards) add(d, false);
    for (const auto& d : kTeamAwards) add(d, true);
    return table;
}

report::Table report_rounds_table(const app::RoundSeries* series, std::span<const ReportTeam> teams,
                                  const std::optional<std::string>& series_line) {
    report::Table table;
    table.columns = {{"Round", 5.0f, false}, {"Result", 0.0f, false}, {"Seed", 9.0f, true}};
    table.subtitle = series_line.value_or("");
    table.empty_text = "No completed rounds are recorded.";
    if (series == nullptr) return table;
    std::vector<std::pair<app::TeamId, std::string>> names;
    for (const auto& t : teams) names.emplace_back(app::TeamId{t.team}, t.name);
    for (const app::HistoryLine& line : app::history_lines(*series, names))
        table.lines.push_back(
            {false, {fmt::format("{}", line.round_number), line.outcome, fmt::format("{}", line.resolved_seed)}, {}});
    // The lines carry no team position, since each describes a round and not one team's entry.
    return table;
}

std::string report_count_text(std::uint8_t count) {
    // The byte is read as signed: 0 to 127 are counts, 128 to 255 turn negative and mean
    // unlimited. A stored 255 becomes -1 and reads "Unlimited".
    const auto value = static_cast<std::int8_t>(count);
    if (value < 0) return "Unlimited";
    return fmt::format("{}", value);
}

report::Table report_supplies_table(const SupplyPreview& supplies, bool another_round) {
    report::Table table;
    table.columns = {{"Weapon", 0.0f, false}, {"Remaining", 8.0f, true}};
    // The third column and the third cell further down hang on the same flag; change both together
    // or rows and headings drift apart.
    if (another_round) table.columns.push_back({"Next round", 8.0f, true});
    table.subtitle = fmt::format("Stockpiling {} · Crates {}% · Secret weapons {}", supplies.stockpiling ? "on" : "off",
                                 supplies.crate_chance, supplies.secret_weapons ? "on" : "off");
    table.empty_text = "No weapons are stocked.";
    const auto& slots = formats::game_weapon_slots();
    for (std::size_t t = 0; t < supplies.teams.size(); ++t) {
        const TeamSupply& team = supplies.teams[t];
        // The heading has a single cell and comes before the weapons, so a team with nothing
        // stocked still has its line. The position t indexes supplies.teams.
        table.lines.push_back({true, {cut_name(team.name)}, t});
        for (std::size_t w = 1; w <= 48 && w < slots.size(); ++w) {
            const bool carried = team.carried && (*team.carried)[w] != 0;
            // A weapon is skipped when it is neither prepared nor carried. With 0 prepared and 2
            // carried it stays, reading 2 remaining and, if there is another round, 0 for the
            // next.
            if (team.starting[w] == 0 && !carried) continue;
            std::vector<std::string> cells{std::string(slots[w].long_name),
                                           team.carried ? report_count_text((*team.carried)[w]) : std::string("—")};
            if (another_round) cells.push_back(report_count_text(team.starting[w]));
            table.lines.push_back({false, std::move(cells), t});
        }
    }
    return table;
}

}  // namespace kx::client::results
