// The team and kelbo tables and the two award lists, rebuilt every frame from
// the round report; only the kelbo table's two ordering flags are kept, per
// finished match, in the UI memory.
#include "kx/client/results/statistics_view.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>

#include "kx/app/round_report.hpp"
#include "kx/app/round_series.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/client/results/report_cells.hpp"
#include "kx/client/results/report_page.hpp"
#include "kx/client/results/results_context.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::results {
namespace {

// Draws the statistics part of the results page: one of two award lists, or a ranked table of
// kelbos or teams. results_statistics_view first obtains a report through results_report, for the
// last round or the whole series, and passes it to award_list or statistics_table.
// statistics_table turns ranked records into rows of finished text, which numeric_table measures
// and then paints. Missing data travels upwards as nullopt and ends as a sentence in place of the
// table. Records are passed as pointers into the report, so it must outlive the drawing.
constexpr std::string_view kNotRecorded = "Statistics were not recorded for this match.";
constexpr std::string_view kOrderingNotRecorded = "Statistics required for this ordering were not recorded.";
constexpr std::string_view kAwardDescription =
    "Recorded unique award leader. Tied or below-threshold categories are omitted.";
constexpr std::string_view kCellDescription = "Accepted terminal statistics. Drawing changes no match or round history.";

// Pairs an index into app::Statistics with its heading.
struct Column {
    std::size_t statistic;
    std::string_view title;
};
// The first entry of each set has a second role: it is the statistic by which the "lowest per
// team" choice picks its kelbo. For this set that is Health, for the next ones Shots, Best kills
// and Performance, so reordering a set changes that choice too.
constexpr std::array<Column, 5> kSet0{{{2, "Health"}, {4, "Kills"}, {5, "Damage"}, {6, "Own kills"}, {7, "Own damage"}}};
constexpr std::array<Column, 4> kSet1{{{9, "Shots"}, {10, "Missed"}, {8, "Rope contacts"}, {11, "Pickups"}}};
constexpr std::array<Column, 5> kSet2{
    {{15, "Best kills"}, {16, "Best damage"}, {14, "Time"}, {12, "Tool actions"}, {13, "Tool uses"}}};
constexpr std::array<Column, 5> kSet3{{{17, "Performance"},
                                       {18, "Best shot"},
                                       {20, "Damage score"},
                                       {24, "Damage / shot"},
                                       {27, "Entertainment score"}}};

std::span<const Column> column_set(std::uint32_t n) {
    switch (n) {
        case 0: return kSet0;
        case 1: return kSet1;
        case 2: return kSet2;
        // Any number from 3 upwards selects the last set; there is no wrapping round. The spans
        // refer to constants and stay valid after the return.
        default: return kSet3;
    }
}

// The string number is looked up in the menu's texts, with the title as the fallback. The
// threshold itself does not qualify; a value has to exceed it.
struct StatisticsAwardRow {
    std::size_t kind;
    std::int32_t threshold;
    std::string_view title;
    std::uint16_t string;
};
// Lines are listed in this order. The time award has threshold 0, so it appears from 1 upwards.
constexpr std::array<StatisticsAwardRow, 7> kIndividualAwards{{{17, 1, "Performance", 313},
                                                     {5, 300, "Damage", 309},
                                                     {15, 1, "Best shot", 306},
                                                     {19, 150, "Missed shots and tool uses", 310},
                                                     {21, 5, "Pickups", 314},
                                                     {22, 30, "Tool actions", 315},
                                                     {26, 0, "Time", 321}}};
constexpr std::array<StatisticsAwardRow, 2> kTeamAwardRows{{{22, 50, "Tool actions", 329}, {21, 6, "Pickups", 328}}};

std::string statistics_label_or(const frontend::MenuPanel* menu, std::uint16_t number, std::string_view fallback) {
    // A missing menu, a missing string and an empty string all lead to the fallback, so a label
    // does not come out blank.
    std::optional<std::string> text = menu ? menu->frontend_string(number) : std::nullopt;
    if (!text || text->empty()) return std::string(fallback);
    return *text;
}

std::vector<app::TeamId> context_team_ids(const ResultsContext& context) {
    std::vector<app::TeamId> ids;
    ids.reserve(context.teams.size());
    for (const ResultsTeam& t : context.teams) ids.push_back({t.team});
    return ids;
}

// Matches team and kelbo number together. The result points into the report and is null if there
// is no such record.
const app::RevivoStatistics* find_record(const app::RoundReport& report, std::uint64_t team, std::uint8_t kelbo) {
    for (const auto& r : report.revivo)
        if (r.team.value == team && r.kelbo == kelbo) return &r;
    return nullptr;
}

// numeric_table measures its columns with entry 3, and the cells are drawn with style number 3 as
// well. Keep the two in step, or the text may no longer fit the measured widths.
ui::FontId table_font() { return frontend::results_fonts()[3].font; }

// Views 3 and 4.
void award_list(ui::Ui& ui, const ResultsContext& context, const app::RoundReport& report, bool team_view,
                const frontend::MenuPanel* menu, const Placeholders& values) {
    if (team_view)
        show_resource_text(ui, menu, 347, "Team Awards", values);
    else
        show_resource_text(ui, menu, 346, "Individual Awards", values);
    const std::vector<app::TeamId> ids = context_team_ids(context);
    // The two arrays differ in length and so in type; naming the span type on one side gives both
    // branches a common one.
    const std::span<const StatisticsAwardRow> rows = team_view ? std::span<const StatisticsAwardRow>(kTeamAwardRows) : kIndividualAwards;
    bool shown = false;
    for (const StatisticsAwardRow& row : rows) {
        const auto award = report.award(row.kind, team_view, ids);
        // Skips categories with no award, with a tie, or with a value not above the threshold: 150
        // missed shots and tool uses are left out, 151 are listed.
        if (!award || !award->unique || award->value <= row.threshold) continue;
        // Stays null for an award won by a team as a whole. The line then names just the team and
        // has no detail in brackets.
        const app::RevivoStatistics* record =
            award->kelbo_award && award->kelbo ? find_record(report, award->team.value, *award->kelbo) : nullptr;
        std::string winner = team_label(context.teams, award->team.value);
        if (record) winner = fmt::format("{} ({})", winner, record->name);
        const std::string value = row.kind == 26 ? app::format_time(award->value) : std::to_string(award->value);
        const std::string title = resource_text_or(menu, row.string, row.title, values);
        std::string line = fmt::format("{}: {} · {}", title, winner, value);
        // The detail comes from the winner's own record. A damage award of 420 ends in "420
        // (Damage: 420)" with the fallback label.
        if (record)
            if (auto detail = award_detail_text(record->statistics, row.kind, menu)) line += " " + *detail;
        const ui::Response r = ui::Label(ui::WidgetText(line)).ui(ui);
        // The label has to be drawn first, since its response supplies the id of the node to
        // describe.
        ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) { n.description = std::string(kAwardDescription); });
        shown = true;
    }
    // Reached with the flag still false when every category was skipped, so the list is not left
    // empty without a word.
    if (!shown) show_resource_text(ui, menu, 348, "No unique awards this round.", values);
}

