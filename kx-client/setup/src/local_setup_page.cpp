// The original-look local setup page: the scrolling frame, the backdrop,
// the editor tabs, "More setup options", Back, the setup dialog and the help
// line, drawn in that order.
#include "kx/client/setup/local_setup_page.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_region.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/hint_footer.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/frontend_kit/setup_list_layout.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/setup/setup_services.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::setup {

namespace {

namespace fe = frontend;

// These ids are looked up in the panel's `menu_images`; `paint_bitmap` draws nothing for an id the
// map lacks.
constexpr std::uint16_t kBackdropBitmap = 227;
constexpr std::uint16_t kFrameBitmap = 248;
// Added to the page origin. The backdrop therefore begins 23 units above the page, outside the
// clipped page region, which is why `draw_dialog` paints it into the surrounding content instead.
constexpr ui::Vec2 kBackdropOffset{0.0f, -23.0f};
constexpr ui::Vec2 kFrameOffset{3.0f, 5.0f};
constexpr std::uint16_t kControlsTabString = 161;
constexpr std::uint16_t kRosterHintString = 31;
constexpr std::uint8_t kClickCue = 24;
constexpr fe::ButtonPictures kBackPictures{451, 452, 451};

// One tab of the top row. `at` is relative to the page origin, and `control` is the id handed to
// `control_help`.
struct Tab {
    std::string_view caption;
    ui::Vec2 at;
    ui::Vec2 size;
    std::uint16_t control;
};
// The order carries meaning: index 0 opens the overlay on this page, while indices 1 to 3 open the
// editors in `kTabEditors`. A tab inserted or moved here needs the same change there.
constexpr std::array<Tab, 4> kTabs{{
    {"Game controls", {4, 3}, {93, 21}, 283},
    {"Option editor", {100, 3}, {85, 21}, 284},
    {"Weapon editor", {188, 3}, {95, 21}, 285},
    {"Terrain editor", {286, 3}, {88, 21}, 286},
}};
// Shifted by one against `kTabs`, since the first tab has no editor: tab 2, the weapon editor,
// takes entry 1.
constexpr std::array<shell::EditorKind, 3> kTabEditors{shell::EditorKind::Options, shell::EditorKind::Weapons,
                                                       shell::EditorKind::Terrain};

constexpr ui::Vec2 kMoreAt{379, 2};
constexpr ui::Vec2 kMoreSize{116, 22};
constexpr ui::Vec2 kBackAt{554, 0};
constexpr ui::Vec2 kBackSize{80, 25};
constexpr ui::Vec2 kHelpAt{119, 376};
constexpr ui::Vec2 kHelpSize{487, 46};
constexpr float kHintLineHeight = 16.0f;
// The roster hint's three rows start at 371, 387 and 403 and end at 419, covering nearly the same
// band as the help button, which runs from 376 to 422. Only one of the two is drawn in a frame.
constexpr float kHintTop = 371.0f;

constexpr std::string_view kBackHelp = "Return to the main menu. Your setup is retained.";
constexpr std::string_view kMoreHelp = "Seed, saved setup, speech banks, terrain preview and other match choices.";
constexpr std::string_view kClickHint = "Click a team to add it. ";

// Both conditions count: the source worker may be idle while a data job still runs. The tabs are
// enabled by this, and `help_text` uses it to decide whether `data_notice` is current.
bool data_operation_idle(const SetupPageView& shell) { return shell.source_worker.idle() && !shell.data_job_running; }
bool hovered_or_focused(const ui::Response& r) { return r.hovered || r.has_focus(); }

ui::Rect at(ui::Pos2 origin, ui::Vec2 offset, ui::Vec2 size) { return ui::Rect::from_min_size(origin + offset, size); }

void paint_bitmap(const SetupPageView& shell, const ui::Ui& ui, std::uint16_t id, ui::Pos2 where) {
    const auto it = shell.frontend.panel.menu_images.find(id);
    if (it != shell.frontend.panel.menu_images.end()) fe::paint_image_pixel_snapped(ui, it->second, where);
}

// The four editor tabs; a hovered or focused one names itself in the help line.
void editor_tabs(SetupPageView& shell, ui::Ui& ui, ui::Pos2 origin, std::optional<std::string>& help) {
    fe::SetupFlags& flags = shell.frontend.setup;
    // Read once before the loop, so the four tabs share one enabled state even if a click on one
    // of them starts work.
    const bool idle = data_operation_idle(shell);
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
        const Tab& tab = kTabs[i];
        std::string caption(tab.caption);
        // Only the first tab takes its caption from the panel's strings; the literal in `kTabs`
        // remains when that string is absent.
        if (i == 0)
            if (std::optional<std::string> text = shell.frontend.panel.frontend_string(kControlsTabString))
                caption = std::move(*text);
        bool focus = false;
        // A one-shot request left by `close_active_editor`. It is cleared as it is used, otherwise
        // the tab would grab the focus again on every frame.
        if (i == 0 && flags.refocus_controls_tab) {
            focus = true;
            flags.refocus_controls_tab = false;
        } else if (i > 0 && idle && flags.refocus_tab == i + 1) {
            // `refocus_tab` holds the tab index plus one, with 0 for no request. The request stays
            // pending until the data work is idle, because the button is disabled before that.
            focus = true;
            flags.refocus_tab = 0;
        }
        fe::frontend_ui::CaptionButtonSpec spec{fe::frontend_ui::frontend_font(ui),
                                                idle,
                                                at(origin, tab.at, tab.size),
                                                focus,
                                                fe::frontend_ui::kPushButton,
                                                caption,
                                                false};
        const ui::Response r = fe::frontend_ui::caption_button(ui, ui::Id::with_number("original-setup-tab", i), spec);
        fe::frontend_ui::control_help(shell.frontend.panel, ui, r, tab.control);
        // This runs on each frame in which the button counts as held, not once per click.
        if (fe::response_is_held(ui, r)) shell.services_frontend_cue(kClickCue);
        if (hovered_or_focused(r)) help = caption;
        // A click that arrives while data work runs is dropped, not queued.
        if (!r.clicked || !idle) continue;
        if (i == 0) {
            // The first tab opens the same overlay as "More setup options". `overlay_controls`
            // records which of the two opened it, so that closing can hand the focus back to the
            // right one.
            flags.more_options_open = true;
            flags.overlay_controls = true;
            continue;
        }
        if (auto opened = fe::open_setup_editor(shell, kTabEditors[i - 1]); !opened) {
            // On failure the page stays as it is: the reason goes to the setup notice and no focus
            // return is recorded.
            shell.setup_notice = std::move(opened.error());
        } else {
            // Remembers where the focus goes when this page is drawn again. The weapon editor has
            // index 2, so 3 is stored and matched against `i + 1`.
            flags.refocus_tab = static_cast<std::uint8_t>(i + 1);
        }
    }
}

