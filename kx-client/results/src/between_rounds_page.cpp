// The between-rounds page of dialog 295, one frame at a time: frame and
// template, background, caption, the statistics and back buttons, the
// landscape preview, the team list, the start button, the cue request and
// the status line. What lasts between frames lives in the results screen's
// view state and in UI memory.
#include "kx/client/results/between_rounds_page.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/comfort.hpp"
#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/hint_footer.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::frontend {

namespace {

using results::RoundOperation;

constexpr std::uint16_t kDialog = 295;
constexpr std::uint32_t kLandscapeControl = 1207;
constexpr std::uint32_t kRosterControl = 1250;
constexpr std::uint32_t kStartControl = 1066;
// These fallbacks are in the template's dialog units, not points, and go to dialog_control_rect
// together with the control's number, so they must stay in the same coordinate space as dialog 295
// itself.
constexpr DialogUnits kLandscapeFallback{59, 23, 285, 103};
constexpr DialogUnits kRosterFallback{26, 141, 287, 55};
constexpr DialogUnits kStartFallback{331, 141, 47, 55};

constexpr std::uint16_t kRosterCaptionString = 100;
constexpr std::uint16_t kTeamHeadString = 150;
constexpr std::uint16_t kStartHelpString = 267;
constexpr std::uint16_t kVictoriesHeadString = 296;

constexpr std::uint16_t kBackdropImage = 227;
constexpr std::uint16_t kHealthImage = 244;
constexpr std::uint16_t kBackgroundImage = 248;
constexpr ButtonPictures kBackPictures{451, 452, 451};
constexpr ButtonPictures kStartPictures{235, 237, 236};
constexpr std::uint8_t kStartCue = 28;

constexpr ui::Vec2 kFrameSize{636.0f, 431.0f};
// Both the dialog's picture and the origin of the template layout use this offset from the frame's
// corner. Changing it moves them together, which keeps the controls over the places painted for
// them.
constexpr ui::Vec2 kDialogOffset{3.0f, 25.0f};
constexpr float kHeadHeight = 18.0f;
constexpr float kRowHeight = 17.0f;

// Besides filling the roster, this white is the tint of the pictures drawn here, which leaves
// their own colours unchanged.
const ui::Color32 kRosterWhite = ui::Color32::from_rgb(255, 255, 255);
constexpr ui::Color32 kPlainFill{245, 245, 245, 255};
constexpr ui::Color32 kLandscapeFill{0, 160, 240, 255};

ui::Rect at(ui::Pos2 corner, ui::Vec2 offset, ui::Vec2 size) { return ui::Rect::from_min_size(corner + offset, size); }

std::string text_or(const MenuPanel& menu, std::uint16_t id, std::string_view fallback) {
    return menu.frontend_string(id).value_or(std::string(fallback));
}

// The pointer refers to the panel's own map entry and is not owned by the caller. Null means the
// picture is not installed, and callers then choose a plain look instead of failing.
const ui::TextureHandle* image(const MenuPanel& menu, std::uint16_t id) {
    const auto it = menu.menu_images.find(id);
    return it == menu.menu_images.end() ? nullptr : &it->second;
}

// Returns a copy, because draw moves the result into the layout while the bundle must keep its
// own. A missing bundle, a missing dialog table and a missing entry all give none, and the page
// then relies on the fallback rectangles.
std::optional<frontend_menu::DialogTemplate> dialog_295(const MenuPanel& menu) {
    if (!menu.bundle || !menu.bundle->dialogs) return std::nullopt;
    const auto it = menu.bundle->dialogs->find(kDialog);
    if (it == menu.bundle->dialogs->end()) return std::nullopt;
    return it->second;
}

// These focus requests are the ones that aim at the start button. start_button reads the request,
// and draw clears it afterwards, so both must use this same test.
bool asks_for_start_focus(std::uint8_t request) { return request == 0 || request == 2 || request == 5; }

// Step 1: the dialog frame centred in the reserved page area, on whole points.
ui::Pos2 frame_corner(ui::Ui& ui, ui::Vec2 page_size) {
    const auto [area, response] = ui.allocate_exact_size(page_size, ui::Sense::hover());
    (void)response;
    const ui::Pos2 centre = area.center();
    // Flooring keeps the corner on whole points when the centring gives a half. An 800 by 600 area
    // at the origin has its centre at (400, 300): 400 - 318 gives 82, and 300 - 215.5 gives 84.5,
    // floored to 84.
    return {std::floor(centre.x - kFrameSize.x / 2.0f), std::floor(centre.y - kFrameSize.y / 2.0f)};
}

// Step 3: black, the backdrop on whole pixels, then the dialog's picture
// without its top eighteenth (or a plain face without it).
void paint_background(const ui::Ui& ui, const MenuPanel& menu, ui::Rect frame) {
    const ui::Painter painter = ui.painter().with_clip_rect(frame.intersect(ui.clip_rect()));
    painter.rect_filled(frame, {}, ui::Color32::kBlack);
    if (const ui::TextureHandle* backdrop = image(menu, kBackdropImage)) {
        // Sizes are divided by the pixel density so that one picture pixel covers one screen
        // pixel, and the corner is rounded in pixels for the same reason. At a density of 1.5, x =
        // 83 becomes 124.5, rounds to 125 and is drawn at about 83.33 points, while a picture 300
        // pixels wide takes 200 points.
        const float ppp = ui.ctx().pixels_per_point();
        const ui::ImageSize size = backdrop->size();
        const ui::Pos2 snapped{std::round(frame.min.x * ppp) / ppp, std::round(frame.min.y * ppp) / ppp};
        painter.image(backdrop->id(),
                      ui::Rect::from_min_size(snapped, {static_cast<float>(size.width) / ppp,
                                                        static_cast<float>(size.height) / ppp}),
                      {{0.0f, 0.0f}, {1.0f, 1.0f}}, kRosterWhite);
    }
    // The plain face is opaque and fills the whole frame, so the backdrop painted above remains
    // visible only when the dialog's picture is installed.
    if (const ui::TextureHandle* background = image(menu, kBackgroundImage)) {
        painter.image(background->id(), at(frame.min, kDialogOffset, {630.0f, 340.0f}),
                      {{0.0f, 1.0f / 18.0f}, {1.0f, 1.0f}}, kRosterWhite);
    } else {
        painter.rect_filled(frame, {}, kPlainFill);
    }
}

// Lives for a single call. It holds references, so changes to the view state and the action reach
// the caller's input directly, and it fixes the frame number once so that every check within the
// call compares with the same value.
class Page {
public:
    Page(BetweenRoundPageInput& input, ui::Ui& ui) : in_(input), ui_(ui), frame_nr_(ui.ctx().cumulative_frame_nr()) {}

