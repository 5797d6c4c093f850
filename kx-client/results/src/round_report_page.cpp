// The modern look's full round report: the tab strip, the scope, ordering
// and column controls, the table of the chosen tab with its scrolling rows,
// and on the Rounds tab the action replay and statistics save buttons.
#include <algorithm>

#include <fmt/format.h>

#include "kx/app/round_series.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_chips.hpp"
#include "kx/client/menu_kit/menu_value_rows.hpp"
#include "kx/client/menu_kit/menu_rows.hpp"
#include "kx/client/menu_kit/menu_scroll.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/results/competition_statistics.hpp"
#include "kx/client/results/modern_results_memory.hpp"
#include "kx/client/results/modern_results_page.hpp"
#include "kx/client/results/results_shell.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/results/supply_preview.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/display_frame.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::results {
namespace {

using menu::MenuFrame;
using menu::MenuTextStyle;

// Draws the full report page of the modern look and applies the player's choices to the ReportView
// and MenuScroll kept in the shell's memory. results_report_page gathers the frame's sources,
// corrects the stored view to fit them, and lets the tab and option controls change it before
// tab_table builds the rows, so a choice takes effect in the same frame. paint_table gets the
// height left after the Rounds footer has been measured. Changes of tab, scope, ordering or
// columns also reset the scroll position. Back is handled last and closes the view.
constexpr ui::Color32 kReportCrimson{138, 13, 34, 255};
constexpr ui::Color32 kReportBrown{107, 58, 18, 255};
constexpr ui::Color32 kReportDarkBrown{58, 26, 8, 255};
constexpr ui::Color32 kRowStripe{226, 198, 106, 89};
// Picked by team position modulo 6, so positions past the sixth reuse colours: position 7 takes
// index 1.
constexpr ui::Color32 kSwatches[6] = {{0xe8, 0x31, 0x3f, 255}, {0x2f, 0x7f, 0xe6, 255}, {0x3f, 0xb2, 0x4b, 255},
                                      {0xe8, 0xb5, 0x1f, 255}, {0xa2, 0x4f, 0xe0, 255}, {0x22, 0xb8, 0xb8, 255}};
constexpr std::uint8_t kReportCueBack = 2;
constexpr std::uint8_t kReportCuePress = 1;
constexpr double kEntranceSeconds = 0.5;

// What this frame's report reads, from the series and the supplies.
struct Sources {
    // Points into the shell's setup rather than holding a copy, so a Sources must not outlive the
    // series or be used after its rounds change.
    const app::RoundSeries* series = nullptr;
    // Holds the accumulated report by value, since it is computed afresh for the frame; this_round
    // below points into the series instead.
    std::optional<app::RoundReport> whole_game;
    const app::RoundReport* this_round = nullptr;
    std::optional<SupplyPreview> supplies;
};

// Supplies are read before the series check, so they can be present even without a series. The
// other sources then stay empty.
Sources report_sources(const ResultsShell& shell, ControlIdentity identity) {
    Sources s;
    if (shell.setup.state.series) s.series = &*shell.setup.state.series;
    if (auto preview = stockpiling::supplies(shell.setup); preview && *preview) s.supplies = std::move(**preview);
    if (s.series == nullptr) return s;
    // With a single round the whole game would equal that round, so the accumulated report is
    // built from two rounds on. Its presence is what later makes the scope toggle appear.
    if (s.series->rounds.size() >= 2) s.whole_game = s.series->accumulated_report();
    const auto& rounds = s.series->rounds;
    // Only the newest round can be "this round", and its tick count must match the identity being
    // shown. If they differ, or the round kept no report, this_round stays null instead of showing
    // another round's figures.
    if (!rounds.empty() && rounds.back().ticks == identity.round && rounds.back().report)
        s.this_round = &*rounds.back().report;
    return s;
}

// Replaces the whole scroll state, used wherever the set or order of rows changes, so that the old
// offset is not applied to a different table.
void reset_scroll(menu::MenuScroll& scroll) { scroll = menu::MenuScroll{}; }

report::Table tab_table(ResultsShell& shell, const Sources& s, const menu::ReportView& view,
                        std::span<const ReportTeam> teams, const std::optional<std::string>& series_line) {
    // Falls back to this round when no accumulated report exists. The result can still be null,
    // and it is passed on as such to the table builders.
    const app::RoundReport* report = view.whole_game && s.whole_game ? &*s.whole_game : s.this_round;
    switch (static_cast<report::Tab>(view.tab)) {
        case report::Tab::Teams:
        case report::Tab::Revivo:
            return report_statistics_table(report, teams, s.series, view.tab == 1, view.columns, view.by_health);
        case report::Tab::Awards: return report_awards_table(report, teams);
        case report::Tab::Rounds: return report_rounds_table(s.series, teams, series_line);
        case report::Tab::Supplies: {
            // Dereferences the supplies without a test, so this tab may be selected only when a
            // preview exists. The page passes that fact to tab_labels and clamps view.tab to the
            // list it gets back.
            const bool another = s.supplies->next_round_possible || shell.setup.page != shell::ShellPage::Results;
            return report_supplies_table(*s.supplies, another);
        }
    }
    return {};
}

// The x of each column and its width, the flexible ones sharing the rest.
std::vector<std::pair<float, float>> column_layout(const report::Table& table, float left, float width, float u) {
    // Fixed widths are scaled by u and taken off first; flexible columns split what remains
    // equally. With width 100, u = 10 and fixed columns of 3 and 2, two flexible columns get (100
    // - 50) / 2 = 25 each. If the fixed ones already exceed the width, the share is 0 and the
    // columns run past it.
    float fixed = 0.0f;
    std::size_t flexible = 0;
    for (const auto& c : table.columns) {
        if (c.flexible())
            ++flexible;
        else
            fixed += c.width * u;
    }
    const float share = flexible ? std::max(width - fixed, 0.0f) / static_cast<float>(flexible) : 0.0f;
    std::vector<std::pair<float, float>> out;
    float x = left;
    for (const auto& c : table.columns) {
        const float w = c.flexible() ? share : c.width * u;
        out.emplace_back(x, w);
        x += w;
    }
    return out;
}

// Builds the spoken text of a row by pairing each cell with its column's label, for example "Team:
// Red, Wins: 2". Pairing stops at the shorter list, and a heading line gives just its first cell.
std::string row_label(const report::Table& table, const report::Line& line) {
    if (line.heading) return line.cells.empty() ? std::string() : line.cells.front();
    std::string label;
    for (std::size_t i = 0; i < line.cells.size() && i < table.columns.size(); ++i) {
        if (i) label += ", ";
        label += table.columns[i].label;
        label += ": ";
        label += line.cells[i];
    }
    return label;
}

// Step 7: the header row and the scrolling rows.
void paint_table(MenuFrame& f, menu::MenuScroll& scroll, const report::Table& table, ui::Rect area) {
    const float u = f.u;
    const ui::Painter& painter = f.ui.painter();
    // The 1.2u left out at the right is room for the scroll bar; the row rectangles below leave
    // out the same amount so that cells and stripes line up.
    const auto columns = column_layout(table, area.min.x, area.width() - 1.2f * u, u);
    float y = area.min.y;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const auto& c = table.columns[i];
        const float x = c.right ? menu::align_menu_caps_right(f, c.label, columns[i].first + columns[i].second)
                                : columns[i].first + 0.4f * u;
        menu::paint_heard_menu_caps(f.ui, ui::Id::from_pair("menu-report-column", c.label), c.label, kReportBrown,
                                    {x, y}, u);
    }
    y += 1.4f * u;
    const ui::Rect viewport{{area.min.x, y}, area.max};
    // The column headers have been painted by now, so an empty table still shows them above its
    // text. Returning here also skips the scroll handling.
    if (table.lines.empty()) {
        menu::paint_heard_menu_paragraph(f.ui, ui::Id::from_text("menu-report-empty"), table.empty_text, kReportBrown,
                                         area.min.x, y + 0.6f * u, area.width(), 0.9f * u);
        return;
    }
    // Read once before the rows, so that all of them are placed with the same offset.
    const float offset = menu::menu_scroll_offset(scroll, f, viewport);
    const float row_h = 2.2f * u;
    const float content = row_h * static_cast<float>(table.lines.size());
    const ui::Painter clipped = painter.with_clip_rect(viewport);
    std::optional<ui::Rect> focused_row;
    for (std::size_t i = 0; i < table.lines.size(); ++i) {
        const report::Line& line = table.lines[i];
        const float top = viewport.min.y + row_h * static_cast<float>(i) - offset;
        const ui::Rect r{{area.min.x, top}, {area.max.x - 1.2f * u, top + row_h}};
        const ui::Id id = ui::Id::with_number("menu-report-row", i);
        // Only the visible part of a row senses the pointer, so a row scrolled under the header or
        // footer cannot be hit there.
        const ui::Rect sensed = r.intersect(viewport);
        // Done before the visibility test below, so rows scrolled out of view are still registered
        // and can take focus. Moving this after the skip would stop keyboard focus at the edge of
        // the viewport.
        const menu::MenuInteraction in = menu::menu_interact_focus(f, id, sensed, menu::kFocusButton, true);
        menu::register_menu_widget(f.ui, id, sensed, ui::WidgetType::Label, row_label(table, line), true);
        if (in.focused) focused_row = r;
        // Skips the painting of rows wholly outside the viewport; partly visible ones go on and
        // are cut by the clipped painter.
        if (r.max.y < viewport.min.y || r.min.y > viewport.max.y) continue;
        const ui::Rect band{{r.min.x, r.min.y + 0.1f * u}, {r.max.x, r.max.y - 0.1f * u}};
        // The focus highlight replaces the stripe. Otherwise every second row is striped, headings
        // excepted.
        if (in.focused) {
            menu::paint_filled_polygon(clipped, menu::rounded_rect_points(band, 0.5f * u),
                                       menu::MenuFill::solid(ui::Color32{255, 207, 63, 115}));
        } else if (i % 2 == 1 && !line.heading) {
            menu::paint_filled_polygon(clipped, menu::rounded_rect_points(band, 0.5f * u),
                                       menu::MenuFill::solid(kRowStripe));
        }
        const float cy = r.center().y;
        if (line.team_position) {
            const ui::Rect swatch{{r.min.x + 0.1f * u, cy - 0.6f * u}, {r.min.x + 0.4f * u, cy + 0.6f * u}};
            menu::paint_filled_polygon(clipped, menu::rounded_rect_points(swatch, 0.15f * u),
                                       menu::MenuFill::solid(kSwatches[*line.team_position % 6]));
        }
        if (line.heading) {
            menu::paint_menu_text(clipped, line.cells.empty() ? std::string_view() : line.cells.front(),
                                  MenuTextStyle::display(kReportCrimson), r.min.x + 0.6f * u, cy - 0.55f * u, 1.1f * u);
            continue;
        }
        // Stops at the number of columns, so surplus cells are ignored and a short line leaves its
        // last columns blank.
        for (std::size_t c = 0; c < line.cells.size() && c < columns.size(); ++c) {
            const auto& [x, w] = columns[c];
            const MenuTextStyle style = c == 0 ? MenuTextStyle::display(kReportDarkBrown) : MenuTextStyle::body(kReportDarkBrown);
            // The floor of 1 keeps the fitting width positive in a column narrower than 0.8u. Text
            // that is too wide is given a smaller size instead of running into the next column.
            const float room = std::max(w - 0.8f * u, 1.0f);
            const float size =
                menu::fit_menu_text_size(f.ui.ctx(), line.cells[c], style, c == 0 ? 1.0f * u : 0.9f * u, room);
            const ui::Vec2 s = menu::measure_menu_text(f.ui.ctx(), line.cells[c], style, size);
            // With u = 10, a column 80 wide and text 30 wide, a right-aligned cell starts at x +
            // 80 - 4 - 30 = x + 46 and a left-aligned one at x + 6.
            const float tx = table.columns[c].right ? x + w - 0.4f * u - s.x : x + 0.6f * u;
            menu::paint_menu_text(clipped, line.cells[c], style, tx, cy - s.y / 2, size);
        }
    }
    // The focused row is kept in view, 0.4u from either edge.
    if (focused_row && f.focus.focus_moved) {
        const float margin = 0.4f * u;
        if (focused_row->min.y < viewport.min.y + margin)
            scroll.offset = std::max(scroll.offset - (viewport.min.y + margin - focused_row->min.y), 0.0f);
        else if (focused_row->max.y > viewport.max.y - margin)
            scroll.offset += focused_row->max.y - (viewport.max.y - margin);
    }
    menu::menu_scroll_bar(scroll, painter, viewport, u, content);
}

}  // namespace