// "More setup options": a combo-box face that opens the more-setup choices.
void more_setup_control(SetupPageView& shell, ui::Ui& ui, ui::Pos2 origin, std::optional<std::string>& help) {
    fe::SetupFlags& flags = shell.frontend.setup;
    const ui::Rect rect = at(origin, kMoreAt, kMoreSize);
    ui::Ui box = ui::child_region(ui, std::nullopt, rect, {.clip = true});
    const ui::Id id = ui::Id::from_text("more-setup");
    const ui::Response r = box.interact(rect, id, ui::Sense::clickable());
    // Set by `close_active_editor` when the overlay was opened from here; the exchange clears it
    // so the focus is requested once.
    if (std::exchange(flags.focus_opener, false)) r.request_focus();
    fe::paint_classic_bevel(box.painter(), rect, true, fe::kClassicFace);
    const ui::Rect arrow{{rect.max.x - 16.0f, rect.min.y + 2.0f}, {rect.max.x - 2.0f, rect.max.y - 2.0f}};
    fe::paint_classic_bevel(box.painter(), arrow, false, fe::kClassicFace);
    const ui::Pos2 c = arrow.center();
    for (int row = 0; row < 4; ++row) {  // the drop-down arrow, narrowing downwards
        const float y = std::floor(c.y) - 1.5f + static_cast<float>(row);
        // The half widths run 3.5, 2.5, 1.5 and 0.5, giving rows 7, 5, 3 and 1 units wide.
        const float half = 3.5f - static_cast<float>(row);
        box.painter().line_segment({c.x - half, y}, {c.x + half, y}, ui::Stroke{1.0f, ui::Color32::kBlack});
    }
    // The caption stands between the face's left edge and the arrow, its
    // font a point smaller at a time (not below 8) until it fits there.
    const ui::Rect caption{{rect.min.x + 4.0f, rect.min.y}, {arrow.min.x - 1.0f, rect.max.y}};
    // The room for the caption is 95 units: the face's 116 less 4 on the left, 16 for the arrow
    // and 1 between them. Text still too wide at the smallest size is cut by the clip rectangle
    // below.
    ui::FontId font = fe::frontend_ui::frontend_font(box);
    while (font.size > 8.0f &&
           box.ctx().fonts()->layout_no_wrap("More setup options", font, ui::Color32::kBlack)->rect.width() >
               caption.width())
        font.size -= 1.0f;
    fe::paint_text_no_wrap(box.painter().with_clip_rect(caption), {caption.min.x, rect.center().y},
                           fe::TextAnchor{0, true}, "More setup options", font, ui::Color32::kBlack);
    // The face is painted by hand, so the widget has to be announced to accessibility here; no
    // ready-made control does it.
    box.ctx().register_widget(
        id, rect, ui::WidgetInfo::labelled(ui::WidgetType::ChoiceDropdown, r.interactive, "More setup options"));
    fe::paint_original_focus_frame(box, r, ui::Color32::kBlack, true);
    if (hovered_or_focused(r)) help = std::string(kMoreHelp);
    if (r.clicked) {
        flags.more_options_open = true;
        flags.overlay_controls = false;
    }
}

