// The report page, one frame at a time: its state, the heading, the details
// toggle, then the body in the normal or the compact layout; and the two
// original-text operations.
#include "kx/client/results/report_page.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/app/round_series.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/client/results/continuation_panel.hpp"
#include "kx/client/results/report_cells.hpp"
#include "kx/client/results/results_context.hpp"
#include "kx/client/results/view_bar.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::results {
namespace {

// Each frame loads the page state from the context's typed values, or starts afresh when the
// stored identity belongs to another match, and writes it back at the end. In between come the
// heading, the details toggle and, unless details were open when the frame began, the body. The
// body is placed straight on the page when it fits; otherwise it goes into a scroll area under the
// fixed heading. Both layouts share the same offsets, counted from the page's top, so the height
// test and the body's placement must change together.
constexpr std::uint16_t kGameOverString = 339;
constexpr std::uint16_t kWinnerString = 340;
constexpr std::uint16_t kEndOfRoundString = 344;
constexpr std::uint16_t kLeaderString = 345;
constexpr std::uint16_t kIndividualAwardsString = 346;
constexpr std::uint16_t kTeamAwardsString = 347;
constexpr std::uint16_t kIndividualAwardsPicture = 262;
constexpr std::uint16_t kTeamAwardsPicture = 265;
constexpr float kHeadingHeight = 60.0f;
constexpr float kStatusBand = 26.0f;
constexpr float kPanelWidth = 376.0f;
constexpr float kPanelHeight = 102.0f;

// Both lines are painted, while winner_name goes only into the second line's accessibility label.
struct Heading {
    std::string line1, line2, winner_name;
};

// Award kinds return early with an empty second line. At the end of a round, line2 speaks of the
// series leader while winner_name holds this round's winner, so the two can name different teams.
Heading heading_of(const ResultsContext& context, const frontend::MenuPanel* menu, std::uint8_t kind,
                   const Placeholders& values) {
    Heading h;
    if (kind == kViewIndividualAwards || kind == kViewTeamAwards) {
        h.line1 = kind == kViewIndividualAwards
                      ? resource_text_or(menu, kIndividualAwardsString, "Individual Awards", values)
                      : resource_text_or(menu, kTeamAwardsString, "Team Awards", values);
        h.winner_name = h.line1;
        return h;
    }
    if (kind == kSubViewEndOfRound) {
        h.line1 = resource_text_or(menu, kEndOfRoundString, "End of round %Round%.", values);
        const std::vector<std::string> leaders = series_leader_names(context.teams, context.series);
        // A leader is named only when exactly one team leads; a tie or an empty list takes the
        // other text.
        h.line2 = leaders.size() == 1 ? resource_text_or(menu, kLeaderString, "%Leader% is currently in the lead.", values)
                                      : std::string("No unique series leader");
        h.winner_name = context.result.draw ? std::string("Draw") : team_label(context.teams, context.result.winner);
        return h;
    }
    h.line1 = resource_text_or(menu, kGameOverString, "Game Over.", values);
    // A drawn last round counts as a draw only while the series has no decided winner; once it has
    // one, the winner text is used even if result.draw is set.
    if (!decided_series_winner(context.series) && context.result.draw) {
        h.line2 = "Draw";
        h.winner_name = "Draw";
    } else {
        h.line2 = resource_text_or(menu, kWinnerString, "%Winner% wins the game.", values);
        // Read by position, so this depends on result_substitutions keeping the winner's name as
        // its second entry.
        h.winner_name = values[1].value;
    }
    return h;
}

// The two label rectangles overlap by 3 (0 to 40 and 37 to 59) and together stay within the 60
// reserved for the heading.
void draw_heading(ui::Ui& page, const Heading& heading) {
    const ui::Rect area = page.max_rect();
    ui::UiOptions options;
    options.id = ui::Id::with(page.id(), std::string_view("fixed-results-heading"));
    options.max_rect = ui::Rect::from_min_size(area.min, {area.width(), kHeadingHeight});
    ui::Ui ui = page.new_child(options);
    const float x = area.min.x, y = area.min.y, right = area.max.x;
    const ui::Response one = original_font_label(ui, 0, {{x, y}, {right, y + 40.0f}}, heading.line1, kResultsRed);
    const ui::Response two =
        original_font_label(ui, 1, {{x, y + 37.0f}, {right, y + 59.0f}}, heading.line2, kResultsRed);
    // These edits come after the labels are made, because original_font_label sets the label
    // itself. The painted text remains available in the node's description.
    ui.ctx().edit_accessible_node(one.id, [&](ui::AccessNode& n) { n.label = "Match results"; });
    ui.ctx().edit_accessible_node(two.id,
                                  [&](ui::AccessNode& n) { n.label = fmt::format("Winner: {}", heading.winner_name); });
}

// Reports the click without changing anything; the caller flips the state. The caption therefore
// shows the old state during the frame of the click.
bool details_toggle(ui::Ui& page, const ResultsContext& context, bool open) {
    const ui::Rect area = page.max_rect();
    frontend::frontend_ui::CaptionButtonSpec spec;
    spec.font = frontend::frontend_ui::system_font().font;
    spec.rect = ui::Rect::from_min_size({area.max.x - 130.0f, area.min.y}, {130.0f, 22.0f});
    spec.caption = open ? "Return to report" : "Round details";
    const ui::Response r = frontend::frontend_ui::caption_button(page, ui::Id::from_text("results171-details"), spec);
    const std::string_view description =
        context.has_notices ? "Open retained round history, health accounting, supplies, competition save status and "
                              "committed notices."
                            : "Open retained round history, health accounting, supplies and competition save status.";
    page.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) { n.description = std::string(description); });
    return r.clicked;
}