    void draw();

private:
    // Decides only how the two upper buttons look and respond. The stricter conditions, one
    // command a frame and no pending return to setup, are enforced in accept.
    bool commands_enabled() const {
        return !results::preparing_next_round(in_.view.operation);
    }
    bool accepted_this_frame() const { return in_.view.handled_frame == frame_nr_; }
    void accept(std::int32_t kind);
    void statistics_and_back(ui::Rect frame);
    void landscape(const Layout& layout);
    void team_list(const Layout& layout);
    ui::Response start_button(const Layout& layout);
    std::string default_status() const;

    BetweenRoundPageInput& in_;
    ui::Ui& ui_;
    std::uint64_t frame_nr_;
};

// Step 13: one command a frame, none while the next round is on its way or
// the return to setup is pending; a refusal says nothing.
void Page::accept(std::int32_t kind) {
    results::ResultsViewState& view = in_.view;
    // All refusals come before the first write, so a refused command leaves the message, the
    // operation and any action already set in this frame untouched.
    if (accepted_this_frame() || results::preparing_next_round(view.operation) ||
        view.operation == RoundOperation::BackToSetupRequested)
        return;
    // Marking the frame also disables the start button if it is drawn later in the same frame, as
    // happens after a click on the back button.
    view.handled_frame = frame_nr_;
    view.operation_message.clear();
    // Every kind other than the return to setup counts as a request for the next round, so a new
    // command kind would need its own case here.
    view.operation = kind == results::kBackToSetup ? RoundOperation::BackToSetupRequested
                                                   : RoundOperation::NextRoundRequested;
    // The action carries the identity of the round the view was showing, so its receiver can tell
    // which round the command was meant for.
    in_.action = {kind, view.round_identity};
}

// Steps 5 and 6.
void Page::statistics_and_back(ui::Rect frame) {
    const bool enabled = commands_enabled();
    const ui::Response statistics = original_push_button(ui_, at(frame.min, {226.0f, 2.0f}, {290.0f, 22.0f}),
                                                         "original295-statistics", "Statistics and rematch options",
                                                         enabled, false);
    // Switching to the statistics is a change of view, not a command: it bypasses accept, leaves
    // the frame's one command unused, and the rest of this page is still drawn in this frame.
    // Dropping the focus request keeps it from outliving the page it was made for.
    if (statistics.clicked && enabled) {
        in_.view.between_round_view = false;
        in_.view.focus_request = results::kNoFocusRequest;
    }
    const ui::Rect back_rect = at(frame.min, {552.0f, 0.0f}, {80.0f, 25.0f});
    const ui::Response back =
        image(in_.menu, kBackPictures.normal)
            ? frontend_ui::image_button(ui_, in_.menu, back_rect, back_rect, kBackPictures, "Back to setup", enabled,
                                        false)
            : original_push_button(ui_, back_rect, "original295-back", "Back to setup", enabled, false);
    if (back.clicked && enabled) accept(results::kBackToSetup);
}

// Step 7.
void Page::landscape(const Layout& layout) {
    const ui::Rect rect = dialog_control_rect(layout, kLandscapeControl, kLandscapeFallback);
    // Painted first so that the sunken face with its blue fill stands in for the landscape when
    // there is no preview.
    paint_classic_bevel(ui_.painter(), rect, true, kLandscapeFill);
    const auto& preview = in_.data.landscape_preview;
    // The picture is moved by three points but not made smaller, so the clip to the control's
    // rectangle cuts three points off its right and bottom edges.
    if (preview)
        ui_.painter().with_clip_rect(rect).image(preview->id(), rect.translate({3.0f, 3.0f}),
                                                 {{0.0f, 0.0f}, {1.0f, 1.0f}}, kRosterWhite);
    const ui::Id id = ui::Id::from_text("original295-landscape");
    (void)ui_.interact(rect, id, ui::Sense::hover());
    const std::string name = preview ? "Next round landscape" : "Next round landscape preview unavailable";
    ui_.ctx().register_widget(id, rect, ui::WidgetInfo::labelled(ui::WidgetType::Image, true, name));
    ui_.ctx().edit_accessible_node(id, [&](ui::AccessNode& node) { node.label = name; });
}

// A missing tally and a team absent from it both read "Unavailable", which keeps an unknown count
// distinct from a real zero.
std::string victories_text(const results::BetweenRoundData& data, std::uint64_t key) {
    if (!data.victories) return "Unavailable";
    for (const auto& [team, victories] : *data.victories)
        if (team == key) return std::to_string(victories);
    return "Unavailable";
}

// Chooses the frame of the health picture strip: 0 gives frame 0, 1 to 33 frame 1, 34 to 66 frame
// 2, and anything higher frame 3. A negative health or an unlisted team gives none, and the row is
// then drawn without an icon.
std::optional<std::uint32_t> health_frame(const results::BetweenRoundData& data, std::uint64_t key) {
    for (const auto& [team, health] : data.outcome_health) {
        if (team != key) continue;
        if (health < 0) return std::nullopt;
        if (health == 0) return 0;
        if (health <= 33) return 1;
        if (health <= 66) return 2;
        return 3;
    }
    return std::nullopt;
}

// Step 8.
void Page::team_list(const Layout& layout) {
    const ui::Rect rect = dialog_control_rect(layout, kRosterControl, kRosterFallback);
    paint_classic_bevel(ui_.painter(), rect, true, kRosterWhite);
    const ui::Rect area = rect.shrink(2.0f);
    // This snapshot has to be taken before any row exists. It is handed to register_declared after
    // the rows are built, which can then tell the list's focusable widgets from the earlier ones.
    const std::vector<ui::Id> before = ui_.ctx().declared_focus_ids();
    ui::UiOptions options;
    options.id = ui::Id::from_text("original295-roster");
    options.max_rect = area;
    ui::Ui list = ui_.new_child(options);
    list.set_clip_rect(area.intersect(ui_.clip_rect()));
    frontend_ui::apply_classic_style(list);

    const ui::FontId face = frontend_ui::system_font().font;
    // The victories column begins two thirds of the way across, floored to a whole point: a width
    // of 283 gives 188. The heading and the rows share this value, so they stay aligned.
    const float column = std::floor(2.0f * area.width() / 3.0f);
    const ui::Rect head = ui::Rect::from_min_size(area.min, {area.width(), kHeadHeight});
    // The heading is painted on the list itself, outside the scroll area, so it stays in place
    // while the rows move beneath it.
    list.painter().rect_filled(head, {}, kPlainFill);
    paint_text_no_wrap(list.painter().with_clip_rect(head), {head.min.x + 3.0f, head.center().y}, TextAnchor{0, true},
                       text_or(in_.menu, kTeamHeadString, "Team"), face, ui::Color32::kBlack);
    paint_text_no_wrap(list.painter().with_clip_rect(head), {head.min.x + column, head.center().y},
                       TextAnchor{0, true}, text_or(in_.menu, kVictoriesHeadString, "Victories"), face,
                       ui::Color32::kBlack);

    const bool contrast = normal_ui_comfort_choice(ui_.ctx()).value_or(ComfortChoice{}).high_contrast;
    const ui::Color32 highlight = contrast ? kContrastSelection : kClassicSelection;
    const ui::Color32 highlight_text = contrast ? kContrastSelectionText : kRosterWhite;
    const ui::TextureHandle* icons = image(in_.menu, kHealthImage);
    // The strip may be in either of the panel's two picture tables, with the menu images tried
    // first. If neither has it, names start at the row's left margin.
    if (icons == nullptr) {
        const auto it = in_.menu.icons.find(kHealthImage);
        if (it != in_.menu.icons.end()) icons = &it->second;
    }

    ui::UiOptions rows_options;
    rows_options.id = ui::Id::child_str(list.id(), "rows");
    rows_options.max_rect = ui::Rect{{area.min.x, head.max.y}, area.max};
    ui::Ui rows_region = list.new_child(rows_options);
    rows_region.set_clip_rect(rows_options.max_rect->intersect(list.clip_rect()));
    std::vector<ui::Response> rows;
    std::vector<std::uint64_t> keys;
    ui::ScrollAreaOptions scroll;
    scroll.max_height = rows_options.max_rect->height();
    ui::ScrollArea(scroll).show(rows_region, [&](ui::Ui& inner) {
        for (const results::BetweenRoundTeam& team : in_.data.teams) {
            const ui::Rect row = inner.reserve({inner.max_rect().width(), kRowHeight});
            // The id comes from the team's key rather than its row number, so focus follows the
            // team if the order changes. Two teams with the same key would share one widget.
            const ui::Id id = ui::Id::with(list.id(), team.key);
            const ui::Response r = inner.interact(row, id, ui::Sense::clickable());
            // Clicks are applied only after the loop, so the highlight here shows the selection as
            // it was when the rows began, and a newly clicked row lights up in the next frame.
            const bool selected = in_.view.selected_team == team.key;
            if (selected) inner.painter().rect_filled(row, {}, highlight);
            float name_x = row.min.x + 3.0f;
            if (const std::optional<std::uint32_t> frame = health_frame(in_.data, team.key); frame && icons) {
                // The strip is read as five equal frames, each a fifth of its width. Frame 2 takes
                // the part from 0.4 to 0.6; health_frame returns at most 3, so the last fifth is
                // not used here.
                const float u = static_cast<float>(*frame) / 5.0f;
                inner.painter().image(icons->id(), ui::Rect::from_min_size(row.min, {32.0f, 16.0f}),
                                      {{u, 0.0f}, {u + 0.2f, 1.0f}}, kRosterWhite);
                name_x = row.min.x + 35.0f;
            }
            const ui::Color32 colour = selected ? highlight_text : ui::Color32::kBlack;
            const std::string victories = victories_text(in_.data, team.key);
            const ui::Painter clipped = inner.painter().with_clip_rect(row.intersect(inner.clip_rect()));
            paint_text_no_wrap(clipped, {name_x, row.center().y}, TextAnchor{0, true}, team.name, face, colour);
            paint_text_no_wrap(clipped, {row.min.x + column, row.center().y}, TextAnchor{0, true}, victories, face,
                               colour);
            inner.ctx().register_widget(
                id, row, ui::WidgetInfo::selected_labelled(ui::WidgetType::Label, r.interactive, selected, team.name));
            inner.ctx().edit_accessible_node(id, [&](ui::AccessNode& node) {
                node.role = ui::Role::ListOption;
                node.label = team.name;
                node.value = "Round victories: " + victories;
                node.selected = selected;
            });
            paint_original_focus_frame(inner, r, ui::Color32::kBlack, true);
            // The two vectors grow together: the response at an index belongs to the key at the
            // same index, which the click loop below relies on.
            rows.push_back(r);
            keys.push_back(team.key);
        }
    });
    layout.register_declared(kRosterControl, before, ui_);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].clicked) in_.view.selected_team = keys[i];
    (void)original_list_navigation(ui_.ctx(), rows, false);
    original_list_rows(list, "Between-round teams", rows, false);
}