ui::Id choice_key(const ui::Ui& ui, ControlIdentity identity) {
    // Session and round are part of the key, so the choices made for one finished match do not
    // carry over to the next.
    return ui::Id::with(ui.id(), std::string_view("results-statistic-choice"), identity.session, identity.round);
}

// The first flag selects the ranking, the second reduces the table to one kelbo per team; they can
// be combined.
struct Choice {
    bool health_order = false;
    bool lowest = false;
};

// The two ordering rows of the kelbo table; the record is stored every frame
// they are drawn, each flag flipped by a click in that frame.
Choice choice_rows(ui::Ui& ui, const ResultsContext& context, std::string_view first_title) {
    const ui::Id key = choice_key(ui, context.identity);
    std::optional<ui::FlagPair> stored;
    ui.ctx().with_typed_values([&](ui::TypedValues& v) { stored = ui::read_flag_pair(v, key); });
    // Without a stored record both choices are off.
    Choice choice{stored && (*stored)[0] != 0, stored && (*stored)[1] != 0};
    // The rows are drawn from choice, while clicks go into next. Keeping them apart lets the rows
    // and the table below show the same state within one frame.
    Choice next = choice;
    ui::UiOptions options;
    options.id = ui::Id::with(ui.id(), std::string_view("results-statistic-choice-row"));
    options.layout = ui::UiLayout{false, false};
    ui::Ui row = ui.new_child(options);
    const ui::Response order = ui::choice_dropdown_row(row, choice.health_order, ui::WidgetText("Health order"));
    frontend::paint_original_focus_frame(row, order, kResultsBlack, true);
    const ui::Response lowest =
        ui::choice_dropdown_row(row, choice.lowest, ui::WidgetText("Lowest statistic per team"));
    frontend::paint_original_focus_frame(row, lowest, kResultsBlack, true);
    // The description names the first column of the current set, because that is the statistic
    // lowest_filter will use.
    ui.ctx().edit_accessible_node(lowest.id, [&](ui::AccessNode& n) {
        n.description = fmt::format(
            "Show the first kelbo with the lowest recorded {} for each team. Columns changes the selected statistic. "
            "This changes no match data.",
            first_title);
    });
    // The row was drawn in a child, so its size has to be claimed here to keep the table from
    // starting on top of it.
    ui.reserve(row.min_rect().size());
    if (order.clicked) next.health_order = !next.health_order;
    if (lowest.clicked) next.lowest = !next.lowest;
    ui.ctx().with_typed_values([&](ui::TypedValues& v) {
        ui::store_flag_pair(v, key, {static_cast<std::uint8_t>(next.health_order), static_cast<std::uint8_t>(next.lowest)});
    });
    // Returns the state as drawn, before this frame's clicks; a click therefore reaches the table
    // on the next frame.
    return choice;
}