void back_button(SetupPageView& shell, ui::Ui& ui, ui::Pos2 origin, std::optional<std::string>& help) {
    const ui::Rect rect = at(origin, kBackAt, kBackSize);
    const ui::Response r =
        fe::frontend_ui::image_button(ui, shell.frontend.panel, rect, rect, kBackPictures, "Back", true, false);
    if (hovered_or_focused(r)) help = std::string(kBackHelp);
    // The region holding this button is disabled while the overlay is open, so a click here
    // normally takes the path that leaves the page.
    if (r.clicked) close_active_editor(shell);
}

// What the help line shows, first that applies; none: the roster hint.
std::optional<std::string> help_text(const SetupPageView& shell, bool dialog_focused,
                                     const std::optional<std::string>& hovered,
                                     const std::optional<std::string>& context_help) {
    const std::string& status = shell.setup_notice;
    const std::string& last_action = shell.frontend.setup.start_notice;
    // The setup notice has two places in the order. With the focus inside the dialog it beats
    // hover help; otherwise it yields to hover help and to the start notice.
    if (dialog_focused && !status.empty()) return status;
    if (hovered && !hovered->empty()) return *hovered;
    if (!last_action.empty()) return last_action;
    if (!status.empty()) return status;
    // The data notice counts only while the work is running, so an old one does not linger
    // afterwards.
    if (!data_operation_idle(shell) && !shell.data_notice.empty()) return shell.data_notice;
    if (context_help && !context_help->empty()) return *context_help;
    // Otherwise the line on the setup's terrain, once one was adopted.
    if (!shell.terrain.setup_terrain_line.empty()) return shell.terrain.setup_terrain_line;
    // With no text, `draw_dialog` shows the roster hint.
    return std::nullopt;
}

// A push button used as a text panel: its response is discarded, so clicking it does nothing.
void help_button(ui::Ui& ui, ui::Pos2 origin, std::string_view text) {
    (void)fe::original_push_button(ui, at(origin, kHelpAt, kHelpSize), "original-setup-help", text, true, false);
}