// Step 9.
ui::Response Page::start_button(const Layout& layout) {
    const ui::Rect rect = dialog_control_rect(layout, kStartControl, kStartFallback);
    // A command accepted earlier in this frame disables the button at once, before the caller has
    // had a chance to update the availability.
    const bool enabled = in_.next_round.available && !accepted_this_frame();
    const bool focus = asks_for_start_focus(in_.view.focus_request);
    const ui::Response r =
        image(in_.menu, kStartPictures.normal)
            ? frontend_ui::image_button(ui_, in_.menu, rect, ui::Rect::from_min_size(rect.min, {70.0f, 88.0f}),
                                        kStartPictures, "Start next round", enabled, focus)
            : original_push_button(ui_, rect, "original295-go", "Start next round", enabled, focus);
    // The layout has to receive the start button's response before draw calls finish on it.
    layout.register_control(kStartControl, r);
    return r;
}

// Step 14's default text: the operation's message, why the next round cannot
// start, the round's status, the start help, then the page's own line.
std::string Page::default_status() const {
    const results::ResultsViewState& view = in_.view;
    // A notice or failure with an empty text falls through to the next source, so the status line
    // does not go blank because of it.
    if ((view.operation == RoundOperation::Notice || view.operation == RoundOperation::Failure) &&
        !view.operation_message.empty())
        return view.operation_message;
    if (in_.next_round.reason) return *in_.next_round.reason;
    if (in_.data.status) return *in_.data.status;
    return text_or(in_.menu, kStartHelpString, "Continue the retained series with the original next-round seed policy.");
}

