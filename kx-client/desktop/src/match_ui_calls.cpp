// The match pages over the shell's fields and operations, the modern match
// menu's Options sections (the settings' rows the shell owns), and the
// pages' entry points over the whole shell.
#include "kx/client/desktop/match_ui_calls.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/settings_calls.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/client/match_ui/action_controls.hpp"
#include "kx/client/match_ui/game_control_settings_window.hpp"
#include "kx/client/match_ui/hotseat_world_screen.hpp"
#include "kx/client/match_ui/match_menu.hpp"
#include "kx/client/match_ui/mission_result_page.hpp"
#include "kx/client/menu/menu_sound.hpp"
#include "kx/client/menu_kit/menu_rows.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_value_rows.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/settings/game_controls_page.hpp"
#include "kx/client/settings/settings_pages.hpp"
#include "kx/client/settings/settings_screen.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::desktop {
namespace {

// Connects the match pages to the desktop shell. match_page_view gathers the shell's fields and
// operations into the view the pages work through, and the match_ui functions at the end build
// that view and call their namesakes with it. One of its callbacks, option_sections, draws the
// match menu's settings from top to bottom, with a shared column carrying the height from row to
// row. The comfort rows and the text size row work on one copy of the choices, which goes back to
// the shell after the last row.
constexpr ui::Color32 kOptionsCrimson{138, 13, 34, 255};
// The comfort switches the battle view offers, by their settings index:
// captions, follow, smooth, flashing.
constexpr std::array<std::uint8_t, 4> kBattleComfort{3, 5, 4, 2};

// Moves the column down 0.6 units, paints the caption, then moves it 1.3 units more. With u at 20
// and y at 100, the caption starts at 112, its registered box ends at 134 and the next row starts
// from 138. The widget id is made from the caption, so two headings need different captions to
// stay apart.
void section_heading(menu::MenuFrame& frame, menu::MenuColumn& column, std::string_view caption) {
    const float u = frame.u;
    column.y += 0.6f * u;
    menu::paint_menu_caps(frame.ui.painter(), caption, kOptionsCrimson, {column.left, column.y}, u);
    menu::register_menu_widget(frame.ui, ui::Id::from_pair("menu-match-options-heading", caption),
                               ui::Rect{{column.left, column.y}, {column.right, column.y + 1.1f * u}},
                               ui::WidgetType::Label, caption, true);
    column.y += 1.3f * u;
}

// The comfort text size row, in the steps the settings offer.
void menu_size_row(menu::MenuFrame& frame, menu::MenuColumn& column, desktop::ComfortChoices& choices) {
    const ui::Id id = ui::Id::from_text("menu-settings-menu-size");
    const ui::Rect rect = column.next_row(frame.u);
    // A size that is not in the list counts as index 0 for stepping, though the row still shows
    // its true percentage. One step up from such a size gives the second entry, and one step down
    // is refused.
    const auto* at = std::find(desktop::kTextSizes.begin(), desktop::kTextSizes.end(), choices.text);
    const auto index = static_cast<std::int32_t>(at == desktop::kTextSizes.end() ? 0 : at - desktop::kTextSizes.begin());
    const std::int32_t step =
        menu::menu_labelled_value_row(frame, id, rect, "Menu size", fmt::format("{}%", choices.text), true);
    if (step != 0) {
        // The sum is kept signed so that a step below the first entry gives -1 and fails the range
        // test. As an unsigned size it would wrap to a huge number.
        const std::int32_t next = index + step;
        // Stepping past either end plays the refusal cue and leaves the size alone; the list does
        // not wrap round.
        if (next < 0 || next >= static_cast<std::int32_t>(desktop::kTextSizes.size()))
            menu::queue_cue(frame.cues, menu::Cue::Refuse);
        else
            choices.text = desktop::kTextSizes[static_cast<std::size_t>(next)];
    }
    menu::menu_row_help(column, frame, id, rect, "The size of text in the menus and captions.");
}

// The one switch between the full-window match and the match page.
void full_window_row(DesktopShell& shell, menu::MenuFrame& frame, menu::MenuColumn& column) {
    // The checkbox works directly on the shell's immersive flag, so its return value is not needed
    // and there is nothing to apply afterwards.
    const ui::Id id = ui::Id::from_text("menu-match-full-window");
    const ui::Rect rect = column.next_row(frame.u);
    (void)menu::menu_checkbox_row(frame, id, rect, match_ui::kFullWindowEntry, shell.frontend.match.immersive, true);
    menu::menu_row_help(column, frame, id, rect,
                        "Off: the match page shows the turn actions and camera controls beside the world.");
}

// The modern match menu's Options: the three sections; the column's help
// names the focused row.
void option_sections(DesktopShell& shell, menu::MenuFrame& frame, menu::MenuColumn& column) {
    const float u = frame.u;
    section_heading(frame, column, "Sound");
    // The audio page uses a different column type, which calls its running height top. The height
    // is copied in here and back out below; without the copy back, the next heading would be drawn
    // over the audio rows.
    desktop::MenuColumn audio{column.left, column.right, column.y};
    desktop::audio_settings_page(shell, frame, audio, u);
    column.y = audio.top;

    section_heading(frame, column, "Battle view");
    desktop::battle_framing_row(shell, frame, column);
    desktop::ComfortChoices choices = shell.comfort;
    // The copied text size is replaced by the percentage for the scale now in use, so the size row
    // starts from what is on screen.
    choices.text = match_ui::options_text_percent(shell.text_scale);
    desktop::comfort_rows(frame, column, choices, kBattleComfort, kBattleComfort.size());
    full_window_row(shell, frame, column);

    section_heading(frame, column, "Screen and chat");
    desktop::fullscreen_row(shell, frame, column);
    desktop::censor_chat_row(shell, frame, column);
    menu_size_row(frame, column, choices);
    // This has to follow both comfort_rows and menu_size_row, since changes made to the copy after
    // this call would be lost.
    desktop::apply_comfort_choices(shell, choices);
}

}  // namespace

