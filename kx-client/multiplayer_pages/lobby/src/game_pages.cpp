// The hub's game face, the Ready footer and the game password dialog.
#include "kx/client/multiplayer_pages/lobby/game_pages.hpp"

#include <memory>
#include <utility>

#include "kx/client/frontend_kit/attention_blink.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_region.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/multiplayer_pages/hub_view.hpp"
#include "kx/client/multiplayer_pages/hub_widgets.hpp"
#include "kx/client/multiplayer_pages/lobby/game_view.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"

#include "lobby_parts.hpp"

namespace kx::client::multiplayer_pages {

namespace game_pages_parts {

using game_lobby::SessionPhase;

// Picks the page that fits the game's phase, draws it, and puts the Ready footer and a status text
// under it. hub_game_pages gets an outcome from the Players and Teams page or from the
// between-rounds page, works out the status from it, then hands the same outcome to ready_footer.
// The footer draws its buttons first and acts on the clicks afterwards, so one pass shows one
// state. The password dialog is drawn by its own call and shows itself just while
// game_password_wanted holds. Texts returned by the game's actions end up in hub.status.
constexpr float kFooterTop = 340.0f;
constexpr float kFooterHeight = 20.0f;

// The Ready check box and the Setup buttons beside it.
void ready_footer(HubView& hub, GameView& game, ui::Ui& ui, ui::Pos2 o, const game_lobby::PlayersPageOutcome& page) {
    // Carries a changed Ready tick to the hub. It is handed over at the end of each pass, also
    // when nothing was ticked.
    game_lobby::LobbyRequest request;
    {
        ui::Ui box = frontend::classic_region(ui, "multiplayer-ready", at(o, 16, kFooterTop, 80, kFooterHeight));
        if (!ready_allowed(game, page)) box.set_enabled(false);
        // The check box toggles this local copy, since page is const. The request is filled just
        // when the copy ends up different from the page's value.
        bool ready = page.ready;
        const ui::Response r = ui::Checkbox(ready, ui::WidgetText("Ready")).ui(box);
        if (r.changed && ready != page.ready) request.ready = ready;
    }
    const bool host = page.is_host;
    const bool changes = host && game.has_unapplied_changes();
    // x of the next footer button, just right of the check box, which ends at 16 + 80 = 96.
    // Buttons stand 6 apart: with all three shown, Cancel starts at 100, Apply at 216 and Save at
    // 322. Without Cancel, Apply moves to 100 and Save to 206.
    float left = 100.0f;
    bool cancel = false, apply = false, save = false;
    if (host && changes) {
        // Unapplied changes alone make the button appear, but it can be pressed just when a
        // settings draft exists to be dropped and the match has not started.
        const ui::Response r = frontend::selectable_button_alt(
            ui, at(o, left, kFooterTop, 110, kFooterHeight), {"multiplayer-lobby-action", "Cancel changes"},
            "Cancel changes", game.settings_draft.has_value() && !page.started, false);
        show_hint_if_allowed(ui, r, "Forget the settings changed since the last Apply.");
        cancel = r.clicked && game.settings_draft && !page.started;
        left = 216.0f;
    }
    if (host && game.between_rounds) {
        // Between rounds the host sees Apply even with nothing to apply; it is then greyed out.
        const bool enabled = changes && !page.started;
        const ui::Response r =
            frontend::selectable_button_alt(ui, at(o, left, kFooterTop, 100, kFooterHeight),
                                            {"multiplayer-lobby-action", "Apply Setup"}, "Apply Setup", enabled, false);
        show_hint_if_allowed(ui, r, "Share the next landscape from your local Setup; every player confirms it.");
        apply = r.clicked && enabled;
        left += 106.0f;
    }
    if (game.shared_replay) {
        const ui::Response r = frontend::selectable_button_alt(ui, at(o, left, kFooterTop, 130, kFooterHeight),
                                                               {"multiplayer-lobby-action", "Save shared replay"},
                                                               "Save shared replay", true, false);
        show_hint_if_allowed(ui, r, "Save the last match so others can watch it with their own game data.");
        save = r.clicked;
    }
    // The clicks are carried out after the last button is drawn. Dropping the draft or applying
    // the setup earlier could change what the later buttons read in the same pass.
    if (cancel) game.settings_draft.reset();
    if (apply) {
        // A returned text replaces the hub's status; no text leaves the old status standing.
        if (auto text = game.apply_room_settings()) hub.status = std::move(*text);
    }
    if (save) game.save_shared_replay();
    hub.handle_lobby_request(request);
}

}  // namespace game_pages_parts

std::string frontend_text_or(const frontend::MenuPanel& panel, std::uint16_t id, std::string_view fallback) {
    // The fallback covers an id without a string. A string that exists but is empty is returned as
    // it is.
    return panel.frontend_string(id).value_or(std::string(fallback));
}

std::optional<std::string> game_page_status(GameView& game, const game_lobby::PlayersPageOutcome& outcome) {
    // The host gets the start blocker or nothing at all; the two checks below are for joiners. For
    // them a message about the host's setup goes before the spectator notice.
    if (outcome.is_host) return outcome.start_blocker;
    if (auto status = game.host_setup_status(outcome.setup.get())) return status;
    return game.spectator_notice();
}

bool ready_allowed(const GameView& game, const game_lobby::PlayersPageOutcome& outcome) {
    // A started match locks Ready for host and joiner alike. Before that the host may always tick
    // it, while a joiner also needs a usable setup.
    if (outcome.started) return false;
    return outcome.is_host || game.setup_usable;
}

std::optional<std::string> hub_game_pages(HubView& hub, GameView& game, ui::Ui& ui, ui::Pos2 o) {
    using game_pages_parts::SessionPhase;
    const bool lobby = game.phase == SessionPhase::Lobby || game.phase == SessionPhase::Starting;
    std::optional<game_lobby::PlayersPageOutcome> outcome;
    // The Players and Teams page belongs to the Lobby and Starting phases before the first round.
    // Between rounds the other page takes over, and it is also drawn during the Match phase,
    // provided that its function is set.
    if (lobby && !game.between_rounds) {
        outcome = players_teams_page(hub, game, ui, o);
    } else if (game.between_rounds && (lobby || game.phase == SessionPhase::Match) && game.between_round_page) {
        outcome = game.between_round_page(ui, {o.x, o.y + 26});
    }
    // Without an outcome there is neither a footer nor a status, for instance in a phase that has
    // no page here or when the lobby has no snapshot yet.
    if (!outcome) return std::nullopt;
    // Read before the footer runs, because its Cancel and Apply buttons can change the game. The
    // status therefore matches the page just drawn.
    std::optional<std::string> status = game_page_status(game, *outcome);
    game_pages_parts::ready_footer(hub, game, ui, o, *outcome);
    return status;
}

bool game_password_wanted(const GameView& game) {
    // The host is never asked, and a joiner just in the Lobby phase. A change of phase closes the
    // dialog even if password_requested is still set.
    return game.phase == game_lobby::SessionPhase::Lobby && !game.hosts && game.password_requested;
}

void game_password_dialog(HubView& hub, GameView& game, ui::Ui& page, ui::Pos2 o) {
    if (!game_password_wanted(game)) return;
    const std::string prompt = frontend_text_or(hub.panel, 121, "Please type the password...");
    const std::string title = frontend_text_or(hub.panel, 123, "Password required");
    const std::string ok = frontend_text_or(hub.panel, 743, "OK");
    const std::optional<frontend_menu::DialogTemplate> dialog = lobby_template(hub.panel, kPasswordTemplate);
    ui::Vec2 size{263, 67};
    // Dialog units become pixels at 6/4 across and 13/8 down, where the added 2 and 4 round to the
    // nearest pixel. A template of 175 by 41 units gives (1050 + 2) / 4 = 263 and (533 + 4) / 8 =
    // 67, the same as the size used without a template.
    if (dialog)
        size = {static_cast<float>((dialog->rect.width * 6 + 2) / 4),
                static_cast<float>((dialog->rect.height * 13 + 4) / 8)};
    const ui::Rect rect = at(o, 183, 198, size.x, size.y);
    // The region is 2 wider on the left, right and bottom than the dialog and 18 higher at the
    // top, which leaves room for the title strip. The bevel below uses the same rectangle, so
    // change both together.
    ui::Ui ui = frontend::classic_region(page, "multiplayer-password-dialog-box",
                                         ui::Rect{{rect.min.x - 2, rect.min.y - 18}, {rect.max.x + 2, rect.max.y + 2}});
    lobby_template_style(ui, dialog);

    frontend::paint_classic_bevel(ui.painter(),
                                  ui::Rect{{rect.min.x - 2, rect.min.y - 18}, {rect.max.x + 2, rect.max.y + 2}}, false,
                                  ui::Color32::from_rgb(192, 192, 192));
    // Without the picture the grey face painted by the bevel remains as the background.
    if (const auto it = hub.panel.menu_images.find(kPasswordImage); it != hub.panel.menu_images.end()) {
        const ui::ImageSize s = it->second.size();
        const float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
        // Cut at the dialog's size when larger, stretched when smaller.
        const float u = w > size.x ? size.x / w : 1.0f;
        // A picture 134 high on a dialog 67 high gives v = 0.5, so its top half is shown unscaled.
        // One 50 high gives v = 1 and is stretched to 67.
        const float v = h > size.y ? size.y / h : 1.0f;
        ui.painter().image(it->second.id(), rect, {{0, 0}, {u, v}}, ui::Color32::from_rgb(255, 255, 255));
    }
    const ui::FontId font = frontend::frontend_ui::frontend_font(ui);
    frontend::paint_text_no_wrap(ui.painter(), {rect.min.x + 4, rect.min.y - 14}, {}, title, font, ui::Color32::kBlack);

    const frontend::Layout layout(dialog, rect.min);
    // The number picks the control in the template; the braces hold its place in dialog units as a
    // fallback.
    const ui::Rect prompt_rect = frontend::dialog_control_rect(layout, 1212, {0, 3, 172, 18});
    frontend::paint_text_no_wrap(ui.painter(), prompt_rect.min, {}, prompt, font, ui::Color32::kBlack);

    const ui::Rect field_rect = frontend::dialog_control_rect(layout, 1109, {2, 23, 89, 14});
    ui::Response field;
    {
        // The blinking ink goes into a copy of the style, so whoever else shares the current style
        // object keeps its own colour.
        auto style = std::make_shared<ui::Style>(ui.style());
        style->text_colour_override =
            frontend::attention_blink(ui.ctx(), ui::Id::from_text("password-ink"), ui::Color32::kBlack, true);
        ui.set_style(std::move(style));
        field = labelled_text_field(ui, field_rect, "multiplayer-password-dialog", "Game password", game.password_input,
                                    true, kGamePasswordLimit, true);
        // The field is done, so the template's fonts and the classic style are applied again
        // before the OK button is drawn.
        lobby_template_style(ui, dialog);
    }
    layout.register_control(1109, field);

    frontend::frontend_ui::CaptionButtonSpec spec;
    spec.font = frontend::frontend_ui::frontend_font(ui);
    spec.rect = frontend::dialog_control_rect(layout, 1, {101, 23, 73, 14});
    spec.caption = ok;
    const ui::Response button =
        frontend::frontend_ui::caption_button(ui, ui::Id::from_text("multiplayer-password-ok"), spec);
    layout.register_control(1, button);
    layout.finish(ui);

    const std::optional<std::uint32_t> default_button = dialog ? dialog->default_button() : std::nullopt;
    // Enter counts just while the field has focus, and stands for OK when the template names
    // button 1 as its default or names none. With another default button, Enter does nothing here
    // and OK has to be clicked.
    const bool enter = field.has_focus() && lobby_enter_pressed(ui) && (!default_button || *default_button == 1);
    // Enter does not hold the button down, so its cue is requested here; the next line covers the
    // button held by the pointer.
    if (enter && hub.request_cue(kPasswordOkCue)) hub.mark_cue_press();
    lobby_press_cue(hub, ui, button, kPasswordOkCue);
    if (!enter && !button.clicked) return;
    // A copy, so the submitted text stays the same even if submitting clears or changes the input
    // field.
    const std::string typed = game.password_input;
    // Asked again right before sending, so that the password goes out just while the game still
    // wants one.
    if (!game_password_wanted(game)) return;
    if (auto error = game.submit_game_password(typed)) hub.status = std::move(*error);
}

}  // namespace kx::client::multiplayer_pages