void results_report_page(ResultsShell& shell, menu::MenuFrame& f, ui::Rect rect,
                         std::span<const ReportTeam> teams, ControlIdentity identity,
                         const std::optional<std::string>& series_line) {
    ModernResultsMemory& memory = shell.memory;
    menu::ReportView& view = memory.report;
    menu::MenuScroll& scroll = memory.report_scroll;
    const float u = f.u;
    const ui::Painter& painter = f.ui.painter();
    const Sources s = report_sources(shell, identity);

    // Steps 1 and 2: the tabs shown and the report in scope.
    const std::vector<std::string_view> tabs = report::tab_labels(s.supplies.has_value());
    // The stored tab can lie past the end when the list has become shorter, for instance once
    // supplies are gone. It is clamped before anything uses it as a tab.
    view.tab = std::min<std::uint32_t>(view.tab, static_cast<std::uint32_t>(tabs.size() - 1));
    // Drops a remembered whole-game choice once there is no accumulated report, so the stored view
    // agrees with what is drawn.
    if (!s.whole_game) view.whole_game = false;

    menu::paint_menu_paper_panel(painter, rect, 61, u, f.animations.high_contrast);
    const ui::Rect inner = rect.shrink(1.6f * u);
    float y = inner.min.y;
    std::size_t selected = view.tab;
    // The bar works on a local copy, and the view takes the new index only when a change is
    // reported.
    if (menu::menu_tab_bar(f, ui::Id::from_text("menu-report-tab"), tabs, selected, inner.center().x, y)) {
        view.tab = static_cast<std::uint32_t>(selected);
        reset_scroll(scroll);
    }
    y += 3.2f * u;

    // Steps 3 to 5: the controls the tab offers.
    const auto tab = static_cast<report::Tab>(view.tab);
    const bool statistics = tab == report::Tab::Teams || tab == report::Tab::Revivo;
    float x = inner.min.x;
    const float control_h = 2.4f * u;
    // Offered only where both scopes exist and the tab's table depends on the report. x moves on
    // only when the toggle is drawn, so the next control closes up to the left without it.
    if (s.whole_game && (statistics || tab == report::Tab::Awards)) {
        std::size_t scope = view.whole_game ? 1 : 0;
        if (menu::menu_two_way_toggle(f, ui::Id::from_text("menu-report-scope"),
                                      {{x, y}, {x + 16.0f * u, y + control_h}}, {"This round", "Whole game"}, scope)) {
            view.whole_game = scope == 1;
            reset_scroll(scroll);
        }
        x += 17.0f * u;
    }
    if (tab == report::Tab::Revivo) {
        if (menu::menu_checkbox_row(f, ui::Id::from_text("menu-report-health"),
                                    {{x, y}, {x + 12.0f * u, y + control_h}}, "Order by health", view.by_health, true))
            reset_scroll(scroll);
        x += 13.0f * u;
    }
    if (statistics) {
        // The remainder keeps the stored number within the available column sets.
        const std::string_view set = report::column_sets()[view.columns % report::kColumnSets].name;
        const std::int32_t step = menu::menu_labelled_option_row(
            f, ui::Id::from_text("menu-report-columns"), {{x, y}, {x + 14.0f * u, y + control_h}}, "Columns", set);
        if (step != 0) {
            view.columns = report::step_column_set(view.columns, step);
            reset_scroll(scroll);
        }
    }
    // The Awards tab gives up this row even when it has no scope toggle, so its table starts at
    // the same height either way.
    if (statistics || tab == report::Tab::Awards) y += control_h + 0.6f * u;

    // Step 6: the table, its subtitle first.
    const report::Table table = tab_table(shell, s, view, teams, series_line);
    if (!table.subtitle.empty()) {
        menu::paint_heard_menu_text(f.ui, ui::Id::from_text("menu-report-subtitle"), table.subtitle,
                                    MenuTextStyle::body(kReportBrown), inner.min.x, y, 0.85f * u);
        y += 1.4f * u;
    }

    // Step 8: the Rounds tab's footer, measured before the table takes the rest.
    const desktop::HotseatRuntime* runtime =
        shell.match && shell.match->runtime ? shell.match->runtime : nullptr;
    const bool rounds = tab == report::Tab::Rounds;
    const std::string& statistics_status = shell.competition.status;
    const bool retry = rounds && shell.competition.awaiting_save;
    // The sum must match the steps by which fy advances below, or the footer would overlap the
    // table or leave the panel. With u = 10 and only the replay button, the footer is 32: the
    // button starts at the bottom minus 32 plus 6, is 26 high and ends exactly at the bottom. The
    // retry button adds another 32.
    float footer = 0.0f;
    if (rounds) {
        footer += 2.6f * u + 0.6f * u;
        if (!statistics_status.empty())
            footer += menu::measure_menu_paragraph(f.ui.ctx(), statistics_status, 0.8f * u, inner.width()) + 0.6f * u;
        if (retry) footer += 2.6f * u + 0.6f * u;
    }
    paint_table(f, scroll, table, {{inner.min.x, y}, {inner.max.x, inner.max.y - footer}});
    if (rounds) {
        float fy = inner.max.y - footer + 0.6f * u;
        // Without a match or its runtime there is nothing to replay, and the row is drawn as
        // unavailable.
        const bool available = runtime && runtime->action_replay_status().replay_available;
        const menu::MenuInteraction watch =
            menu::menu_option_row(f, ui::Id::from_text("menu-report-replay"),
                                  {{inner.min.x, fy}, {inner.min.x + 14.0f * u, fy + 2.6f * u}}, "Watch last action",
                                  2, available);
        fy += 2.6f * u + 0.6f * u;
        if (!statistics_status.empty()) {
            fy += menu::paint_heard_menu_paragraph(f.ui, ui::Id::from_text("menu-report-statistics"), statistics_status,
                                                   kReportBrown, inner.min.x, fy, inner.width(), 0.8f * u) +
                  0.6f * u;
        }
        if (retry) {
            const bool idle = shell.worker_idle();
            const menu::MenuInteraction again =
                menu::menu_option_row(f, ui::Id::from_text("menu-report-retry"),
                                      {{inner.min.x, fy}, {inner.min.x + 14.0f * u, fy + 2.6f * u}},
                                      "Retry saving statistics", 2, idle);
            // Idleness is checked along with the activation, so a save is not started while the
            // worker is busy.
            if (again.activated && idle) {
                f.cues.push_back(kReportCuePress);
                shell.save_team_statistics();
            }
        }
        if (watch.activated && available && shell.match && shell.match->runtime) {
            f.cues.push_back(kReportCuePress);
            auto started = shell.match->runtime->action_replay_command(0);
            // The notice takes the replay's status text when the command succeeded and its error
            // otherwise, so either outcome leaves a message in the shell.
            shell.match_notice = started ? shell.match->runtime->action_replay_status().text : started.error();
        }
    }

    // Steps 9 to 11: Back, the hints and the entrance's repaints.
    if (f.focus.back && !f.modal_open) {
        f.focus.back = false;
        f.cues.push_back(kReportCueBack);
        view.open = false;
        menu::move_menu_focus(f.focus, ui::Id::from_text("menu-results-report"));
    }
    f.prompts = {{5, "Switch tab"}, {0, "Select"}, {1, "Back to results"}};
    // Asks for further frames during the first half second after opening. A report opened at 10.0
    // still requests one at 10.3 and stops at 10.5, so an idle page does not keep repainting.
    if (f.animations.clock - view.opened_at < kEntranceSeconds)
        f.ui.ctx().request_repaint_after(ui::kDisplayFrame);
}

}  // namespace kx::client::results
