// The view content of the report page: for the report view the round and
// game time line, the original team order with its featured award (or the
// team health table when the round kept no statistics) and the series line;
// the other views are the statistics and award views.
#include <fmt/format.h>

#include "kx/app/round_report.hpp"
#include "kx/app/round_series.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/results/report_cells.hpp"
#include "kx/client/results/report_page.hpp"
#include "kx/client/results/results_context.hpp"
#include "kx/client/results/statistics_view.hpp"
#include "kx/client/results/view_bar.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::results {
namespace {

// original_results_body hands any view other than the report to the statistics view and lays out
// the report itself at fixed offsets from the given rectangle: the time line at 60, the team order
// or health table at 88, and the series line at the end of the content height. The choice between
// the two tables rests on whether the series' last round belongs to the displayed result and kept
// a report. Values that were not recorded travel as empty optionals and become "Unavailable" only
// when printed, which keeps them distinct from a recorded zero.
constexpr std::size_t kHealthTableNameChars = 32;
constexpr std::string_view kHealthHeaderDescription = "Statistics recorded for this round.";
constexpr std::string_view kHealthCellDescription =
    "Recorded health, round wins and opponent outcomes. Unavailable values were not recorded.";

// Returns the string without expanding placeholders, because team_order expands the assembled
// header in one go.
std::string label_or(const frontend::MenuPanel* menu, std::uint16_t number, std::string_view fallback) {
    std::optional<std::string> text = menu ? menu->frontend_string(number) : std::nullopt;
    if (!text || text->empty()) return std::string(fallback);
    return *text;
}

// Equal ticks tie the series' last round to the displayed result. The pointer leads into the
// series' own round list, so it must not be kept beyond a change to that list.
const app::CompletedRound* last_round_with_statistics(const ResultsContext& context) {
    if (context.series == nullptr || context.series->rounds.empty()) return nullptr;
    const app::CompletedRound& last = context.series->rounds.back();
    return last.ticks == context.result.ticks && last.report ? &last : nullptr;
}

// A recorded 0 prints as "0"; only an empty value prints as unavailable.
std::string optional_text(const std::optional<std::int32_t>& v) {
    return v ? std::to_string(*v) : std::string("Unavailable");
}

void time_line(ui::Ui& ui, const ResultsContext& context, const frontend::MenuPanel* menu, ui::Rect rect,
               const Placeholders& values) {
    // The two times are found independently: a last round without a report leaves the round time
    // unavailable, while the accumulated report may still supply the game time.
    const app::CompletedRound* last = last_round_with_statistics(context);
    std::string round_time = "Unavailable", game_time = "Unavailable";
    if (last && last->report->duration) round_time = app::format_time(static_cast<std::int32_t>(*last->report->duration));
    if (context.series)
        if (const auto total = context.series->accumulated_report(); total && total->duration)
            game_time = app::format_time(static_cast<std::int32_t>(*total->duration));
    const std::size_t rounds = context.series ? context.series->rounds.size() : 0;
    std::string line = fmt::format("Round {}: {} · Game time: {}", rounds, round_time, game_time);
    // A non-empty menu string replaces the whole built line and takes its figures from the
    // placeholders. The description below is made from whichever line was chosen, so it agrees
    // with what is drawn.
    if (menu)
        if (auto original = menu->frontend_string(341); original && !original->empty())
            line = join_original_text(expand_original_text(*original, values));
    original_text_cell(ui, {{rect.min.x, rect.min.y + 60.0f}, {rect.max.x, rect.min.y + 78.0f}}, line,
                       "Round and game time",
                       fmt::format("Accepted round time, accumulated game time and completed round count. {}. "
                                   "Unavailable values were not recorded.",
                                   line),
                       {2, kResultsBlue});
}

// The featured row under the team order: Performance at game over, else
// Best shot; left out unless a unique kelbo winner above the threshold has
// its record in the report.
std::optional<std::vector<std::string>> featured_award(const ResultsContext& context, const app::RoundReport& report,
                                                       std::uint8_t sub_view, const frontend::MenuPanel* menu,
                                                       const Placeholders& values) {
    const bool performance = sub_view == kSubViewGameOver;
    const std::size_t kind = performance ? app::statistic::kPerformance : app::statistic::kBestShotKills;
    // The value must exceed this: a performance of 1 is left out and 2 is shown, while a best shot
    // of 1 is already enough.
    const std::int32_t threshold = performance ? 1 : 0;
    std::vector<app::TeamId> ids;
    for (const ResultsTeam& t : context.teams) ids.push_back({t.team});
    const auto award = report.award(kind, false, ids);
    if (!award || !award->unique || !award->kelbo_award || !award->kelbo || award->value <= threshold)
        return std::nullopt;
    const app::RevivoStatistics* record = nullptr;
    // Team and kelbo must both match. The pointer refers into the caller's report, which outlives
    // this call.
    for (const auto& r : report.revivo)
        if (r.team == award->team && r.kelbo == *award->kelbo) record = &r;
    if (!record) return std::nullopt;
    const auto& best_damage = record->statistics[app::statistic::kBestShotDamage];
    // A best shot also needs a recorded damage of at least 1, since the row prints that figure.
    if (!performance && (!best_damage || *best_damage < 1)) return std::nullopt;
    std::vector<std::string> row{performance ? resource_text_or(menu, 313, "Performance", values)
                                             : resource_text_or(menu, 306, "Best shot", values),
                                 team_label(context.teams, award->team.value), record->name,
                                 std::to_string(award->value)};
    // The row's length varies: four cells for performance, five for best shot with its damage, and
    // one more when there is detail text.
    if (!performance) row.push_back(optional_text(best_damage));
    if (auto detail = award_detail_text(record->statistics, kind, menu)) row.push_back(std::move(*detail));
    return row;
}

// The series toggle decides which report is requested; if there is none, the area below the time
// line stays blank.
void team_order(ui::Ui& ui, const ResultsContext& context, const ReportPageState& state,
                const frontend::MenuPanel* menu, ui::Rect rect, const Placeholders& values) {
    const std::optional<app::RoundReport> report = results_report(context, state.series_toggle);
    if (!report) return;
    ui::UiOptions options;
    options.id = ui::Id::with(ui.id(), std::string_view("results-original-summary"));
    // The height is a generous 1200 whatever rect holds, because results_report_view limits a grid
    // to the available height and does not scroll vertically, so a short area would cut off teams.
    options.max_rect = ui::Rect::from_min_size({rect.min.x, rect.min.y + 88.0f}, {rect.width(), 1200.0f});
    ui::Ui summary = ui.new_child(options);
    std::vector<app::TeamValue> wins;
    // Series wins are passed into the ranking and printed again as the first column, both from
    // series_wins, so order and figures come from one source.
    for (const ResultsTeam& t : context.teams) wins.push_back({{t.team}, series_wins(context.series, t.team)});
    const auto ranked = report->ranked_teams(wins);
    // No ranking means that needed statistics are absent; a sentence takes the place of the table
    // and the featured row is skipped too.
    if (!ranked) {
        ui::Label(ui::WidgetText("Statistics required for the original team order were not recorded.")).ui(summary);
        return;
    }
    // The carets must match the data rows below, which have eight cells: two carets leave one
    // empty cell between score and team, four leave three before kills, and one leaves none before
    // damage.
    const std::string header = fmt::format("{}^^{}^^^^{}^{}", label_or(menu, 296, "Score"), label_or(menu, 297, "Team"),
                                           label_or(menu, 298, "Kills"), label_or(menu, 299, "Damage"));
    std::vector<std::vector<std::string>> rows{expand_original_text(header, values).lines()};
    for (const auto& [team, totals] : *ranked)
        rows.push_back({std::to_string(series_wins(context.series, team.value)), "", team_label(context.teams, team.value),
                        "", "", "", optional_text(totals[app::statistic::kKills]),
                        optional_text(totals[app::statistic::kDamage])});
    results_report_view(summary, rows);
    if (auto featured = featured_award(context, *report, state.sub_view, menu, values)) {
        // The featured row is a grid of its own, so its longer texts do not widen the team table's
        // columns.
        const std::vector<std::vector<std::string>> one{std::move(*featured)};
        results_report_view(summary, one);
    }
}

// Empty members mean that no counters were available; a team without rows in a round that kept
// them gets zeros instead.
struct OutcomeSums {
    std::optional<std::int32_t> removed, zero_health;
};

// What the team did to the other teams in the last round, from its kelbo's
// committed counters; unavailable unless that round is this match's and kept them.
OutcomeSums outcome_sums(const ResultsContext& context, std::uint64_t team) {
    if (context.series == nullptr || context.series->rounds.empty()) return {};
    const app::CompletedRound& last = context.series->rounds.back();
    if (last.ticks != context.result.ticks || !last.damage) return {};
    // Adding as unsigned makes overflow well defined: 2147483647 plus 1 comes back as -2147483648
    // after the cast, where signed addition would be undefined behaviour.
    std::uint32_t removed = 0, zero = 0;  // counters wrap
    for (const app::KelboRoundDamage& row : *last.damage)
        if (row.team.value == team) {
            removed += static_cast<std::uint32_t>(row.counters[1]);
            zero += static_cast<std::uint32_t>(row.counters[3]);
        }
    return {static_cast<std::int32_t>(removed), static_cast<std::int32_t>(zero)};
}

// A null series, an unscored one and a team without a tally all return empty, so the table shows
// "Unavailable" and not a misleading 0.
std::optional<std::int32_t> tallied_wins(const app::RoundSeries* series, std::uint64_t team) {
    if (series == nullptr || series->scoring().kind == app::SeriesScoring::Kind::Unscored) return std::nullopt;
    for (const app::TeamValue& t : series->tallies)
        if (t.team.value == team) return t.value;
    return std::nullopt;
}

void health_table(ui::Ui& ui, const ResultsContext& context, ui::Rect rect) {
    const float w = rect.width();
    // Six edges bound five columns. At a width of 400 they are 0, 152, 208, 260, 328 and 400, and
    // since each cell stops 3 short of the next edge, the first spans 0 to 149.
    const std::array<float, 6> splits{0.0f, 0.38f * w, 0.52f * w, 0.65f * w, 0.82f * w, w};
    const auto cell_rect = [&](std::size_t c, float top, float height) {
        return ui::Rect{{rect.min.x + splits[c], top}, {rect.min.x + splits[c + 1] - 3.0f, top + height}};
    };
    constexpr std::array<std::string_view, 5> kHeader{"Team", "Health", "Wins", "HP removed", "Zero health"};
    for (std::size_t c = 0; c < kHeader.size(); ++c)
        original_text_cell(ui, cell_rect(c, rect.min.y + 88.0f, 14.0f), kHeader[c], kHeader[c],
                           kHealthHeaderDescription, {3, kResultsBlack});
    // Rows are 14 high, so with three or more teams they touch. Two teams start at 110 and 130;
    // with three, the last starts at 138.
    const float spacing = context.teams.size() <= 2 ? 20.0f : 14.0f;
    for (std::size_t i = 0; i < context.teams.size(); ++i) {
        const ResultsTeam& team = context.teams[i];
        const float top = rect.min.y + 110.0f + spacing * static_cast<float>(i);
        ui::UiOptions options;
        // The team number is part of the id, so a row keeps its identity if the team's position in
        // the list changes.
        options.id = ui::Id::with(ui.id(), std::string_view("results171-team"), team.team);
        options.max_rect = ui::Rect{{rect.min.x, top}, {rect.max.x, top + 14.0f}};
        ui::Ui row = ui.new_child(options);
        (void)row.interact(*options.max_rect, *options.id, ui::Sense::hover());
        // The shortened name is also used in the accessible names of the row's cells, which bounds
        // their length as well.
        const std::string name(base::utf8_first_characters(team.name, kHealthTableNameChars));
        const auto wins = tallied_wins(context.series, team.team);
        const OutcomeSums sums = outcome_sums(context, team.team);
        // Each pair holds the drawn text and the accessible name. The order must follow kHeader,
        // because the same index selects the column in cell_rect.
        const std::array<std::pair<std::string, std::string>, 5> cells{{
            {name, fmt::format("Team: {}", name)},
            {std::to_string(team.health), fmt::format("{} · Remaining health: {}", name, team.health)},
            {optional_text(wins), fmt::format("{} · Round wins", name)},
            {optional_text(sums.removed), fmt::format("{} · Health removed from other teams", name)},
            {optional_text(sums.zero_health), fmt::format("{} · Other-team zero-health outcomes", name)},
        }};
        for (std::size_t c = 0; c < cells.size(); ++c)
            original_text_cell(row, cell_rect(c, top, 14.0f), cells[c].first, cells[c].second, kHealthCellDescription,
                               {3, kResultsRed});
    }
}

}  // namespace

void original_results_body(ui::Ui& ui, const ResultsContext& context, ReportPageState& state,
                           const frontend::MenuPanel* menu, ui::Rect rect) {
    (void)ui.interact(rect, ui::Id::with(ui.id(), std::string_view("results171-body")), ui::Sense::hover());
    // The statistics view receives copies of the three view settings, not the page state, and
    // draws its content without the time line or the series line.
    if (state.view != kViewReport) {
        results_statistics_view(ui, context, {state.series_toggle, state.view, state.column_set}, menu, rect);
        return;
    }
    const Placeholders values = result_substitutions(context);
    time_line(ui, context, menu, rect, values);
    // The health table needs no round report, so it can stand in for a round that kept none.
    if (last_round_with_statistics(context))
        team_order(ui, context, state, menu, rect, values);
    else
        health_table(ui, context, rect);
    // The line is 16 high and starts where the content height ends, exactly filling the gap that
    // the page leaves above the view bar: with content 200 it spans 200 to 216. Changing either
    // height would make them overlap or drift apart.
    series_scoring_line(ui, context.teams, context.series,
                        {rect.min.x, rect.min.y + view_content_height(context, kViewReport)}, rect.width());
}

}  // namespace kx::client::results
