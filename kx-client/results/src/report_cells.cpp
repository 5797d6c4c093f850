// Labels in the results faces, text cells, the series line and the column grid.
#include "kx/client/results/report_cells.hpp"

#include <algorithm>
#include <bit>

#include <fmt/format.h>

#include "kx/app/round_series.hpp"
#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/client/results/original_text.hpp"
#include "kx/client/results/results_context.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::results {
namespace {

// Text on the results pages goes through original_font_label, which paints one clipped string in a
// numbered face and fills in its accessibility node. original_text_cell builds on that and swaps
// in a name and description chosen by the caller. The series line is one such cell, and the grid
// is a run of them inside a horizontal scroll area. This code holds no state of its own between
// frames: column widths are measured again from the strings on each call.
constexpr std::string_view kUnavailableScoring = "Series scoring unavailable";
constexpr std::string_view kGridDescription = "Original Results resource columns over frozen terminal observations.";

// A font number past the end takes the last face instead of reading outside the array: with four
// faces, 9 would select index 3.
const frontend::ResolvedFace& face(std::uint8_t font) {
    const frontend::ResultsFaces& faces = frontend::results_fonts();
    return faces[std::min<std::size_t>(font, faces.size() - 1)];
}

// The first team with a matching id wins; an id that is not in the list still yields a phrase the
// series line can print.
std::string winner_name(std::span<const ResultsTeam> teams, std::uint64_t team) {
    for (const ResultsTeam& t : teams)
        if (t.team == team) return t.name;
    return "Selected team";
}

}  // namespace

// The cap is applied last, so it covers the text, the face's note and the text diagnostic
// together.
std::string original_font_description(std::uint8_t font, std::string_view text) {
    const frontend::ResolvedFace& f = face(font);
    std::string description(text);
    if (f.note) description += " " + *f.note;
    if (const auto missing = ui::frontend_text_diagnostic(f.font, text)) description += " " + *missing;
    return frontend::cap_face_note(std::move(description));
}

ui::Response original_font_label(ui::Ui& ui, std::uint8_t font, ui::Rect rect, std::string_view text,
                                 ui::Color32 colour) {
    // The id is hashed from the font, the exact bits of the corner and the text, not from the
    // parent ui. Two labels that agree in all of these share an id, and a label that moves or
    // changes its text gets a new one.
    const ui::Id id = ui::Id::make(std::string_view("results171-font"), font, std::bit_cast<std::uint32_t>(rect.min.x),
                                   std::bit_cast<std::uint32_t>(rect.min.y), text);
    ui::UiOptions options;
    options.max_rect = rect;
    ui::Ui cell = ui.new_child(options);
    // Intersecting with the parent's clip keeps a label inside a scroll area from painting beyond
    // the visible part.
    cell.set_clip_rect(rect.intersect(ui.clip_rect()));
    const ui::Response r = cell.interact(rect, id, ui::Sense::hover());
    // The text hangs from the rectangle's top-left corner, inside its clip.
    (void)ui::paint_aligned_text(cell.painter(), rect.min, ui::kTextAlignLeftTop, text, face(font).font, colour);
    ui.ctx().register_widget(id, rect, ui::WidgetInfo::labelled(ui::WidgetType::Label, true, std::string(text)));
    ui.ctx().edit_accessible_node(id, [&](ui::AccessNode& node) {
        node.label = std::string(text);
        node.description = original_font_description(font, text);
    });
    return r;
}

ui::Response original_text_cell(ui::Ui& ui, ui::Rect rect, std::string_view text, std::string_view name,
                                std::string_view description, CellStyle style) {
    const ui::Response r = original_font_label(ui, style.font, rect, text, style.colour);
    // This edit must follow original_font_label, which writes the same two fields; here the
    // caller's name and description replace them.
    ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) {
        node.label = std::string(name);
        node.description = std::string(description);
    });
    return r;
}

