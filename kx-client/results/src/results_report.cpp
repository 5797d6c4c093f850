// The original-look report frame, one frame at a time: the frame and its
// pictures, the award picture buttons, the caption and "Back to setup", the
// next-round decision, the report page, the fixed status lines and the
// outcome summary.
#include "kx/client/results/results_report.hpp"

#include <algorithm>
#include <cmath>

#include "kx/app/round_series.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/results/original_text.hpp"
#include "kx/client/results/report_page.hpp"
#include "kx/client/results/results_context.hpp"
#include "kx/client/results/results_control.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::results {
namespace {

using frontend::MenuPanel;

// Draws one frame of the classic results report and tells the caller whether "Back to setup" was
// clicked. original_results_report fits the frame rectangle into the region and paints backdrop,
// award buttons and caption in that order, then turns the context and control record into a
// NextRoundDecision. That decision feeds both the report page and the status lines beneath it, so
// it has to exist before either is drawn. Nothing is kept here between frames; an award click is
// written into the typed values of the UI context under report_page_key().
constexpr std::uint16_t kBackdrop = 227;
constexpr std::uint16_t kIllustration = 250;
constexpr std::uint16_t kNavigation = 451;
constexpr std::uint16_t kNavigationPressed = 452;
constexpr std::uint16_t kAwardsDialog = 292;
// Height of the strip at the bottom of the page's band that holds the status lines.
constexpr float kFixedStatusBand = 26.0f;
constexpr std::size_t kLineChars = 512;
const ui::Color32 kWhite = ui::Color32::from_rgb(255, 255, 255);

struct AwardRow {
    std::string_view label;
    std::uint32_t control;
    frontend::DialogUnits fallback;
    std::uint16_t picture;
    std::uint16_t disabled;
    std::uint8_t view;
    std::string_view unavailable;
};
constexpr AwardRow kAwardRows[] = {
    {"Individual Awards", 1003, {267, 151, 50, 52}, 262, 264, kViewIndividualAwards,
     "Individual awards are unavailable. This report retains actual health and round observations."},
    {"Team Awards", 1004, {319, 145, 95, 62}, 265, 266, kViewTeamAwards,
     "Team awards are unavailable. This report retains actual health and round observations."},
};

// Accepts a null menu, so callers can test a picture without first checking that the menu was
// loaded. paint_picture and natural_rect look pictures up with at() and have no fallback, so a
// picture needs this test, or an equal one, before it reaches them.
bool has(const MenuPanel* menu, std::uint16_t picture) {
    return menu != nullptr && menu->menu_images.contains(picture);
}

// A menu picture at its natural size from `at`, on whole device pixels.
ui::Rect natural_rect(const ui::Ui& ui, const MenuPanel& menu, std::uint16_t picture, ui::Pos2 at) {
    const ui::ImageSize size = menu.menu_images.at(picture).size();
    const float ppp = ui.ctx().pixels_per_point();
    // Rounding happens in device pixels and is then converted back to points. At 2 pixels per
    // point, x = 10.3 becomes 20.6, rounds to 21 and returns as 10.5, and a picture 100 pixels
    // wide covers 50 points.
    const ui::Pos2 snapped{std::round(at.x * ppp) / ppp, std::round(at.y * ppp) / ppp};
    return ui::Rect::from_min_size(snapped, {static_cast<float>(size.width) / ppp, static_cast<float>(size.height) / ppp});
}

void paint_picture(const ui::Painter& painter, const ui::Ui& ui, const MenuPanel& menu, std::uint16_t picture,
                   ui::Pos2 at) {
    painter.image(menu.menu_images.at(picture).id(), natural_rect(ui, menu, picture, at), {{0, 0}, {1, 1}}, kWhite);
}

void describe(const ui::Ui& ui, ui::Id id, std::string_view description) {
    ui.ctx().edit_accessible_node(id, [&](ui::AccessNode& n) { n.description = std::string(description); });
}

// A static area the screen reader names (a label widget's text would be its value).
void name_area(const ui::Ui& ui, ui::Id id, ui::Rect rect, std::string_view name) {
    ui.ctx().register_widget(id, rect, ui::WidgetInfo::labelled(ui::WidgetType::Label, true, std::string(name)));
    ui.ctx().edit_accessible_node(id, [&](ui::AccessNode& n) {
        // Sets the text as the node's label and clears its value, so the name is not exposed a
        // second time as content.
        n.label = std::string(name);
        n.value.reset();
    });
}

void frame_and_pictures(ui::Ui& region, const MenuPanel* menu, ui::Rect frame) {
    // The backdrop is placed 23 points above the frame and pictures keep their natural size, so
    // without this clip they would paint over whatever surrounds the report.
    const ui::Painter clipped = region.painter().with_clip_rect(frame.intersect(region.clip_rect()));
    // Black goes down first and shows wherever the backdrop picture does not reach. When the
    // backdrop is absent, a light grey fill covers it, which keeps the report's black text
    // readable.
    clipped.rect_filled(frame, ui::CornerRadius{}, ui::Color32::from_rgb(0, 0, 0));
    const ui::Id bounds = ui::Id::with(region.id(), std::string_view("results171-report-bounds"));
    (void)region.interact(frame, bounds, ui::Sense::hover());
    name_area(region, bounds, frame, "Results report");
    describe(region, bounds, "Completed round summary, statistics and continuation controls.");
    const ui::Pos2 at = frame.min;
    if (has(menu, kBackdrop))
        paint_picture(clipped, region, *menu, kBackdrop, {at.x, at.y - 23.0f});
    else
        clipped.rect_filled(frame, ui::CornerRadius{}, ui::Color32::from_rgb(240, 240, 240));
    // The illustration and the notice about missing illustrations exclude each other: once the
    // picture is painted, the function returns before the notice is drawn or registered.
    if (has(menu, kIllustration)) {
        paint_picture(clipped, region, *menu, kIllustration, {at.x + 4.0f, at.y + 5.0f});
        return;
    }
    // Beside the caption, where no control of the report lies: the award
    // buttons take the illustration's place in the middle of the frame.
    const ui::Rect box{{at.x + 110.0f, at.y + 3.0f}, {at.x + 310.0f, at.y + 23.0f}};
    (void)ui::paint_aligned_text(clipped, box.center(), ui::kTextAlignCenter, "Report illustrations unavailable",
                                 ui::FontId::proportional(11.0f), ui::Color32::kBlack);
    const ui::Id missing = ui::Id::with(region.id(), std::string_view("results171-missing-art"));
    (void)region.interact(box, missing, ui::Sense::hover());
    name_area(region, missing, box, "Report illustrations unavailable");
}

void open_award_view(const ui::Ui& ui, ControlIdentity identity, std::uint8_t view) {
    // Works on a copy of the stored page state, changes it and writes it back under the same key.
    // Without a stored state for this identity the click has no effect, since there is no page to
    // switch.
    std::optional<ReportPageState> state = stored_report_page_state(ui, identity);
    if (!state) return;
    state->view = view;
    state->sub_view = view;
    // Closes the details as well, so that the chosen award view is not left behind them.
    state->details_open = false;
    ui.ctx().with_typed_values([&](ui::TypedValues& v) { v.insert_value(report_page_key(), *state); });
}

// Places both award buttons from the awards dialog template when the bundle has one, and otherwise
// from each row's fallback rectangle. Callers must have checked that both normal pictures exist,
// because their sizes are read without a test.
void award_buttons(ui::Ui& region, const MenuPanel& menu, ui::Rect frame, bool available, ControlIdentity identity) {
    std::optional<frontend_menu::DialogTemplate> dialog;
    if (menu.bundle && menu.bundle->dialogs)
        if (const auto it = menu.bundle->dialogs->find(kAwardsDialog); it != menu.bundle->dialogs->end())
            dialog = it->second;
    std::optional<frontend_menu::DialogFont> font;
    std::optional<std::uint32_t> default_button;
    if (dialog) {
        // Font and default button are copied out before the template is moved into the layout
        // below; afterwards the local dialog can no longer be relied on for them.
        font = dialog->font;
        default_button = dialog->default_button();
    }
    const frontend::Layout layout(std::move(dialog), frame.min + ui::Vec2{3.0f, 25.0f});
    ui::Ui awards = ui::child_region(region, ui::Id::child_str(region.id(), "results171-awards"), frame);
    frontend::original_template_fonts(awards, font);
    frontend::frontend_ui::apply_classic_style(awards);
    for (const AwardRow& row : kAwardRows) {
        const ui::Rect rect = frontend::dialog_control_rect(layout, row.control, row.fallback);
        // A menu without the disabled picture shows the normal one instead, so an unavailable
        // button is still drawn.
        const std::uint16_t disabled = menu.menu_images.contains(row.disabled) ? row.disabled : row.picture;
        const ui::Response r = frontend::frontend_ui::image_button(
            awards, menu, rect, natural_rect(awards, menu, row.picture, rect.min), {row.picture, row.picture, disabled},
            row.label, available, false);
        layout.register_control(row.control, r);
        // An empty default_button compares unequal to every control number, so without a template
        // no button gets its focus restored here.
        if (default_button == row.control) frontend::restore_remembered_focus(awards, r);
        describe(awards, r.id, available ? "Open recorded award leaders and ties without changing the match."
                                         : row.unavailable);
        // Availability is tested again beside the click, so a click reported for an unavailable
        // button cannot change the page state.
        if (r.clicked && available) open_award_view(awards, identity, row.view);
    }
    // Runs after both buttons have been registered with the layout, so it sees the complete set of
    // controls.
    layout.finish(awards);
}

// Paints the caption and one of two Back buttons, and returns true only if that button was clicked
// while back_enabled was set. The picture button needs both the normal and the pressed picture; if
// either is missing, a drawn text button takes its place.
bool caption_and_back(ui::Ui& region, const MenuPanel* menu, ui::Rect frame, ReportFrameFlags flags) {
    const ui::Pos2 at = frame.min;
    const ui::Rect caption = ui::Rect::from_min_size({at.x + 5.0f, at.y + 3.0f}, {95.0f, 20.0f});
    region.painter().rect_filled(caption, ui::CornerRadius{}, kWhite);
    (void)ui::paint_aligned_text(region.painter(), caption.center(), ui::kTextAlignCenter, "Game statistics",
                                 ui::FontId::proportional(11.0f), ui::Color32::kBlack);
    if (has(menu, kNavigation) && has(menu, kNavigationPressed)) {
        const ui::Rect rect = ui::Rect::from_min_size({at.x + frame.width() - 84.0f, at.y}, {80.0f, 20.0f});
        ui::Ui nav = ui::child_region(region, ui::Id::child_str(region.id(), "original-results-navigation"), rect);
        const ui::Rect button = ui::Rect::from_min_size(rect.min, {80.0f, 25.0f});
        return frontend::frontend_ui::image_button(nav, *menu, button, button,
                                                   {kNavigation, kNavigationPressed, kNavigation}, "Back to setup",
                                                   flags.back_enabled, flags.back_focus)
                   .clicked &&
               flags.back_enabled;
    }
    frontend::frontend_ui::CaptionButtonSpec spec;
    spec.font = frontend::frontend_ui::system_font().font;
    // Both variants end 4 points before the frame's right edge: this one starts 104 points from it
    // and is 100 wide, the picture button starts 84 from it and is 80 wide.
    spec.rect = ui::Rect::from_min_size({at.x + frame.width() - 104.0f, at.y}, {100.0f, 20.0f});
    spec.enabled = flags.back_enabled;
    spec.take_focus = flags.back_focus;
    spec.caption = "Back to setup";
    return frontend::frontend_ui::caption_button(region, ui::Id::from_text("results171-readable-back"), spec).clicked &&
           flags.back_enabled;
}

void fixed_status_lines(ui::Ui& region, ui::Rect band, const ResultsContext& context,
                        const ResultsControlRecord& record, const NextRoundDecision& decision) {
    // Takes the lowest 26 points of the band, or all of a band shorter than that. A band from y =
    // 100 to 300 gives 274 to 300, while one from 290 to 300 keeps its top at 290.
    const ui::Rect rect{{band.min.x, std::max(band.min.y, band.max.y - kFixedStatusBand)}, band.max};
    ui::Ui lines = ui::child_region(region, ui::Id::child_str(region.id(), "results171-fixed-status"), rect);
    // On the report's backdrop, in the report's black.
    frontend::frontend_ui::apply_classic_style(lines);
    using Status = ResultsControlRecord::Status;
    // A failed next round or rematch takes precedence, and the general status text is then not
    // shown.
    if (record.status == Status::NextRoundFailed || record.status == Status::RematchFailed) {
        results_status_line(lines, "Next round was not started", record.failure);
    } else if (!context.status_text.empty()) {
        const std::string_view shown = base::utf8_first_characters(context.status_text, kLineChars);
        // The comparison uses the shortened text. A status equal to the record's reference text is
        // left out.
        if (shown != record.reference_text) results_status_line(lines, "Results status", shown);
    }
    // Independent of the choice above, so a failure and the reason why no next round can start may
    // appear together.
    if (decision.message) results_status_line(lines, "Next round unavailable", *decision.message);
}

void outcome_summary(ui::Ui& region, ui::Rect frame, std::string_view summary) {
    // The left inset is a fifth of the frame's width, capped at 119 points. For a width of 600,
    // the inset is 119 and the band is 600 - 119 - 32 = 449 wide; for 400 they are 80 and 288. The
    // outer max keeps the width from going negative in a very narrow frame.
    const float inset = std::min(0.2f * frame.width(), 119.0f);
    const ui::Rect band = ui::Rect::from_min_size(
        {frame.min.x + inset, frame.min.y + frame.height() - 54.0f},
        {std::max(0.0f, std::min(frame.width() - inset - 32.0f, 487.0f)), 44.0f});
    const std::string_view shown = base::utf8_first_characters(summary, kLineChars);
    (void)ui::paint_aligned_text(region.painter(), band.center(), ui::kTextAlignCenter, shown,
                                 ui::FontId::proportional(14.0f), ui::Color32::kBlack);
    const ui::Id id = ui::Id::with(region.id(), std::string_view("actual-results-summary"));
    (void)region.interact(band, id, ui::Sense::hover());
    ui::WidgetInfo info = ui::WidgetInfo::labelled(ui::WidgetType::Label, true, "Results summary");
    // The painted text is not a label widget, so the same shortened text is handed to the widget
    // info and the accessible node here; otherwise only the picture of the words would exist.
    info.current_text = std::string(shown);
    region.ctx().register_widget(id, band, std::move(info));
    region.ctx().edit_accessible_node(id, [&](ui::AccessNode& n) {
        n.label = "Results summary";
        n.value = std::string(shown);
        n.description = "Outcome reported by the completed match.";
    });
}

}  // namespace

