// The modern settings screen: the tab bar, the paper panel that scrolls the
// selected tab's rows with a scroll position per tab, the footer with the
// focused row's help or the latest status, the reset confirmation and the
// resets themselves, the button prompts, and the tidy-up when the tab
// changes or the screen is left.
#include <algorithm>
#include <array>
#include <string>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_dialog_widgets.hpp"
#include "kx/client/menu_kit/menu_scroll.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_value_rows.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/missions/mission_page.hpp"
#include "kx/client/missions/mission_state.hpp"
#include "kx/client/settings/settings_screen.hpp"
#include "kx/client/settings/user_files.hpp"
#include "kx/client/source/mission_progress.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/viewport_command.hpp"

namespace kx::client::desktop {
namespace {

using menu::MenuFrame;

// Bare names looked up in the user storage folder; one not found there is skipped. The count must
// match the list, since a spare slot would be an empty name and remove_user_files would then
// refuse the whole list. A name added here belongs in kEraseNames too, which repeats this list in
// full.
constexpr std::array<std::string_view, 9> kSettingsNames{
    "audio-settings.bin", "cd-order-v1.bin", "music-files-v1.txt",     "display-v1.conf",     "video-detail-v1.conf",
    "comfort-v1.conf",    "menu-v1.conf",    "gameplay-controls.conf", "preview-keys-v1.conf"};
// Removed in this order, and the first failure stops the run with the earlier names already gone.
// An entry may be a file or a folder, as remove_user_files looks at what it finds and empties a
// folder before removing it.
constexpr std::array<std::string_view, 24> kEraseNames{
    "audio-settings.bin",
    "cd-order-v1.bin",
    "music-files-v1.txt",
    "display-v1.conf",
    "video-detail-v1.conf",
    "comfort-v1.conf",
    "menu-v1.conf",
    "gameplay-controls.conf",
    "preview-keys-v1.conf",
    "missions-v1.kxprogress",
    "teams-v1.kxlib",
    "schemes-v1.kxschemes",
    "terrain-v1.kxterrain",
    "terrain-library-v1.kxterrains",
    "terrain-family-v1.kxfamily",
    "sound-banks-v1.kxlib",
    "bank-editor-wave-directory.txt",
    "play-setup-v1.conf",
    "setup-profile.kx",
    "multiplayer-v1.conf",
    "multiplayer-servers-v1.conf",
    "language.kxlang",
    "logic-seed-v1.bin",
    "replays",
};

struct ResetKind {
    std::string_view title;
    std::string_view text;
    std::string_view confirm;
};
// Indexed by pending_reset - 1, so the order must follow the SettingsReset values: a pending_reset
// of 2 shows "Reset all settings?" and is also cast to the kind that is carried out.
constexpr std::array<ResetKind, 3> kResetKinds{{
    {"Reset mission progress?",
     "Every mission win is forgotten, and each tier starts again from its first mission. This can't be undone.",
     "Reset progress"},
    {"Reset all settings?",
     "Audio, music, display, controls, accessibility and menu choices return to their defaults. Your teams, schemes, "
     "terrain and mission progress are kept. Tarvold closes; start it again to finish.",
     "Reset settings"},
    {"Erase all saved data?",
     "Settings, mission progress and your saved teams, schemes, terrain, sound banks and battle setups are erased. "
     "Only your game-data folder choice is kept. This can't be undone. Tarvold closes; start it again to finish.",
     "Erase everything"},
}};

// While this holds, the tab can't change and Cancel is the one prompt offered, unless a reset card
// is pending.
bool key_capture_selected(const SettingsScreenView& view) {
    return view.controls.binding.active() || view.controls.shortcut.active();
}

// Called on a tab change and on leaving with Back. The preview, capture and audio steps each have
// their own flag, so a tab where none of them was touched costs nothing.
void tidy_up(const SettingsScreenView& view) {
    if (view.menu.preview_playing) stop_track_preview(view.rows);
    view.menu.preview_hold = false;
    if (view.menu.binding_capture_active) {
        view.controls.end_captures();
        view.menu.binding_capture_active = false;
    }
    if (view.menu.audio_settings_changed) {
        view.menu.audio_settings_changed = false;
        view.apply_audio_settings();
    }
}

// The stored record is replaced first and the progress in memory only after the save succeeds, so
// any refusal or failure leaves the running game with the progress it had.
std::expected<void, std::string> reset_progress(const SettingsScreenView& view) {
    if (view.mission_request != MissionRequest::Idle || view.mission_state.pending_update)
        return std::unexpected(std::string("Finish the current mission and its save first."));
    // Only the success of the lookup matters here; the path is not used. It gives the user a
    // message about the folder before the store is opened.
    if (auto dir = view.user_storage_dir("The user settings folder is unavailable; progress was not reset."); !dir)
        return std::unexpected(dir.error());
    auto store = view.open_mission_store(source::kProgressFileName, source::kProgressRecordBytes);
    if (!store) return std::unexpected(store.error());
    const source::MissionProgress fresh;
    const auto bytes = fresh.encode();
    if (auto saved = (*store)->save(bytes); !saved) return std::unexpected(saved.error());
    view.mission_state.progress = fresh;
    view.missions.loaded = true;
    view.missions.pending_choice.reset();
    view.settings.screen.status = "Mission progress reset. Each tier starts again from its first mission.";
    return {};
}

// Shared by the settings reset and the full erase, which differ only in the list of names. The
// program closes only after a complete removal; on an error it stays open and the caller shows the
// reason.
std::expected<void, std::string> reset_files(const SettingsScreenView& view, const ui::Context& ctx, bool erase) {
    auto dir = view.user_storage_dir("The user settings folder is unavailable; nothing was reset.");
    if (!dir) return std::unexpected(dir.error());
    const std::vector<std::filesystem::path> roots = view.original_data_roots();
    // The data roots let remove_user_files refuse a storage folder that fails its game-data check
    // before anything is removed. The returned count is ignored, because files that were never
    // written are no failure.
    auto removed = remove_user_files(*dir, erase ? erase_reset_names() : settings_reset_names(), roots);
    if (!removed) return std::unexpected(removed.error());
    view.release_user_storage();
    view.settings.screen.status = "Reset. Tarvold is closing; start it again to finish.";
    ctx.send_viewport_cmd({ui::ViewportCommand::Close{}});
    return {};
}

// ---- the screen's steps ----

void tab_bar_step(const SettingsScreenView& view, MenuFrame& frame, ui::Rect rect) {
    SettingsScreenState& screen = view.settings.screen;
    // The bar works on a copy, so a switch refused below leaves screen.tab as it was. The clamp
    // keeps a tab number past the last label in range.
    std::size_t selected = std::min<std::size_t>(screen.tab, kSettingsTabLabels.size() - 1);
    const std::size_t before = selected;
    if (!menu::menu_tab_bar(frame, ui::Id::from_text("menu-settings-tabs"), kSettingsTabLabels, selected,
                            rect.center().x, rect.min.y) ||
        selected == before)
        return;
    // While a binding waits for its input the bar springs back.
    if (key_capture_selected(view)) return;
    screen.tab = static_cast<std::uint8_t>(selected);
    // The footer prefers a status to a row's help, so an old one would hide the help on the new
    // tab.
    screen.status.clear();
    // Both the remembered and the current focus belong to rows of the tab being left. They are
    // dropped, and focus_first asks the new page to focus its first row.
    frame.focus.clear_remembered();
    if (frame.focus.navigation != nullptr) frame.focus.navigation->focus.reset();
    screen.focus_first = true;
    tidy_up(view);
}

// The panel is the whole sheet of paper; the viewport is the part of it where rows scroll, with
// the footer strip left free beneath.
struct PanelLayout {
    ui::Rect panel;
    ui::Rect viewport;
};

// The panel fits its content until the space runs out. With u = 10, a rect from 0,0 to 600,500 and
// content 200 high, the top is 46, the width 460 and the height 200 + 26 + 26 = 252; the viewport
// runs from 59 to 259, exactly the content. Content 1000 high is capped at 454, leaving a viewport
// of 402 to scroll in. The height is never under 10u, even if the rect is shorter.
PanelLayout panel_layout(ui::Rect rect, float u, float content_height) {
    const float top = rect.min.y + 4.6f * u;
    const float width = std::min(rect.width(), 46.0f * u);
    const float height = std::min(std::max(rect.max.y - top, 10.0f * u),
                                  std::max(10.0f * u, content_height + 2.0f * 1.3f * u + 2.6f * u));
    const float left = rect.center().x - width / 2.0f;
    const ui::Rect panel{{left, top}, {left + width, top + height}};
    const ui::Rect viewport{
        {panel.min.x + 1.4f * u, panel.min.y + 1.3f * u},
        {panel.max.x - 1.4f * u, std::max(panel.min.y + 1.3f * u, panel.max.y - 1.3f * u - 2.6f * u)}};
    return {panel, viewport};
}

// The focused row fully in view with 0.4u to spare, once the focus moved.
void focus_into_view(SettingsScreenState& screen, const MenuFrame& frame, const menu::MenuColumn& column,
                     ui::Rect viewport, float content_height) {
    menu::MenuScroll& scroll = screen.scrolls[screen.tab];
    const std::optional<ui::Id> focus = frame.focus.current;
    // Acting only on a change lets the user scroll the focused row out of view without being
    // pulled back each frame. The new focus is recorded even when no row has set its help.
    const bool moved = focus != screen.last_focus;
    screen.last_focus = focus;
    if (!moved || !column.help_set) return;
    const float u = frame.u;
    const ui::Rect row = column.help_rect;
    const float offset = scroll.offset;
    if (row.min.y < viewport.min.y) {
        // Row positions are on screen, with the scroll already taken off, so the offset is added
        // back. With u = 10, a viewport top of 59, an offset of 100 and a row top of 39, the
        // result is 76: the row moves down 24 to 63, which is 4 inside the edge.
        scroll.offset = std::max(0.0f, row.min.y - viewport.min.y + offset - 0.4f * u);
    } else if (row.max.y > viewport.max.y) {
        // The same sum for the lower edge, capped so that the panel doesn't scroll past the end of
        // its content. The rows are already drawn by now, so the new offset shows from the next
        // frame.
        const float wanted = row.max.y - viewport.max.y + offset + 0.4f * u;
        scroll.offset = std::min(wanted, std::max(0.0f, content_height - viewport.height()));
    }
}

void footer(MenuFrame& frame, const SettingsScreenState& screen, const menu::MenuColumn& column, ui::Rect viewport) {
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    const float y = viewport.max.y + 0.25f * u;
    painter.line_segment({viewport.min.x, y}, {viewport.max.x, y}, ui::Stroke{1.0f, ui::Color32{183, 141, 72, 153}});
    // A status, such as the outcome of a reset, wins over the focused row's help. With neither,
    // only the dividing line is drawn.
    const std::string_view text = !screen.status.empty()           ? std::string_view(screen.status)
                                  : column.help_set && column.help ? std::string_view(*column.help)
                                                                   : std::string_view();
    if (text.empty()) return;
    const float height = menu::paint_menu_paragraph(painter, text, menu::kLabelBrown, viewport.min.x, y + 0.3f * u,
                                                     viewport.width(), 0.8f * u);
    // The screen reader reads the footer too: a refusal said only in
    // pixels is not said at all.
    menu::register_menu_widget(frame.ui, ui::Id::from_text("menu-settings-footer"),
                               ui::Rect{{viewport.min.x, y + 0.3f * u}, {viewport.max.x, y + 0.3f * u + height}},
                               ui::WidgetType::Label, text, true);
}

// Called each frame while a reset is pending, until the card reports a decision. A number outside
// the table is dropped without showing a card.
void reset_confirmation(const SettingsScreenView& view, MenuFrame& frame) {
    SettingsScreenState& screen = view.settings.screen;
    if (screen.pending_reset == 0 || screen.pending_reset > kResetKinds.size()) {
        screen.pending_reset = 0;
        return;
    }
    const auto kind = static_cast<SettingsReset>(screen.pending_reset);
    const ResetKind& k = kResetKinds[screen.pending_reset - 1];
    // The order carries meaning: index 1 keeps the data, and any other decision below goes ahead
    // with the reset.
    const std::array<menu::ModalButton, 2> buttons{{{std::string(k.confirm), 5}, {"Keep it", 2}}};
    const menu::ModalDecision decision =
        menu::menu_modal_card(frame, ui::Id::from_text("menu-settings-reset-confirm"), k.title, k.text, buttons, 1);
    if (!decision.decided) return;
    // Cleared before the reset runs, so a refused reset closes the card and leaves a notice
    // instead of asking again.
    screen.pending_reset = 0;
    if (decision.index == 1) {
        menu::queue_cue(frame.cues, menu::Cue::Back);
        return;
    }
    if (auto done = carry_out_settings_reset(view, frame.ui.ctx(), kind); !done) {
        menu::queue_cue(frame.cues, menu::Cue::Refuse);
        menu::show_menu_notice(frame, "Not reset", done.error());
    } else {
        menu::queue_cue(frame.cues, menu::Cue::Press);
    }
}

// The cases are ordered by what takes the input first: the card, then a waiting capture, then the
// tab. Tab 3 alone offers Rebind and Clear.
std::vector<menu::Prompt> settings_prompts(const SettingsScreenView& view) {
    const auto p = [](std::uint8_t kind, std::string_view label) { return menu::Prompt{kind, std::string(label)}; };
    if (view.settings.screen.pending_reset != 0) return {p(0, "Select"), p(1, "Keep it")};
    if (key_capture_selected(view)) return {p(1, "Cancel")};
    if (view.settings.screen.tab == 3) return {p(5, "Switch tab"), p(0, "Rebind"), p(2, "Clear"), p(1, "Back")};
    return {p(5, "Switch tab"), p(0, "Change"), p(1, "Back")};
}

}  // namespace

std::span<const std::string_view> settings_reset_names() { return kSettingsNames; }
std::span<const std::string_view> erase_reset_names() { return kEraseNames; }

// Both checks come before any kind is looked at, so no reset starts during a match or a data job.
// None does nothing and counts as success.
std::expected<void, std::string> carry_out_settings_reset(const SettingsScreenView& view, const ui::Context& ctx,
                                                          SettingsReset kind) {
    if (view.match_running())
        return std::unexpected(std::string("Leave the current match before resetting game data."));
    if (view.data_job_running)
        return std::unexpected(std::string("Wait for the current load or save to finish, then try again."));
    switch (kind) {
        case SettingsReset::Progress: return reset_progress(view);
        case SettingsReset::Settings: return reset_files(view, ctx, false);
        case SettingsReset::Erase: return reset_files(view, ctx, true);
        case SettingsReset::None: break;
    }
    return {};
}

void settings_tabs_page(const SettingsScreenView& view, MenuFrame& frame, ui::Rect rect) {
    SettingsScreenState& screen = view.settings.screen;
    const float u = frame.u;
    const std::uint64_t now = frame.ui.ctx().cumulative_frame_nr();
    // A gap in the frame numbers means the screen was not drawn in the last frame and has just
    // been opened again. After frame 41, frame 42 carries on, while frame 50 focuses the first row
    // anew.
    if (!screen.last_frame || *screen.last_frame + 1 != now) screen.focus_first = true;
    screen.last_frame = now;
    if (screen.tab >= kSettingsTabLabels.size()) screen.tab = static_cast<std::uint8_t>(kSettingsTabLabels.size() - 1);
    // A reset asked for in this frame shows its card from the next one, so
    // the input that asked does not also answer it.
    const bool reset_pending = screen.pending_reset != 0;

    // Under the reset card the panel is blocked, and the screen reader hears
    // it so.
    menu::PageUnderModal under_card(frame);
    // Must run before the scroll state is picked, so that a switch uses the new tab's own scroll
    // position and rows in this same frame.
    tab_bar_step(view, frame, rect);

    menu::MenuScroll& scroll = screen.scrolls[screen.tab];
    // The rows are not laid out yet, so the panel is sized from the content height kept in the
    // tab's scroll state.
    const PanelLayout layout = panel_layout(rect, u, scroll.content_height);
    menu::paint_menu_paper_panel(frame.ui.painter(), layout.panel, 0, u, view.menu.comfort_contrast);
    const ui::Rect viewport = layout.viewport;
    const float offset = menu::menu_scroll_offset(scroll, frame, viewport);

    const ui::Rect clip_before = frame.ui.clip_rect();
    const ui::Rect shown{{viewport.min.x - 0.9f * u, viewport.min.y - 0.12f * u},
                         {viewport.max.x + 0.9f * u, viewport.max.y + 0.12f * u}};
    // Slightly larger than the viewport, so drawing may reach a little past a row's edges, but
    // never beyond the clip that was already in force.
    frame.ui.set_clip_rect(clip_before.intersect(shown));
    // The screen reader is told what the panel shows of each row: one
    // scrolled under the footer is not read as lying over it.
    const std::vector<ui::ScrollAncestor> ancestors_before = frame.ui.scroll_ancestors();
    std::vector<ui::ScrollAncestor> ancestors = ancestors_before;
    ancestors.push_back(ui::ScrollAncestor{shown, ui::Id::from_text("menu-settings-panel"),
                                           viewport.min - ui::Vec2{0.0f, offset}, false, false});
    frame.ui.set_scroll_ancestors(std::move(ancestors));
    menu::MenuColumn column;
    column.left = viewport.min.x;
    column.right = viewport.max.x;
    column.y = viewport.min.y - offset;
    column.register_first = true;
    column.focus_first = screen.focus_first;
    const float start = column.y;
    menu_settings_page(screen.tab, view, frame, column);
    // The flag is handed back by the column: if the page leaves it set, the request for first
    // focus stands for the next frame.
    screen.focus_first = column.focus_first;
    // Restored before the footer, which lies below the rows' clip and would otherwise be cut off.
    frame.ui.set_clip_rect(clip_before);
    frame.ui.set_scroll_ancestors(ancestors_before);
    // The start already includes the scroll offset, so it cancels out and the height is the same
    // at any scroll position.
    const float content_height = column.y - start;

    focus_into_view(screen, frame, column, viewport, content_height);
    menu::menu_scroll_bar(scroll, frame.ui.painter(), viewport, u, content_height);
    footer(frame, screen, column, viewport);

    // Read before the reset card is drawn. A Back pressed while a modal was already open doesn't
    // leave the screen, so the tidy-up is skipped.
    const bool modal_before = frame.modal_open;
    // The block on the page ends here, ahead of the card, which has to take input itself.
    under_card.end();
    if (reset_pending) reset_confirmation(view, frame);
    frame.prompts = settings_prompts(view);
    if (frame.focus.back && !modal_before) tidy_up(view);
}

}  // namespace kx::client::desktop