void Page::draw() {
    frontend_ui::apply_classic_style(ui_);
    const ui::Pos2 corner = frame_corner(ui_, in_.page_size);
    const ui::Rect frame = ui::Rect::from_min_size(corner, kFrameSize);
    const ui::Id frame_id = ui::Id::from_text("original295-page");
    (void)ui_.interact(frame, frame_id, ui::Sense::hover());
    ui_.ctx().register_widget(frame_id, frame, ui::WidgetInfo::labelled(ui::WidgetType::Label, true, "Between-round page"));
    ui_.ctx().edit_accessible_node(frame_id, [](ui::AccessNode& node) { node.label = "Between-round page"; });

    std::optional<frontend_menu::DialogTemplate> dialog = dialog_295(in_.menu);
    std::optional<frontend_menu::DialogFont> font;
    // The font is copied out first, because the template is moved into the layout just below and
    // must not be read afterwards.
    if (dialog) font = dialog->font;
    const Layout layout(std::move(dialog), corner + kDialogOffset);
    original_template_fonts(ui_, font);
    frontend_ui::apply_classic_style(ui_);

    paint_background(ui_, in_.menu, frame);
    (void)frontend_ui::default_font_label_owned(ui_, at(corner, {4.0f, 3.0f}, {220.0f, 20.0f}),
                                                text_or(in_.menu, kRosterCaptionString, "Between rounds"));
    statistics_and_back(frame);
    landscape(layout);
    team_list(layout);
    const ui::Response start = start_button(layout);
    layout.finish(ui_);
    // Cleared only after start_button has read it, and only once the next round is available.
    // Until then the request survives from frame to frame, so the button can still take the focus
    // when it becomes usable.
    if (asks_for_start_focus(in_.view.focus_request) && in_.next_round.available)
        in_.view.focus_request = results::kNoFocusRequest;

    // The request is written again in each frame in which the button is held, under one key, so a
    // later one replaces the earlier. The cue identity stored with it lets the reader tell which
    // page data it came from.
    if (response_is_held(ui_, start)) {
        const results::BetweenRoundCueRequest request{in_.data.cue_identity, kStartCue};
        ui_.ctx().with_typed_values([&](ui::TypedValues& v) { v.insert_value(between_round_cue_key(), request); });
    }
    const std::optional<std::string> help = in_.menu.frontend_string(kStartHelpString);
    register_original_control(ui_, start, help ? std::optional<std::string_view>(*help) : std::nullopt);
    // Runs after the back button's handling, so if both were clicked in one frame the return to
    // setup wins and accept refuses this one. It also precedes the status line, which therefore
    // already reflects the accepted command.
    if (start.clicked && in_.next_round.available) accept(results::kStartNextRound);

    (void)frontend_ui::hint_footer(ui_, at(corner, {119.0f, 376.0f}, {487.0f, 46.0f}), "original295-status",
                                   default_status(), ui::FontId::proportional(13.0f));
}

}  // namespace

// Public so that whoever plays the cue can look the request up under the very key the page stores
// it with.
ui::Id between_round_cue_key() { return ui::Id::from_text("original295-control-cue"); }

// The page object is discarded after drawing, so whatever must last has to be in the input's view
// state or in the UI's memory.
void original_between_rounds_page(BetweenRoundPageInput& input, ui::Ui& ui) { Page(input, ui).draw(); }

}  // namespace kx::client::frontend