// Picks at most one message, in order of precedence, and enables the controls in a single branch:
// idle job, engine present, and a series that is neither decided nor full. Even there a finished
// record or a pending action keeps them disabled, without a message. Nothing is modified, so the
// result depends only on the arguments.
NextRoundDecision next_round_decision(const ResultsContext& context, const ResultsControlRecord& record,
                                      bool action_pending) {
    NextRoundDecision d;
    const bool pending = record.pending();
    if (context.fresh) d.close_details = true;
    // A pending record ends the decision here, so its message wins over a busy job, a missing
    // engine or the state of the series.
    if (pending) {
        d.close_details = true;
        d.message = kNextRoundPreparing;
        return d;
    }
    // On a frame that is not fresh, the details close only when focus is requested for the seed
    // field or the retry control. A fresh context has already set the flag above and must not lose
    // it here.
    if (!context.fresh)
        d.close_details = record.focus_request == focus::kSeedField || record.focus_request == focus::kRetry;
    if (context.job_busy) {
        d.message = kResourceOperationBusy;
    } else if (!context.engine_available) {
        d.message = kEngineUnavailable;
    } else if (context.series != nullptr) {
        // The winner is tested before the history limit, so a series that is both decided and full
        // reports that it is decided.
        if (decided_series_winner(context.series))
            d.message = kSeriesDecided;
        else if (context.series->rounds.size() >= app::kMaxRetainedRounds)
            d.message = kHistoryFull;
        else
            d.controls_enabled = !record.done() && !action_pending;
    } else {
        d.message = kHistoryUnavailable;
    }
    return d;
}