// Matching ticks tie the series' newest round to the result on display, so an older round's report
// is not taken for this one. The test mirrors last_round_with_statistics in the results body.
bool last_round_of_this_match(const ResultsContext& context) {
    if (context.series == nullptr || context.series->rounds.empty()) return false;
    const app::CompletedRound& last = context.series->rounds.back();
    return last.ticks == context.result.ticks && last.report.has_value();
}

// Both pictures and the minimum page size are required; if any of these fails, the caller asks for
// the awards in the view bar instead.
bool frame_shows_award_pictures(const frontend::MenuPanel* menu, ui::Rect page) {
    return page.width() >= 594.0f && page.height() >= 321.0f && menu != nullptr &&
           menu->menu_images.contains(kIndividualAwardsPicture) && menu->menu_images.contains(kTeamAwardsPicture);
}

// The content, the view bar and the panel from `top`, the page's top as the
// offsets count it; returns the panel's rectangle.
ui::Rect body(ui::Ui& ui, const ResultsContext& context, const frontend::MenuPanel* menu, ReportPageState& state,
              ContinuationInputs& continuation, ui::Pos2 top, float width, float bottom, bool awards_in_bar) {
    // Both heights are taken before the views run, so a view change made during this frame does
    // not shift the bar or panel until the next one.
    const float content = view_content_height(context, state.view);
    const float bar = view_bar_height(ui);
    original_results_body(ui, context, state, menu, ui::Rect::from_min_size(top, {width, content}));
    results_view_bar(ui, state, awards_in_bar, last_round_of_this_match(context), series_state(context.series),
                     {top.x, top.y + content + 16.0f, width});
    // With content 200 and a bar of 24, the bar starts at 216 and the panel at 242, measured from
    // top.
    const ui::Rect panel{{top.x, top.y + content + 18.0f + bar}, {top.x + std::min(width, kPanelWidth), bottom}};
    results_continuation_panel(ui, continuation, panel);
    return panel;
}

}  // namespace

ui::Id report_page_key() { return ui::Id::from_text("results171-report-page"); }

// One key serves every match, so the identity check is what stops one match from inheriting
// another's view. A mismatch yields an empty result and leaves the stored value in place.
std::optional<ReportPageState> stored_report_page_state(const ui::Ui& ui, ControlIdentity identity) {
    std::optional<ReportPageState> stored;
    ui.ctx().with_typed_values(
        [&](ui::TypedValues& v) { stored = v.get_cloned_value<ReportPageState>(report_page_key()); });
    if (stored && stored->identity != identity) stored.reset();
    return stored;
}