// A decided winner takes precedence over the goal text, but a null series or a mode outside 0 to 2
// gives the unavailable text regardless.
std::string series_scoring_text(std::span<const ResultsTeam> teams, const app::RoundSeries* series) {
    if (series == nullptr) return std::string(kUnavailableScoring);
    const auto winner = decided_series_winner(series);
    switch (series->mode) {
        case 0:
        case 1:
        case 2:
            if (winner) return fmt::format("Series winner: {}", winner_name(teams, *winner));
            if (series->mode == 0) return "Series: first to two wins";
            if (series->mode == 2) return "Mission: one win";
            // Mode 1 alone reads the target: 1 gives "first to 1 win", 3 gives "first to 3 wins".
            return fmt::format("Series: first to {} {}", series->target, series->target == 1 ? "win" : "wins");
        default: return std::string(kUnavailableScoring);
    }
}

void series_scoring_line(ui::Ui& ui, std::span<const ResultsTeam> teams, const app::RoundSeries* series,
                         ui::Pos2 origin, float width) {
    const std::string line = series_scoring_text(teams, series);
    original_text_cell(ui, ui::Rect::from_min_size(origin, {width, 16.0f}), line, line,
                       "Progress in the current series.", {3, kResultsBlack});
}

// Rows may differ in length; the longest one sets the column count. Measuring uses face 3, which
// must stay the face results_report_view draws with, or the text would no longer fit its column.
std::vector<float> report_column_widths(const ui::Ui& ui, std::span<const std::vector<std::string>> rows) {
    std::size_t columns = 0;
    for (const auto& row : rows) columns = std::max(columns, row.size());
    // A column of empty strings keeps this minimum, so neighbouring empty cells still get distinct
    // x positions and with them distinct label ids.
    std::vector<float> widths(columns, 12.0f);
    const ui::FontId font = face(3).font;
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (row[c].empty()) continue;
            const float w = ui.fonts().layout_no_wrap(row[c], font, kResultsBlack)->size().x + 12.0f;
            widths[c] = std::max(widths[c], w);
        }
    }
    return widths;
}

// Row 0 is drawn as the header, in black, and later rows in red, so a grid of one row is black
// throughout.
void results_report_view(ui::Ui& ui, std::span<const std::vector<std::string>> rows) {
    const std::vector<float> widths = report_column_widths(ui, rows);
    if (widths.empty()) return;
    float total = 0.0f;
    for (float w : widths) total += w;
    // Rows are 20 apart with 8 spare below, the same as the scroll bar's thickness: three rows
    // need 68.
    const float content_height = static_cast<float>(rows.size()) * 20.0f + 8.0f;

    ui::UiOptions options;
    options.id = ui::Id::with(ui::Id::from_text("original-results-columns"), ui.next_auto_id());
    ui::Ui area = ui.new_child(options);
    ui::ScrollAreaOptions scroll;
    scroll.scroll_x = true;
    scroll.scroll_y = false;
    // There is no vertical scrolling, so rows beyond the available height are cut off; callers
    // have to provide enough room.
    scroll.max_height = std::max(16.0f, std::min(content_height, ui.available_height()));
    scroll.bar_thickness = 8.0f;
    ui::ScrollArea(scroll).show(area, [&](ui::Ui& content) {
        const ui::Rect grid = content.reserve({total, content_height});
        for (std::size_t r = 0; r < rows.size(); ++r) {
            float x = grid.min.x;
            const CellStyle style{3, r == 0 ? kResultsBlack : kResultsRed};
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                // Cells are 3 narrower than their column: text measuring 40 makes a column of 52
                // and a cell of 49.
                const ui::Rect cell = ui::Rect::from_min_size({x, grid.min.y + 20.0f * static_cast<float>(r)},
                                                              {widths[c] - 3.0f, 18.0f});
                original_text_cell(content, cell, rows[r][c], rows[r][c], kGridDescription, style);
                x += widths[c];
            }
        }
    });
    // The grid was laid out in a child, so its size is claimed in the parent here; team_order
    // depends on this when it places a second grid after the first.
    ui.reserve(area.min_rect().size());
}

}  // namespace kx::client::results
