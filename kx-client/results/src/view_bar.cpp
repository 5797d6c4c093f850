// The view bar's entries in a horizontally scrolling row, and the page's two
// measures.
#include "kx/client/results/view_bar.hpp"

#include <algorithm>
#include <memory>
#include <string_view>

#include "kx/app/round_series.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/results/report_page.hpp"
#include "kx/client/results/results_context.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"

namespace kx::client::results {
namespace {

// Draws the row of entries that switches the results page between its views, and computes the
// height of that row and of a view's content. results_view_bar places a child region, styles it
// and has entries draw inside a scroll area; entries writes clicks straight into the caller's
// ReportPageState. view_bar_height measures with the font found by button_font, so the bar grows
// with the button text style. view_content_height takes no part in the drawing and needs only the
// results context and a view number.
ui::FontId button_font(const ui::Ui& ui) {
    return ui::TextStyle(ui::TextStyle::Kind::Button).resolve(std::cref(ui.style().text_styles));
}

// Null stands for no series or no round yet. The pointer leads into the series' own list, so it
// must not be kept while rounds are added.
const app::CompletedRound* last_round(const ResultsContext& context) {
    if (context.series == nullptr || context.series->rounds.empty()) return nullptr;
    return &context.series->rounds.back();
}

// Draws the entries in table order; each activation changes the state at once.
void entries(ui::Ui& row, ReportPageState& state, bool awards_in_bar, bool awards_enabled,
             std::uint8_t default_sub_view) {
    // Because of this, a click on Teams brings Columns and Series into the row on the next pass,
    // not halfway through this one.
    const bool tables = state.view != kViewReport;  // as of the frame's start
    const auto framed = [&](const ui::Response& r) {
        frontend::paint_original_focus_frame(row, r, ui::Color32::kBlack, true);
        return r.clicked;
    };
    const auto selectable = [&](std::string_view text, bool selected) {
        return framed(ui::choice_dropdown_row(row, selected, ui::WidgetText(std::string(text))));
    };
    // The row is disabled around this one button and then gets its earlier state back, so a
    // disabled awards entry does not disable the entries after it. A row that was already disabled
    // stays disabled.
    const auto push = [&](std::string_view text, bool enabled) {
        const bool was = row.enabled();
        row.set_enabled(was && enabled);
        const bool clicked = framed(ui::Button(ui::WidgetText(std::string(text))).ui(row));
        row.set_enabled(was);
        return clicked && enabled;
    };
    // Highlights are compared with this copy, so a click on Teams cannot light Teams while Report,
    // drawn earlier, is still lit. Report and End of round can be lit together, since Report looks
    // at the view alone.
    const ReportPageState before = state;
    if (selectable("Report", before.view == kViewReport)) {
        state.view = kViewReport;
        // Report goes back to the caller's default sub-view and leaves details_open as it is; End
        // of round and Game over close the details.
        state.sub_view = default_sub_view;
    }
    if (selectable("Teams", before.view == kViewTeams)) state.view = kViewTeams;
    if (selectable("Revivo", before.view == kViewRevivo)) state.view = kViewRevivo;
    if (selectable("End of round", before.view == kViewReport && before.sub_view == kSubViewEndOfRound)) {
        state.view = kViewReport;
        state.sub_view = kSubViewEndOfRound;
        state.details_open = false;
    }
    if (selectable("Game over", before.view == kViewReport && before.sub_view == kSubViewGameOver)) {
        state.view = kViewReport;
        state.sub_view = kSubViewGameOver;
        state.details_open = false;
    }
    if (awards_in_bar) {
        if (push("Individual Awards", awards_enabled)) {
            state.view = kViewIndividualAwards;
            state.sub_view = kViewIndividualAwards;
        }
        if (push("Team Awards", awards_enabled)) {
            state.view = kViewTeamAwards;
            state.sub_view = kViewTeamAwards;
        }
    }
    if (tables) {
        // Steps through 0, 1, 2 and 3, then starts again: from 3, (3 + 1) % 4 gives 0.
        if (push("Columns", true)) state.column_set = (state.column_set + 1) % 4;
        if (selectable("Series", before.series_toggle)) state.series_toggle = !state.series_toggle;
    }
}

// The region's classic look with the shared style's text styles and font
// override, and the bar's own selection colours.
void bar_style(ui::Ui& bar) {
    frontend::frontend_ui::apply_style_font(bar);
    // The changes go into a copy, so the selection colours stay with this bar and the style it
    // came from is untouched.
    auto style = std::make_shared<ui::Style>(bar.style());
    // The context may have no style to offer; the copy then keeps the override font it has.
    if (const auto shared = bar.ctx().style()) style->override_font = shared->override_font;
    style->selection_stroke.color = ui::Color32::from_rgb(255, 255, 255);
    style->selection_fill = ui::Color32::from_rgb(0, 70, 130);
    bar.set_style(std::move(style));
}

}  // namespace

float view_bar_height(const ui::Ui& ui) {
    // A 20-point line with padding 4 gives 20 + 8 + 8 = 36. A 10-point line with padding 1 gives
    // only 20 and is raised to 24.
    const float line = ui.fonts().layout_no_wrap("Columns", button_font(ui), ui::Color32::kBlack)->size().y;
    return std::max(24.0f, line + 2.0f * ui.style().button_padding.y + 8.0f);
}

void results_view_bar(ui::Ui& ui, ReportPageState& state, bool awards_in_bar, bool awards_enabled,
                      std::uint8_t default_sub_view, ViewBarPlacement placement) {
    const float height = view_bar_height(ui);
    ui::UiOptions options;
    // Fixed strings keep the ids the same from frame to frame, as long as the parent's id is, even
    // when entries come and go.
    options.id = ui::Id::with(ui.id(), std::string_view("results67-view-switching"));
    options.max_rect = ui::Rect::from_min_size({placement.left, placement.top}, {placement.width, height});
    ui::Ui bar = ui.new_child(options);
    bar_style(bar);

    // The row scrolls, with an 8-point bar, only while it is wider than the bar.
    ui::UiOptions area_options;
    area_options.id = ui::Id::with(bar.id(), std::string_view("results67-view-controls"));
    ui::Ui area = bar.new_child(area_options);
    ui::ScrollAreaOptions scroll;
    scroll.scroll_x = true;
    scroll.scroll_y = false;
    scroll.bar_thickness = 8.0f;
    scroll.max_height = height;
    ui::ScrollArea(scroll).show(area, [&](ui::Ui& content) {
        ui::UiOptions row_options;
        row_options.layout = ui::UiLayout{false, false};
        ui::Ui row = content.new_child(row_options);
        entries(row, state, awards_in_bar, awards_enabled, default_sub_view);
        // The row is a child of its own, so its measured size has to be reserved here for the
        // scroll area to know how wide the content is.
        content.reserve(row.min_rect().size());
    });
}

float view_content_height(const ResultsContext& context, std::uint8_t view) {
    const float teams = static_cast<float>(context.teams.size());
    const app::CompletedRound* last = last_round(context);
    switch (view) {
        case kViewRevivo:
            // Three revivo entries give 18 * 3 + 144 = 198; without a report the height is that of
            // an empty list, 144.
            if (last && last->report) return 18.0f * static_cast<float>(last->report->revivo.size()) + 144.0f;
            return 144.0f;
        case kViewTeams:
        case kViewIndividualAwards:
        // At least seven rows are counted: 4 teams give 18 * 7 + 120 = 246, and 8 teams give 264.
        case kViewTeamAwards: return 18.0f * std::max(teams, 7.0f) + 120.0f;
        default:
            // Equal tick counts are taken to mean that the last recorded round is the result on
            // show. With four teams this gives 20 * 5 + 124 = 224.
            if (last && last->report && last->ticks == context.result.ticks) return 20.0f * (teams + 1.0f) + 124.0f;
            // Two teams give 20 * 2 + 110 = 150 and three give 14 * 3 + 110 = 152, so the change
            // to the smaller step does not make the page shorter.
            return context.teams.size() < 3 ? 20.0f * teams + 110.0f : 14.0f * teams + 110.0f;
    }
}

}  // namespace kx::client::results