std::optional<ui::Rect> original_report_page(ui::Ui& ui, const ResultsContext& context,
                                             const frontend::MenuPanel* menu, bool close_details,
                                             ContinuationInputs& continuation) {
    // The state at the frame's start; the heading follows its sub-view.
    ReportPageState state;
    if (auto stored = stored_report_page_state(ui, context.identity)) {
        state = *stored;
    } else {
        state.identity = context.identity;
        state.sub_view = series_state(context.series);
    }
    // The rectangle is valid for one frame only; clearing it keeps last frame's value from being
    // stored again.
    state.details_rect.reset();
    // Applied before open_at_start is read, so the report is back in the same frame in which the
    // close is requested.
    if (close_details) state.details_open = false;

    const ui::Rect page = ui.max_rect();
    const Placeholders values = result_substitutions(context);
    draw_heading(ui, heading_of(context, menu, state.sub_view, values));

    // The layout follows the state from before the click. An opening click still draws the report
    // in this frame, and a closing click draws neither details nor report and returns no band.
    const bool open_at_start = state.details_open;
    if (details_toggle(ui, context, open_at_start)) state.details_open = !state.details_open;

    std::optional<ui::Rect> band;
    if (open_at_start) {
        if (state.details_open) state.details_rect = ui::Rect{{page.min.x, page.min.y + 62.0f}, page.max};
    } else {
        // The same sum body lays out, plus the panel's minimum height: content 200 and a bar of 24
        // need 200 + 18 + 24 + 102 = 344.
        const float needed = view_content_height(context, state.view) + 18.0f + view_bar_height(ui) + kPanelHeight;
        const bool awards_in_bar = !frame_shows_award_pictures(menu, page);
        if (page.height() >= needed) {
            band = body(ui, context, menu, state, continuation, page.min, page.width(), page.max.y, awards_in_bar);
        } else {
            // The lower bound leaves the scroll area at least 1 high under the heading. On a page
            // starting at 0, a height of 300 puts the band at 274; a height of 80 would give 54,
            // so 61 is used.
            const float band_top = std::max(page.max.y - kStatusBand, page.min.y + 61.0f);
            ui::UiOptions options;
            options.id = ui::Id::with(ui.id(), std::string_view("results171-compact-body"));
            options.max_rect = ui::Rect{{page.min.x, page.min.y + kHeadingHeight}, {page.max.x, band_top}};
            ui::Ui compact = ui.new_child(options);
            compact.set_clip_rect(options.max_rect->intersect(ui.clip_rect()));
            ui::UiOptions area_options;
            area_options.id = ui::Id::with(compact.id(), std::string_view("results171-compact-report"));
            ui::Ui area = compact.new_child(area_options);
            ui::ScrollAreaOptions scroll;
            scroll.max_height = band_top - page.min.y - kHeadingHeight;
            ui::ScrollArea(scroll).show(area, [&](ui::Ui& content) {
                // The body's offsets leave 60 for the heading, which stays outside the scroll
                // area. Moving top up by that much puts the first content at the scroll cursor
                // instead of below a gap.
                const ui::Pos2 top{content.cursor().x, content.cursor().y - kHeadingHeight};
                const ui::Rect used =
                    body(content, context, menu, state, continuation, top, page.width(), top.y + needed,
                         awards_in_bar);
                // Leaves out the 60 skipped above, so a needed height of 344 claims 284 of
                // scrollable space.
                content.reserve({page.width(), used.max.y - top.y - kHeadingHeight});
            });
            band = ui::Rect{{page.min.x, band_top}, page.max};
        }
    }
    // Stored last, so changes made by the toggle, the body and the view bar all reach the next
    // frame.
    ui.ctx().with_typed_values([&](ui::TypedValues& v) { v.insert_value(report_page_key(), state); });
    return band;
}

// A null menu, an absent string and an empty string all lead to the fallback, which goes through
// the same placeholder expansion, so it may contain marks such as %Winner%.
std::string resource_text_or(const frontend::MenuPanel* menu, std::uint16_t number, std::string_view fallback,
                             const Placeholders& values) {
    std::optional<std::string> text = menu ? menu->frontend_string(number) : std::nullopt;
    if (!text || text->empty()) text = std::string(fallback);
    return join_original_text(expand_original_text(*text, values));
}

// Unlike resource_text_or, this keeps the expanded parts separate: two or more become the columns
// of a one-row grid, while one or none becomes a plain label.
ui::Response show_resource_text(ui::Ui& ui, const frontend::MenuPanel* menu, std::uint16_t number,
                                std::string_view fallback, const Placeholders& values) {
    std::optional<std::string> text = menu ? menu->frontend_string(number) : std::nullopt;
    if (!text || text->empty()) text = std::string(fallback);
    std::vector<std::string> parts = expand_original_text(*text, values).lines();
    if (parts.size() <= 1) return ui::Label(ui::WidgetText(parts.empty() ? std::string() : parts[0])).ui(ui);
    const std::vector<std::vector<std::string>> rows{std::move(parts)};
    const ui::Pos2 before = ui.cursor();
    const ui::Id id = ui.next_auto_id();
    results_report_view(ui, rows);
    // min_rect is read after the grid has claimed its space, so the hover area runs from the old
    // cursor down to the grid's bottom and across to the right edge.
    return ui.interact(ui::Rect{before, {ui.max_rect().max.x, ui.min_rect().max.y}}, id, ui::Sense::hover());
}

}  // namespace kx::client::results