void roster_hint(SetupPageView& shell, ui::Ui& ui, ui::Pos2 origin, bool enabled) {
    const std::optional<std::string> text = shell.frontend.panel.frontend_string(kRosterHintString);
    // With the overlay open or the string absent, the built-in one-button hint replaces the
    // separate rows.
    if (!enabled || !text) {
        help_button(ui, origin, std::string(kClickHint) + std::string(kRowEditHint));
        return;
    }
    const std::vector<std::string> lines = roster_hint_lines(*text);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += lines[i];
        // An empty line paints nothing but still uses up its row, so the lines after it keep their
        // height on the page.
        if (lines[i].empty()) continue;
        const ui::Rect row =
            at(origin, {kHelpAt.x, kHintTop + kHintLineHeight * static_cast<float>(i)}, {kHelpSize.x, kHintLineHeight});
        (void)fit_original_text(ui, row, lines[i], fe::frontend_ui::frontend_font(ui));
    }
    const ui::Id id = ui::Id::from_text("original-setup-roster-hint");
    const ui::Rect area = at(origin, {kHelpAt.x, kHintTop}, {kHelpSize.x, kHintLineHeight * 3.0f});
    // The rows are separate labels on screen; this adds one label over all three rows carrying the
    // joined text, with the row-edit hint as its description.
    ui.ctx().register_widget(id, area, ui::WidgetInfo::labelled(ui::WidgetType::Label, true, joined));
    ui.ctx().edit_accessible_node(id, [&](ui::AccessNode& node) { node.description = std::string(kRowEditHint); });
}

// Empty when the bundle, its dialogs or this dialog is absent; `setup_dialog` passes that on to
// the layout function as it is.
std::optional<frontend_menu::DialogTemplate> setup_template(const SetupPageView& shell) {
    const auto& bundle = shell.frontend.panel.bundle;
    if (!bundle || !bundle->dialogs) return std::nullopt;
    const auto it = bundle->dialogs->find(fe::kSetupDialog);
    if (it == bundle->dialogs->end()) return std::nullopt;
    return it->second;
}

// The dialog in its own region; true when one of its controls holds the focus.
bool setup_dialog(SetupPageView& shell, ui::Ui& area, ui::Pos2 origin, std::uint8_t ready, bool disabled,
                  std::optional<std::string>& help) {
    std::optional<frontend_menu::DialogTemplate> dialog = setup_template(shell);
    const fe::SetupLayout layout = fe::setup_dialog_layout(std::move(dialog), origin);
    ui::Ui page =
        ui::child_region(area, ui::Id::from_text("original-setup-page"),
                         ui::Rect::from_min_size(origin, kLocalSetupSize), {.clip = true, .disabled = disabled});
    // Focus ids are declared in drawing order, so those added after this count belong to the
    // dialog. With 5 before and 9 after, entries 5 to 8 are searched. The `min` below keeps the
    // start within the list should it have become shorter.
    const std::size_t before = page.ctx().declared_focus_ids().size();
    (void)shell.original_setup_page(layout, help, ready == 1, page);
    const std::vector<ui::Id> ids = page.ctx().declared_focus_ids();
    const std::optional<ui::Id> focused = page.ctx().focused();
    return focused && std::find(ids.begin() + static_cast<std::ptrdiff_t>(std::min(before, ids.size())), ids.end(),
                                *focused) != ids.end();
}

void draw_dialog(SetupPageView& shell, ui::Ui& content, ui::Pos2 origin, std::uint8_t ready) {
    // Sampled before the controls run: a click that opens the overlay disables the page from the
    // next frame, not halfway through this one.
    const bool overlay = shell.frontend.setup.more_options_open;
    paint_bitmap(shell, content, kBackdropBitmap, origin + kBackdropOffset);
    ui::Ui area =
        ui::child_region(content, ui::Id::from_text("original-local-setup"),
                         ui::Rect::from_min_size(origin, kLocalSetupSize), {.clip = true, .disabled = overlay});
    fe::frontend_ui::apply_classic_style(area);
    paint_bitmap(shell, area, kFrameBitmap, origin + kFrameOffset);

    // Shared by the controls below in drawing order. Each overwrites it when hovered or focused,
    // so a hovered Back button wins over a tab that merely has the focus.
    std::optional<std::string> hovered;
    editor_tabs(shell, area, origin, hovered);
    const bool dialog_focused = setup_dialog(shell, area, origin, ready, overlay, hovered);
    more_setup_control(shell, area, origin, hovered);
    back_button(shell, area, origin, hovered);

    // Taken after the controls have been drawn, and on every frame, even when a text of higher
    // rank is shown instead.
    const std::optional<std::string> context_help = fe::take_context_help(area.ctx());
    if (const std::optional<std::string> text = help_text(shell, dialog_focused, hovered, context_help)) {
        help_button(area, origin, *text);
    } else {
        roster_hint(shell, area, origin, !overlay);
    }
}

}  // namespace

