// The statistics overlay of the modern Teams screen.
#include "kx/client/team_editor/modern/team_statistics_overlay.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_value_rows.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/team_editor/modern/modern_team_view.hpp"
#include "kx/client/team_library/competition.hpp"
#include "kx/client/team_library/team_editor.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

#include "team_page_parts.hpp"

namespace kx::client::team_editor::modern {

namespace {

using menu::MenuFrame;
using menu::MenuTextStyle;
using team_library::TeamRankingColumn;

// Entry k belongs to sort column k + 1. The header, the spoken row text and the cells all rely on
// that shift, so a reordering here must match the order of the column labels. Column 0 has no cell
// of its own.
constexpr std::array<std::size_t, 7> kValueOffsets{team_library::kPlayedOffset,    team_library::kGamesWonOffset,
                                                   team_library::kGamesLostOffset, team_library::kKillsOffset,
                                                   team_library::kKilledOffset,    team_library::kDifferenceOffset,
                                                   team_library::kPointsOffset};

std::string_view column_label(std::uint8_t column) {
    return TeamRankingColumn(static_cast<TeamRankingColumn::Value>(column)).label();
}

// The text is measured first and then centred on both axes; one wider than its column spills
// equally to both sides, since nothing shrinks it.
void paint_centred(const ui::Painter& painter, std::string_view text, MenuTextStyle style, float cx, float cy,
                   float size) {
    const ui::Vec2 s = menu::measure_menu_text(painter.ctx(), text, style, size);
    menu::paint_menu_text(painter, text, style, cx - s.x / 2.0f, cy - s.y / 2.0f, size);
}

}  // namespace

// Builds the rows afresh from the library in ranked order. The column is reduced modulo 8, so a
// stray 9 sorts as column 1 instead of forming an invalid enum value.
std::vector<StatisticsRow> statistics_rows(const team_library::TeamLibrary& library, std::uint8_t column) {
    std::vector<StatisticsRow> rows;
    for (const team_library::LibraryTeam* team :
         library.ranked_teams(TeamRankingColumn(static_cast<TeamRankingColumn::Value>(column % 8)))) {
        StatisticsRow row;
        const team_library::TeamFields fields = team_library::TeamFields::from_record(team->record);
        row.name = fields.name;
        row.team = team->identity;
        row.computer = fields.cpu_word != 0;
        const bool played = team_library::record_word(team->record, team_library::kPlayedOffset) != 0;
        for (std::size_t k = 0; k < kValueOffsets.size(); ++k) {
            const std::int32_t value = team_library::record_word(team->record, kValueOffsets[k]);
            // The dot replaces a zero only while the played count is zero. After three games a
            // zero kill count prints as "0", and a nonzero value is printed even when no game is
            // recorded.
            row.values[k] = !played && value == 0 ? std::string(".") : fmt::format("{}", value);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The remainder keeps the sign of its left side in C++, hence the second + 8: column 0 with step
// -1 gives -1, then 7. Going forward, 7 + 1 = 8 wraps to 0.
std::uint8_t step_statistics_column(std::uint8_t column, std::int32_t step) {
    return static_cast<std::uint8_t>(((static_cast<std::int32_t>(column) + step) % 8 + 8) % 8);
}

bool team_statistics_overlay(const ModernTeamView& view, MenuFrame& frame, ui::Rect page) {
    menu::TeamsPageState& st = view.menu.teams_page;
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    // Fetched before the sort row is handled: after a step the header highlight moves in this
    // frame, while the rows take their new order in the next one.
    const std::vector<StatisticsRow> rows = statistics_rows(view.panel.editor.working(), st.statistics_column);
    const ui::Rect card = menu::paint_menu_title_card(frame, page, {page.width(), page.height()}, "Statistics",
                                                      std::nullopt, st.overlay_opened_at);

    // The sort row.
    const ui::Id sort_id = ui::Id::from_text("menu-teams-sort");
    menu::remember_focus_order(frame, sort_id);
    const ui::Rect sort{{card.min.x, card.min.y},
                        {card.min.x + std::min(card.width(), 26.0f * u), card.min.y + 2.8f * u}};
    if (const std::int32_t step =
            menu::menu_labelled_value_row(frame, sort_id, sort, "Sort by", column_label(st.statistics_column), true);
        step != 0) {
        st.statistics_column = step_statistics_column(st.statistics_column, step);
        // A new order puts other teams at the top, so the old offset would show an arbitrary part
        // of the list.
        st.statistics_scroll = 0.0f;
    }

    // The header.
    const float header_top = sort.max.y + 0.9f * u;
    // The name takes 30% and the seven values share the rest: a card 1000 wide gives 300 and 100
    // each. The rows reuse both widths, which keeps the cells under their headings.
    const float name_w = 0.3f * card.width();
    const float column_w = (card.width() - name_w) / 7.0f;
    const float header_mid = header_top + 0.8f * u;
    const MenuTextStyle header_style = MenuTextStyle::display(parts::kBrown);
    menu::paint_menu_text(painter, "Team name", header_style, card.min.x + 0.6f * u, header_top + 0.4f * u, 0.78f * u);
    for (std::uint8_t c = 1; c < 8; ++c) {
        const float left = card.min.x + name_w + column_w * static_cast<float>(c - 1);
        if (c == st.statistics_column) {
            const ui::Rect hl{{left + 1.0f, header_top + 1.0f}, {left + column_w - 1.0f, header_top + 1.6f * u - 1.0f}};
            menu::paint_filled_polygon(painter, menu::rounded_rect_points(hl, 0.4f * u),
                                       menu::MenuFill::solid(ui::Color32{58, 26, 8, 26}));
        }
        paint_centred(painter, column_label(c), header_style, left + column_w / 2.0f, header_mid, 0.78f * u);
    }
    const float header_bottom = header_top + 1.6f * u;
    painter.line_segment({card.min.x, header_bottom}, {card.max.x, header_bottom}, ui::Stroke{2.0f, parts::kRule});

    // The table.
    const ui::Rect table{{card.min.x, header_bottom + 0.2f * u},
                         {card.max.x, card.max.y - 1.4f * u - 1.4f * u - 0.8f * u}};
    // Height of one row. The focus scroll, the clamp and the painting must use the same value, or
    // the focused row ends up outside the view.
    const float pitch = 2.1f * u;
    frame.ui.ctx().with_input([&](ui::InputState& in) {
        if (in.pointer && table.contains(*in.pointer) && in.scroll_delta.y != 0.0f) {
            st.statistics_scroll -= in.scroll_delta.y;
            // Both deltas are cleared so that nothing handled later in the frame scrolls by the
            // same wheel movement.
            in.scroll_delta = {};
            in.raw_scroll_delta = {};
        }
    });
    // The table follows the focus only when it has moved. Without this check a wheel scroll would
    // be pulled back to the focused row in the next frame.
    if (frame.focus.current && frame.focus.current != st.last_focus) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (ui::Id::with_number("menu-teams-stat-row", rows[i].team) != *frame.focus.current) continue;
            const float top = pitch * static_cast<float>(i);
            // Scrolls by the least amount that shows the whole row. With a pitch of 21 and a table
            // 100 high, row index 6 spans 126 to 147, so an offset of 0 becomes 47.
            if (top < st.statistics_scroll) st.statistics_scroll = top;
            if (top + pitch > st.statistics_scroll + table.height())
                st.statistics_scroll = top + pitch - table.height();
        }
    }
    // Runs after the wheel and focus changes so that both are bounded. The inner max keeps the
    // upper bound from going negative when the rows fit, as std::clamp needs its bounds in order.
    st.statistics_scroll = std::clamp(st.statistics_scroll, 0.0f,
                                      std::max(0.0f, pitch * static_cast<float>(rows.size()) - table.height()));
    if (rows.empty()) {
        menu::paint_menu_text(painter, "No teams yet.", MenuTextStyle::body(parts::kInk), table.min.x + 0.6f * u,
                              table.min.y + 0.6f * u, 0.95f * u);
    }
    // Rows cut by the scroll offset would otherwise paint over the header and the Close row.
    parts::with_clipped_frame(frame, table, [&](MenuFrame& inner) {
        const ui::Painter& p = inner.ui.painter();
        // No row is skipped for being scrolled out of view; it still registers with the focus and
        // the widget list.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const StatisticsRow& row = rows[i];
            const float top = table.min.y + pitch * static_cast<float>(i) - st.statistics_scroll;
            const ui::Rect rect{{table.min.x, top}, {table.max.x, top + pitch}};
            const ui::Id id = ui::Id::with_number("menu-teams-stat-row", row.team);
            const menu::MenuInteraction in = menu::menu_interact_focus(inner, id, rect, menu::kFocusButton, true);
            // The cells are only painted, so the row's single label must carry the name and its
            // seven values, joined as "name: label value, label value".
            std::string pairs;
            for (std::size_t k = 0; k < row.values.size(); ++k)
                pairs += fmt::format("{}{} {}", k == 0 ? "" : ", ", column_label(static_cast<std::uint8_t>(k + 1)),
                                     row.values[k]);
            menu::register_menu_widget(inner.ui, id, rect, ui::WidgetType::Label,
                                       fmt::format("{}: {}", row.name, pairs), true);
            if (in.focused) {
                const ui::Rect f{{rect.min.x + 1.0f, rect.min.y + 1.0f}, {rect.max.x - 1.0f, rect.max.y - 1.0f}};
                const auto outline = menu::rounded_rect_points(f, 0.5f * u);
                menu::paint_filled_polygon(p, outline, menu::MenuFill::solid(ui::Color32{255, 255, 255, 140}));
                menu::paint_menu_outline(p, outline, parts::kRed, 2.0f);
            }
            p.line_segment({rect.min.x, rect.max.y}, {rect.max.x, rect.max.y},
                           ui::Stroke{1.0f, ui::Color32{183, 141, 72, 179}});
            const MenuTextStyle name_style = MenuTextStyle::display(parts::kInk);
            // Room for the CPU tag is set aside before the name is fitted, so a long name shrinks
            // instead of pushing the tag into the first value column. With u = 10 and name_w =
            // 200, a computer team's name gets 200 - 26 - 6 = 168.
            const float room = name_w - (row.computer ? 2.6f * u : 0.0f) - 0.6f * u;
            const float size = menu::fit_menu_text_size(p.ctx(), row.name, name_style, 0.95f * u, room);
            const ui::Vec2 ns = menu::measure_menu_text(p.ctx(), row.name, name_style, size);
            menu::paint_menu_text(p, row.name, name_style, rect.min.x + 0.6f * u, rect.center().y - ns.y / 2.0f, size);
            if (row.computer) {
                const MenuTextStyle tag = MenuTextStyle::body(parts::kBrown);
                const ui::Vec2 ts = menu::measure_menu_text(p.ctx(), "CPU", tag, 0.65f * u);
                menu::paint_menu_text(p, "CPU", tag, rect.min.x + 0.6f * u + ns.x + 0.4f * u,
                                      rect.center().y - ts.y / 2.0f, 0.65f * u);
            }
            for (std::size_t k = 0; k < row.values.size(); ++k) {
                const float left = table.min.x + name_w + column_w * static_cast<float>(k);
                paint_centred(p, row.values[k], MenuTextStyle::body(parts::kInk), left + column_w / 2.0f,
                              rect.center().y, 0.9f * u);
            }
        }
    });

    const ui::Rect close{{card.center().x - 4.5f * u, card.max.y - 1.4f * u - 2.8f * u + 1.4f * u},
                         {card.center().x + 4.5f * u, card.max.y}};
    const bool closed =
        menu::menu_option_row(frame, ui::Id::from_text("menu-teams-stats-close"), close, "Close", 0, true).activated;
    // Stored ahead of the early returns below, because the next frame's focus check depends on it.
    st.last_focus = frame.focus.current;
    // Close and Back count only once the overlay holds the input, so the press that opened it
    // cannot close it as well.
    if (frame.focus.modal_threshold < 1) return false;
    const bool back = frame.focus.back;
    if (!closed && !back) return false;
    // Back is used up here; left set, it could also make the page underneath leave the screen.
    frame.focus.back = false;
    menu::queue_cue(frame.cues, menu::Cue::Back);
    return true;
}

}  // namespace kx::client::team_editor::modern