// The first kelbo of each team with the lowest recorded first-column value.
std::optional<KelboFilter> lowest_filter(const ResultsContext& context, const app::RoundReport& report,
                                         std::size_t statistic) {
    // Collects one team and kelbo pair per team, or gives up altogether: a single gap in the data
    // returns nullopt, and the caller shows the "not recorded" sentence. With no teams the filter
    // is empty, which lets no row through.
    KelboFilter filter;
    for (std::size_t i = 0; i < context.teams.size(); ++i) {
        const app::TeamId team{context.teams[i].team};
        // The first team is resolved by the report itself, the remaining ones by the scan below.
        if (i == 0) {
            const app::RevivoStatistics* r = report.selected_kelbo(team, statistic, true);
            if (!r) return std::nullopt;
            filter.emplace_back(team.value, r->kelbo);
            continue;
        }
        const auto records = report.team_revivo(team);
        if (!records) return std::nullopt;
        const app::RevivoStatistics* best = nullptr;
        for (const app::RevivoStatistics* r : *records) {
            const auto& v = r->statistics[statistic];
            // A missing value could have been the lowest, so the choice is abandoned and not made
            // from the values that are there.
            if (!v) return std::nullopt;
            // The strict comparison keeps the earlier kelbo on a tie: with 40, 25, 25 the second
            // one is chosen.
            if (!best || *v < *best->statistics[statistic]) best = r;
        }
        // A team with no records at all also ends the search.
        if (!best) return std::nullopt;
        filter.emplace_back(team.value, best->kelbo);
    }
    return filter;
}

