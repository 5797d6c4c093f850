// The frontend hub's screens. Each is thin: a heading, a few texts and
// buttons, and the cards or page operations that lead on. The page keeps no
// state of its own; what it changes lives in the shell.
#include "kx/client/frontend/hub_page.hpp"

#include <algorithm>
#include <string>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/frontend/home_host.hpp"
#include "kx/client/frontend/hub_cards.hpp"
#include "kx/client/settings/settings_pages.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::frontend {

namespace {

using desktop::DesktopPage;

// Draws the hub page that the shell's current route selects. original_hub_page dispatches on the
// route, and the chosen screen lays out its widgets in call order and acts on their clicks in the
// same pass. A click calls an operation on the shell, or writes a field of shell.frontend.hub or
// shell.shell.page. The hub state also carries one-shot focus flags, which the Play and Library
// screens consume when they draw the button concerned. Home has a form for missing game data and
// one with the cards, and both end in exit_and_help.
constexpr std::uint8_t kNoAlign = 0xFF;

void heading(ui::Ui& ui, std::string text) {
    ui::Label(ui::WidgetText(std::move(text)).with_size(22.0f)).ui(ui);
}

// Moves only y and scales with the style: with a vertical item spacing of 6, gap(ui, 4.0f) moves
// the cursor down by 24.
void gap(ui::Ui& ui, float spacings) {
    ui.set_cursor({ui.cursor().x, ui.cursor().y + spacings * ui.style().item_spacing.y});
}

ui::Response fixed_button(ui::Ui& ui, std::string text, ui::Vec2 size) {
    ui.set_next_size(size);
    ui::Button button{ui::WidgetText(std::move(text))};
    button.min_size = size;
    return std::move(button).ui(ui);
}

// Lays the text out without adding a widget and returns the galley's width, so home_cards can
// choose its layout before it draws a card.
float one_line_width(const ui::Ui& ui, std::string_view text, ui::TextStyle style) {
    return ui::WidgetText(std::string(text)).with_style(style).galley_for(ui, 0, 0.0f, style)->size().x;
}

// Two rows of two when two of the widest cards fit side by side, else one column.
void home_cards(desktop::DesktopShell& shell, ui::Ui& ui) {
    // The index is shared by the title, its description and the number passed to hub_card, so the
    // order must stay the same in all three. hub_card does not receive these strings: changing one
    // here alters the measured width alone.
    static constexpr std::string_view kTitles[] = {"Play", "Multiplayer", "Library", "Settings"};
    static constexpr std::string_view kDescriptions[] = {"Local hotseat and missions", "Host or join a game",
                                                          "Teams, schemes, terrain and sound banks",
                                                          "Game-data folder, display and accessibility"};
    const ui::Style& style = ui.style();
    float needed = 0.0f;
    for (std::size_t i = 0; i < 4; ++i) {
        needed = std::max(needed, one_line_width(ui, kTitles[i], ui::TextStyle::Kind::Heading) +
                                      2.0f * style.button_padding.x);
        needed = std::max(needed, one_line_width(ui, kDescriptions[i], ui::TextStyle::Kind::Body));
    }
    const float available = ui.available_width();
    // Two cards and the spacing between them must fit. With needed at 230 and a spacing of 8 the
    // limit is 468: a width of 460 gives one column, while exactly 468 still gives two, each 230
    // wide.
    if (2.0f * needed + style.item_spacing.x > available) {
        for (std::uint8_t i = 0; i < 4; ++i) hub_card(shell, ui, i, available);
        return;
    }
    const float half = (available - style.item_spacing.x) / 2.0f;
    for (std::uint8_t row = 0; row < 2; ++row) {
        // Both cells of a row start at the same top, and bottom collects the lower edge of the
        // taller one.
        const ui::Pos2 top = ui.cursor();
        float bottom = top.y;
        for (std::uint8_t column = 0; column < 2; ++column) {
            ui::UiOptions options;
            // The salts run from 100 to 103, so the four cells, all children of the same Ui, stay
            // distinct.
            options.id_salt = 100u + row * 2u + column;
            // The height is only a generous limit. What the card really used is read back from
            // cell.min_rect() below.
            options.max_rect =
                ui::Rect::from_min_size({top.x + column * (half + style.item_spacing.x), top.y}, {half, 100000.0f});
            ui::Ui cell = ui.new_child(options);
            hub_card(shell, cell, static_cast<std::uint8_t>(row * 2 + column), half);
            bottom = std::max(bottom, cell.min_rect().max.y);
        }
        // The cells were placed by explicit rects, so the row's space is claimed here in one
        // allocation from its top: the taller cell plus one item spacing. The second row takes its
        // own top from the cursor this leaves.
        ui.set_cursor({top.x, top.y});
        (void)ui.allocate_exact_size({available, bottom - top.y + style.item_spacing.y}, ui::Sense::hover());
    }
}

void exit_and_help(desktop::DesktopShell& shell, ui::Ui& ui, bool artwork_import) {
    const ui::Response exit = fixed_button(ui, "Exit", {100.0f, 36.0f});
    const ui::Rect clip = ui.clip_rect();
    // Scrolls when Exit has just gained the focus, and also in a later frame if it still holds the
    // focus but one of its corners lies outside the clip rect.
    if (exit.gained_focus || (exit.has_focus() && !(clip.contains(exit.rect.min) && clip.contains(exit.rect.max))))
        exit.scroll_to_me(kNoAlign);
    if (exit.clicked) {
        exit.request_focus();
        shell.open_exit_confirmation(ui.ctx());
    }
    if (artwork_import) desktop::original_artwork_import_page(shell, ui);
    if (ui::Button(ui::WidgetText("Help")).ui(ui).clicked) open_help_page(shell, ui.ctx());
}

void home_screen(desktop::DesktopShell& shell, ui::Ui& ui, bool no_game_data) {
    // The early return keeps the cards and the artwork import away until game data is there.
    if (no_game_data) {
        heading(ui, "Set up game data");
        ui::Label(ui::WidgetText("Tarvold plays using your original Davove 2 data. Locate the game's .exe file to begin."))
            .ui(ui);
        gap(ui, 4.0f);
        desktop::locate_game_button(shell, ui, 240.0f);
        desktop::data_operation_controls(shell, ui);
        if (shell.folder_picker_unavailable) desktop::data_folder_entry(shell, ui);
        gap(ui, 4.0f);
        exit_and_help(shell, ui, false);
        return;
    }
    heading(ui, "Home");
    ui::Label(ui::WidgetText("Play local games with human and computer teams using your original game data.")).ui(ui);
    gap(ui, 4.0f);
    home_cards(shell, ui);
    exit_and_help(shell, ui, true);
}

void play_screen(desktop::DesktopShell& shell, ui::Ui& ui) {
    HubState& hub = shell.frontend.hub;
    heading(ui, "Play");
    const ui::Response local = fixed_button(ui, "Local hotseat setup", {240.0f, 44.0f});
    // std::exchange reads and clears the flag in one step, so the focus is requested once and not
    // pulled back here in later frames.
    if (std::exchange(hub.local_setup_focus, false)) local.request_focus();
    if (local.gained_focus) local.scroll_to_me(kNoAlign);
    if (local.clicked) (void)shell.shell.hotseat();  // a refusal stays where it is
    ui::Label(ui::WidgetText("Choose human or computer teams, rules and terrain.")).ui(ui);
    if (ui::Button(ui::WidgetText("Quick 1 Player")).ui(ui).clicked) open_local_setup_panel(shell, 1);
    ui::Label(ui::WidgetText("Play against the computer. Edit its team to choose Easy, Good, Hard or a skill from 1 to 100."))
        .ui(ui);
    if (ui::Button(ui::WidgetText("Computer vs computer")).ui(ui).clicked) open_local_setup_panel(shell, 2);
    ui::Label(ui::WidgetText("Watch computer teams play automatically, or select any mix in Setup.")).ui(ui);
    ui.set_cursor({ui.cursor().x, ui.cursor().y + 16.0f});
    // This screen only raises the flag; it neither reads nor clears it.
    if (ui::Button(ui::WidgetText("Missions")).ui(ui).clicked) hub.mission_menu = true;
    ui::Label(ui::WidgetText("Play a mission using a saved human team and the mission's original rules.")).ui(ui);
}

void library_screen(desktop::DesktopShell& shell, ui::Ui& ui) {
    HubState& hub = shell.frontend.hub;
    heading(ui, "Library");
    ui::Label(ui::WidgetText("Teams, schemes, terrain and sound banks")).ui(ui);
    hub_workshop_cards(shell, ui);
    (void)ui.separator();
    const ui::Response viewer = ui::Button(ui::WidgetText("Resource viewer")).ui(ui);
    if (std::exchange(hub.resource_viewer_focus, false)) viewer.request_focus();
    // A library button may already have left Library this frame.
    if (viewer.clicked && shell.shell.page == shell::ShellPage::Resources) {
        shell.shell.page = shell::ShellPage::ResourceViewer;
        hub.page_notice.reset();
    }
}

}  // namespace

void original_hub_page(desktop::DesktopShell& shell, ui::Ui& ui, bool no_game_data) {
    // no_game_data changes Home alone. Match and Results share one hint, and a route not listed
    // here draws nothing.
    switch (shell.route().page) {
        case DesktopPage::Home: home_screen(shell, ui, no_game_data); break;
        case DesktopPage::Play: play_screen(shell, ui); break;
        case DesktopPage::Library: library_screen(shell, ui); break;
        case DesktopPage::Match:
        case DesktopPage::Results: ui::Label(ui::WidgetText("Return to setup to start a match.")).ui(ui); break;
        default: break;
    }
}

}  // namespace kx::client::frontend