ui::Vec2 local_setup_origin(ui::Vec2 available) {
    // Centres the page in the space available. Spare width of 101 gives 50, floored to a whole
    // unit; when the space is smaller than the page the offset is 0, so the page starts at the
    // corner and is reached by scrolling.
    return {std::floor(std::max(available.x - kLocalSetupSize.x, 0.0f) / 2.0f),
            std::floor(std::max(available.y - kLocalSetupSize.y, 0.0f) / 2.0f)};
}

// Splits the text into at most three lines and drops anything after the third. Empty text gives
// one empty line, and "a\n" gives "a" and an empty line.
std::vector<std::string> roster_hint_lines(std::string_view text) {
    std::vector<std::string> lines;
    while (lines.size() < 3) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Only a carriage return directly before a newline is removed; one at the very end of the
        // text stays.
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Centres the text by its measured width. In a row from 0 to 487, a text 200 wide starts at 143,
// floored from 143.5. A text wider than the row gets the row's whole width and is left to the
// label to fit.
ui::Response fit_original_text(ui::Ui& ui, ui::Rect rect, std::string_view text, const ui::FontId& font) {
    const float measured = ui.fonts().layout_no_wrap(std::string(text), font, ui::Color32::kBlack)->rect.width();
    const float w = std::min(measured, rect.width());
    const float left = std::floor((rect.min.x + rect.max.x - w) / 2.0f);
    return fe::frontend_ui::styled_label(ui, ui::Rect{{left, rect.min.y}, {left + w, rect.max.y}}, text, font);
}

// Closes one level at a time: an open overlay first, with the page staying, and only without one
// is the page itself left.
void close_active_editor(SetupPageView& shell) {
    fe::SetupFlags& flags = shell.frontend.setup;
    if (flags.more_options_open) {
        flags.more_options_open = false;
        // Must be read before it is reset below, as it decides whether the tab or the combo face
        // gets the focus back.
        if (flags.overlay_controls)
            flags.refocus_controls_tab = true;
        else
            flags.focus_opener = true;
        flags.overlay_controls = false;
        return;
    }
    // Leaving the page drops a selection still pending.
    shell.setup_selection_pending = false;
    shell.go_back();
    // The main menu lies past Play.
    if (shell.play_page()) shell.go_back();
}

bool original_local_setup_page(SetupPageView& shell, ui::Ui& root, std::uint8_t ready) {
    // Decided before anything is painted, so a false result leaves `root` untouched for the
    // caller.
    if (shell.frontend.panel.menu_images.empty()) return false;
    const ui::Rect whole = root.max_rect();
    root.painter().rect_filled(whole, ui::CornerRadius{}, ui::Color32::kBlack);
    ui::Ui panel = ui::child_region(root, ui::Id::from_text("original-local-setup-frame"), whole, {.clip = true});
    ui::ScrollAreaOptions scroll;
    scroll.scroll_x = true;
    scroll.scroll_y = true;
    ui::ScrollArea(scroll).show(panel, [&](ui::Ui& content) {
        const ui::Vec2 available{content.available_width(), content.available_height()};
        // Reserves at least the page's size, which gives the scroll area something to scroll in a
        // small window, and the full space in a large one so that the page can be centred.
        const ui::Rect area =
            content.reserve({std::max(available.x, kLocalSetupSize.x), std::max(available.y, kLocalSetupSize.y)});
        draw_dialog(shell, content, area.min + local_setup_origin(available), ready);
    });
    return true;
}

}  // namespace kx::client::setup