std::string cell_text(const app::Statistics& s, std::size_t statistic, const frontend::MenuPanel* menu) {
    const auto& v = s[statistic];
    // A missing statistic is spelled out, so it cannot be mistaken for a recorded 0.
    if (!v) return "Unavailable";
    std::string text = statistic_value_text(statistic, *v);
    // With 3 kills and 250 damage recorded, a performance of 8 reads "8 (Kills: 3, Damage: 250)"
    // under the fallback labels.
    if (auto detail = award_detail_text(s, statistic, menu)) text += " " + *detail;
    return text;
}

// Must hold exactly one cell per column, because numeric_table reads a cell for each column in
// every row.
struct TableRow {
    std::string label;
    std::vector<std::string> cells;
};

// Works in two passes: the first finds the width of each column from its heading and all its
// cells, the second paints every cell at a computed place. The table has one column more than
// columns, for the row label.
void numeric_table(ui::Ui& ui, const StatisticsViewRequest& request, std::string_view first, std::span<const Column> columns,
                   const std::vector<TableRow>& rows, std::string_view note) {
    const ui::FontId font = table_font();
    const std::size_t n = columns.size() + 1;
    std::vector<float> widths(n, 8.0f);
    const auto measure = [&](std::size_t c, const std::string& text) {
        if (text.empty()) return;
        // The 8 added units leave a gap between neighbouring columns; a column without text keeps
        // its starting width of 8.
        widths[c] = std::max(widths[c], ui.fonts().layout_no_wrap(text, font, kResultsBlack)->size().x + 8.0f);
    };
    measure(0, std::string(first));
    for (std::size_t c = 0; c < columns.size(); ++c) measure(c + 1, std::string(columns[c].title));
    for (const TableRow& row : rows) {
        measure(0, row.label);
        for (std::size_t c = 0; c < row.cells.size(); ++c) measure(c + 1, row.cells[c]);
    }
    float total = 0.0f;
    for (float w : widths) total += w;
    const float area_width = ui.max_rect().width();
    // A narrow table is stretched by equal shares: 6 columns totalling 300 in an area of 600 get
    // 50 more each. A wider one keeps its measured widths and is scrolled sideways.
    if (total < area_width) {
        const float spare = (area_width - total) / static_cast<float>(n);
        for (float& w : widths) w += spare;
        total = area_width;
    }
    // The heading takes 20 and each row 18, so four rows need 92. The row positions below use the
    // same two figures and have to change with them.
    const float height = 20.0f + 18.0f * static_cast<float>(rows.size());

    ui::UiOptions options;
    // View, scope and column set go into the id, so that tables of different shape do not share
    // state such as a scroll position.
    options.id = ui::Id::with(ui.id(), std::string_view("results67-numeric-table"), request.view, request.series_scope,
                              request.column_set);
    ui::Ui area = ui.new_child(options);
    ui::ScrollAreaOptions scroll;
    scroll.scroll_x = true;
    scroll.scroll_y = false;
    scroll.bar_thickness = 8.0f;
    ui::ScrollArea(scroll).show(area, [&](ui::Ui& content) {
        // The whole grid is reserved in one step, which gives the scroll area its content size;
        // the cells are then placed by their own rectangles.
        const ui::Rect grid = content.reserve({total, height});
        float x = grid.min.x;
        for (std::size_t c = 0; c < n; ++c) {
            const std::string_view title = c == 0 ? first : columns[c - 1].title;
            original_text_cell(content, ui::Rect::from_min_size({x, grid.min.y}, {widths[c], 16.0f}), title, title,
                               note, {3, kResultsBlack});
            x += widths[c];
        }
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // The third row, r = 2, starts 20 + 36 = 56 below the top of the grid.
            const float y = grid.min.y + 20.0f + 18.0f * static_cast<float>(r);
            x = grid.min.x;
            for (std::size_t c = 0; c < n; ++c) {
                const std::string& text = c == 0 ? rows[r].label : rows[r].cells[c - 1];
                // The name adds what the visible text leaves out, the rank for a label and the
                // column title for a value. The rank is counted from the rows given, so in a
                // filtered table it runs from 1 without gaps.
                const std::string name = c == 0 ? fmt::format("Rank {}: {}", r + 1, rows[r].label)
                                                : fmt::format("{}: {}", columns[c - 1].title, text);
                original_text_cell(content, ui::Rect::from_min_size({x, y}, {widths[c], 17.0f}), text, name,
                                   kCellDescription, {3, kResultsRed});
                x += widths[c];
            }
        }
    });
    // Claims the space in the parent once the child is filled and its size is known.
    ui.reserve(area.min_rect().size());
}