ui::Rect report_frame_rect(ui::Rect available) {
    // An unbounded region has no finite size to centre in, so the full frame size stands in for
    // that dimension.
    const float avail_w = std::isfinite(available.width()) ? available.width() : kFullReportFrame.x;
    const float avail_h = std::isfinite(available.height()) ? available.height() : kFullReportFrame.y;
    const ui::Vec2 size{std::clamp(avail_w, kSmallestReportFrame.x, kFullReportFrame.x),
                        std::clamp(avail_h, kSmallestReportFrame.y, kFullReportFrame.y)};
    // The space is never smaller than the frame, so the centring offset cannot be negative. A
    // region below the smallest size gets its frame at the region's own corner, and the frame
    // extends beyond the right or bottom edge. Flooring puts the corner on whole points: an offset
    // of 50.5 from x = 10 gives 60.
    const ui::Vec2 space{std::max(avail_w, size.x), std::max(avail_h, size.y)};
    const ui::Pos2 corner{std::floor(available.min.x + (space.x - size.x) / 2.0f),
                          std::floor(available.min.y + (space.y - size.y) / 2.0f)};
    return ui::Rect::from_min_size(corner, size);
}

bool original_results_report(ui::Ui& region, const frontend::MenuPanel* menu, ReportFrameFlags flags,
                             std::string_view outcome_summary_text, const ResultsContext& context,
                             ContinuationInputs& continuation) {
    // Measured from the cursor, so anything already laid out in the region stays above the report.
    // The reservation below covers the centring gap as well as the frame, and later content then
    // starts beneath it.
    const ui::Rect available{region.cursor(), region.max_rect().max};
    const ui::Rect frame = report_frame_rect(available);
    (void)region.reserve({std::max(frame.max.x, available.min.x) - available.min.x, frame.max.y - available.min.y});
    frame_and_pictures(region, menu, frame);

    // The award buttons sit at fixed dialog positions that suit only the full frame, so a frame
    // reduced in either dimension goes without them.
    const bool full = frame.width() == kFullReportFrame.x && frame.height() == kFullReportFrame.y;
    if (full && menu != nullptr && has(menu, kAwardRows[0].picture) && has(menu, kAwardRows[1].picture))
        award_buttons(region, *menu, frame, flags.awards_available, context.identity);
    const bool back = caption_and_back(region, menu, frame, flags);

    // A constant default record stands in when the caller supplies no control, so the code below
    // can read a record without null checks.
    static const ResultsControlRecord kNoRecord;
    const ResultsControlRecord& record = continuation.control != nullptr ? *continuation.control : kNoRecord;
    // A kind of -1 marks a request slot with nothing in it; a null request also counts as no
    // pending action.
    const bool action_pending = continuation.request != nullptr && continuation.request->kind != -1;
    const NextRoundDecision decision = next_round_decision(context, record, action_pending);
    // Must be stored before original_report_page is called, since continuation is passed to it.
    continuation.next_round_allowed = decision.controls_enabled;

    // Leaves 22 points at each side, 36 above and 74 below (110 - 36). The outcome summary starts
    // 54 points above the frame's bottom, so 20 points separate it from the page.
    const ui::Rect page_rect = ui::Rect::from_min_size(frame.min + ui::Vec2{22.0f, 36.0f},
                                                       {frame.width() - 44.0f, frame.height() - 110.0f});
    ui::Ui page =
        ui::child_region(region, ui::Id::child_str(region.id(), "original-results-report"), page_rect, {.clip = true});
    frontend::frontend_ui::apply_classic_style(page);
    const std::optional<ui::Rect> band =
        original_report_page(page, context, menu, decision.close_details, continuation);
    // The page returns a band only when it has room to offer for status lines; with none, they are
    // skipped while the summary is still drawn.
    if (band) fixed_status_lines(region, *band, context, record, decision);
    outcome_summary(region, frame, outcome_summary_text);
    return back;
}

void results_status_line(ui::Ui& region, std::string_view title, std::string_view text) {
    const std::string_view shown = base::utf8_first_characters(text, kLineChars);
    ui::UiOptions options;
    // The title is part of the id, so lines with different titles in one region keep separate
    // identities. Two lines with the same title in the same region would share one.
    options.id = ui::Id::with(ui::Id::with(region.id(), std::string_view("ordinary-round67-results-control-owner")),
                              title);
    options.max_rect = ui::Rect{region.cursor(), region.max_rect().max};
    // The line is laid out in a child that starts at the region's cursor, and its used size is
    // then reserved in the region. Without that reservation the next status line would start at
    // the same place.
    ui::Ui line = region.new_child(options);
    const ui::Response r = ui::Label(ui::WidgetText(std::string(shown))).ui(line);
    (void)region.reserve({line.min_rect().width(), line.min_rect().height()});
    line.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) {
        n.label = std::string(title);
        n.value = std::string(shown);
        // Polite announcement lets a screen reader finish what it is saying before it reads a
        // changed status.
        n.live = ui::Live::Polite;
    });
}

}  // namespace kx::client::results