// The callbacks capture the shell by reference, so the view must not outlive it. Questions such as
// the current match or page are callbacks, which means they are answered when a page asks and not
// when the view is built.
match_ui::MatchPageView match_page_view(DesktopShell& s) {
    return match_ui::MatchPageView{
        .controls = s.controls,
        .match = [&s]() -> std::optional<match_ui::MatchSlot> {
            if (!s.active_match) return std::nullopt;
            // The slot carries a plain pointer to a runtime that active_match owns. Once that
            // match is ended or replaced the pointer is dead, so a page should ask for the slot
            // again and not store it.
            return match_ui::MatchSlot{s.active_match->runtime.get(), s.active_match->page, s.active_match->session};
        },
        .page = [&s] { return s.page(); },
        .controls_shell = [&s] { return s.controls_shell(); },
        .release_held_inputs = [&s] { s.release_held_inputs(); },
        .go_back = [&s] { s.go_back(); },
        .match_menu_open = [&s](const ui::Context& ctx) { return s.services->match_menu_open(s, ctx); },
        .match_menu_navigation = [&s](ui::Ui& ui) { s.frontend.pages->match_menu_page(s, ui); },
        .controls_panel = [&s](ui::Ui& ui) { controls_panel(s, ui); },
        .menu = s.menu,
        .match_menu = s.menu.match_menu,
        .menu_scale = s.menu.scale,
        .modern_menus = s.menu.modern_menus,
        .modern_hud_navigation = s.menu.modern_hud_navigation,
        .round_victories = [&s] { return s.services->round_victories(s); },
        .play_menu_cues =
            [&s] { menu::play_queued_menu_cues(s.menu_audio, s.menu.sound, s.audio_host, s.menu.cue_queue); },
        .full_window_match = s.frontend.match.immersive,
        .option_sections = [&s](menu::MenuFrame& frame,
                                menu::MenuColumn& column) { option_sections(s, frame, column); },
        .preview_playing = s.menu.preview_playing,
        .binding_capture_active = s.menu.binding_capture_active,
        .audio_settings_changed = s.menu.audio_settings_changed,
        .stop_track_preview = [&s] { stop_track_preview(s); },
        .apply_audio_settings = [&s] { s.apply_audio_settings(); },
    };
}

}  // namespace kx::client::desktop

namespace kx::client::match_ui {

// The inner call passes a view where this function takes a shell, so overload resolution picks the
// page's own function and this one does not call itself. The other wrappers below rely on the same
// difference.
void send_hud_action(desktop::DesktopShell& shell, const hotseat_match::runtime::HotseatAction& action, bool live) {
    auto view = desktop::match_page_view(shell);
    send_hud_action(view, action, live);
}

void draw_action_controls(desktop::DesktopShell& shell, ui::Ui& ui, const hotseat_match::runtime::MatchHud& hud,
                          bool live) {
    auto view = desktop::match_page_view(shell);
    draw_action_controls(view, ui, hud, live);
}

void hotseat_world_screen(bool halted, bool finished, desktop::DesktopShell& shell,
                          const hotseat_match::runtime::MatchHud& hud, ui::Ui& ui) {
    auto view = desktop::match_page_view(shell);
    hotseat_world_screen(halted, finished, view, hud, ui);
}

void hotseat_match_content(desktop::DesktopShell& shell, ui::Ui& area, bool finished) {
    auto view = desktop::match_page_view(shell);
    hotseat_match_content(view, area, finished);
}

void match_menu_page(desktop::DesktopShell& shell, ui::Ui& ui, std::span<const MenuTeamRow> rows, bool halted) {
    auto view = desktop::match_page_view(shell);
    match_menu_page(view, ui, rows, halted);
}

std::vector<MenuTeamRow> match_menu_rows(desktop::DesktopShell& shell) {
    const auto view = desktop::match_page_view(shell);
    return match_menu_rows(view);
}

void match_menu_options(desktop::DesktopShell& shell, menu::MenuFrame& frame, ModernMatchMenu& state, ui::Rect page) {
    auto view = desktop::match_page_view(shell);
    match_menu_options(view, frame, state, page);
}

void game_control_settings_window(desktop::DesktopShell& shell, ui::Ui& ui) {
    auto view = desktop::match_page_view(shell);
    game_control_settings_window(view, ui);
}

// No view is built here, because the dialog needs just the panel and the mission state. Its last
// argument is true while no mission update is pending and false while one is waiting.
void mission_result_page(desktop::DesktopShell& shell, const ui::Context& ctx) {
    mission_result_dialog(ctx, shell.frontend.panel, shell.mission_state.notice,
                          !shell.mission_state.pending_update.has_value());
}

}  // namespace kx::client::match_ui