// Views 1 and 2.
void statistics_table(ui::Ui& ui, const ResultsContext& context, const StatisticsViewRequest& request,
                      const app::RoundReport& report, const frontend::MenuPanel* menu) {
    const std::span<const Column> columns = column_set(request.column_set);
    std::vector<TableRow> rows;
    std::string_view note;
    // Turns false as soon as the filter or the ranking cannot be made, and decides between the
    // table and the sentence at the end.
    bool ranked = true;
    if (request.view == kViewRevivo) {
        // Drawn before the ranking is attempted, so the two choices remain in reach when the
        // ranking fails and can be switched back.
        const Choice choice = choice_rows(ui, context, columns.front().title);
        const std::vector<app::TeamId> ids = context_team_ids(context);
        std::optional<KelboFilter> filter;
        if (choice.lowest) {
            filter = lowest_filter(context, report, columns.front().statistic);
            ranked = filter.has_value();
        }
        // A failed filter skips the ranking. The argument is inverted: true asks for kills and
        // damage, false for health.
        const auto records = ranked ? report.ranked_revivo(ids, !choice.health_order) : std::nullopt;
        ranked = ranked && records.has_value();
        if (ranked)
            for (KelboRow& row : ranked_kelbo_rows(*records, context.teams, filter)) {
                // The label is moved out of the row; the record is still read through its pointer
                // into the report.
                TableRow t{std::move(row.label), {}};
                for (const Column& c : columns) t.cells.push_back(cell_text(row.record->statistics, c.statistic, menu));
                rows.push_back(std::move(t));
            }
        note = choice.health_order
                   ? "Ranked by recorded signed remaining health; equal rows retain physical kelbo order."
                   : "Ranked by recorded opposing kills then damage; equal rows retain physical kelbo order.";
    } else {
        std::vector<app::TeamValue> values;
        // Series wins are passed in from the tallies, the totals come from the report.
        for (const ResultsTeam& t : context.teams) values.push_back({{t.team}, series_wins(context.series, t.team)});
        const auto teams = report.ranked_teams(values);
        ranked = teams.has_value();
        if (ranked)
            for (const auto& [team, totals] : *teams) {
                TableRow t{team_label(context.teams, team.value), {}};
                for (const Column& c : columns) t.cells.push_back(cell_text(totals, c.statistic, menu));
                rows.push_back(std::move(t));
            }
        note = "Ranked by recorded series wins, opposing kills, then damage; equal rows retain team order.";
    }
    if (!ranked) {
        ui::Label(ui::WidgetText(std::string(kOrderingNotRecorded))).ui(ui);
        return;
    }
    numeric_table(ui, request, request.view == kViewRevivo ? "Kelbo" : "Team", columns, rows, note);
}

}  // namespace

std::optional<app::RoundReport> results_report(const ResultsContext& context, bool series_scope) {
    // Without a series there is neither a history nor a running total to report from.
    if (context.series == nullptr) return std::nullopt;
    if (series_scope) return context.series->accumulated_report();
    if (context.series->rounds.empty()) return std::nullopt;
    const app::CompletedRound& last = context.series->rounds.back();
    // The newest completed round counts only if its tick count equals that of the result on
    // display. Otherwise the figures could belong to a different round, and nothing is returned.
    if (last.ticks != context.result.ticks || !last.report) return std::nullopt;
    return last.report;
}

std::int32_t series_wins(const app::RoundSeries* series, std::uint64_t team) {
    // Unscored series, a missing series and teams without a tally all give 0.
    if (series == nullptr || series->scoring().kind == app::SeriesScoring::Kind::Unscored) return 0;
    for (const app::TeamValue& t : series->tallies)
        if (t.team.value == team) return t.value;
    return 0;
}

std::string statistic_value_text(std::size_t statistic, std::int32_t value) {
    return statistic == app::statistic::kSeconds ? app::format_time(value) : std::to_string(value);
}

std::optional<std::string> award_detail_text(const app::Statistics& s, std::size_t statistic,
                                             const frontend::MenuPanel* menu) {
    const auto pair = [&](std::uint16_t a_string, std::string_view a_label, std::size_t a,
                          std::uint16_t b_string, std::string_view b_label,
                          std::size_t b) -> std::optional<std::string> {
        // Both values are needed; if either is missing the detail is dropped and the main value
        // stands alone.
        if (!s[a] || !s[b]) return std::nullopt;
        return fmt::format("({}: {}, {}: {})", statistics_label_or(menu, a_string, a_label), *s[a],
                           statistics_label_or(menu, b_string, b_label), *s[b]);
    };
    // Each case names the statistics behind a score. For 24, damage 450 over 6 shots gives
    // "(Damage: 450, Shots: 6)". Statistic 15 is its own kill count and takes its damage from 16,
    // not from the total in 5.
    switch (statistic) {
        case 5:
            if (!s[5]) return std::nullopt;
            return fmt::format("({}: {})", statistics_label_or(menu, 299, "Damage"), *s[5]);
        case 15: return pair(298, "Kills", 15, 299, "Damage", 16);
        case 17: return pair(298, "Kills", 4, 299, "Damage", 5);
        case 24: return pair(299, "Damage", 5, 312, "Shots", 9);
        default: return std::nullopt;
    }
}

// Keeps the order of the ranking and drops what the filter does not name. The rows borrow the
// record pointers, so the report must outlive them.
std::vector<KelboRow> ranked_kelbo_rows(std::span<const app::RevivoStatistics* const> ranked,
                                        std::span<const ResultsTeam> teams, const std::optional<KelboFilter>& filter) {
    std::vector<KelboRow> rows;
    rows.reserve(ranked.size());
    for (const app::RevivoStatistics* r : ranked) {
        // No filter lets every record through, whereas an empty one lets none through. Team and
        // kelbo number are compared as a pair.
        if (filter && std::find(filter->begin(), filter->end(), std::pair{r->team.value, r->kelbo}) == filter->end())
            continue;
        rows.push_back({fmt::format("{} · {}", team_label(teams, r->team.value), r->name), r, r->team.value});
    }
    return rows;
}

void results_statistics_view(ui::Ui& ui, const ResultsContext& context, const StatisticsViewRequest& request,
                             const frontend::MenuPanel* menu, ui::Rect rect) {
    ui::UiOptions options;
    options.id = ui::Id::with(ui.id(), std::string_view("results67-numeric-view"));
    // The view begins 88 below the top of the given rectangle and has a fixed height of 1200,
    // whatever the rectangle's own height.
    options.max_rect = ui::Rect::from_min_size({rect.min.x, rect.min.y + 88.0f}, {rect.width(), 1200.0f});
    ui::Ui view = ui.new_child(options);
    // Held here for the whole call, because the views below keep pointers into it.
    const std::optional<app::RoundReport> report = results_report(context, request.series_scope);
    if (!report) {
        ui::Label(ui::WidgetText(std::string(kNotRecorded))).ui(view);
        return;
    }
    if (request.view == kViewIndividualAwards || request.view == kViewTeamAwards) {
        award_list(view, context, *report, request.view == kViewTeamAwards, menu, result_substitutions(context));
        return;
    }
    statistics_table(view, context, request, *report, menu);
}

}  // namespace kx::client::results
