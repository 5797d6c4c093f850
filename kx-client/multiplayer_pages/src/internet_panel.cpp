// The hub's Internet tab: Quick Join, creating a listed or private game,
// joining with a code and the games the lobby service lists.
#include <optional>
#include <vector>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_game_list.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/multiplayer_pages/hub_panels.hpp"
#include "kx/client/multiplayer_pages/hub_view.hpp"
#include "kx/client/multiplayer_pages/hub_widgets.hpp"
#include "kx/client/multiplayer_pages/player_panel.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::multiplayer_pages {

namespace internet_parts {

// Draws the Internet tab and turns its clicks into calls on the view. The panel draws all its
// controls first, collecting clicks in local flags, then starts at most one action at the end. The
// games list shows a filtered copy of the listings, so a second vector maps each row back to its
// listing. The create-password field is a separate function because the local network tab draws it
// too, and both tabs edit the same stored password.
constexpr std::size_t kJoinCodeLimit = 32;
constexpr std::size_t kCreatePasswordLimit = 64;

// Looks at the events without removing them, so it reports Enter whichever widget has the focus;
// the caller has to check the focus itself.
bool enter_pressed(const ui::Ui& ui) {
    bool pressed = false;
    ui.ctx().with_input([&](ui::InputState& in) {
        for (const ui::Event& e : in.events) {
            const auto* k = e.get_if<ui::Event::KeyEvent>();
            if (k && k->pressed && k->key == ui::Key::Enter) pressed = true;
        }
    });
    return pressed;
}

// Returns a view into the argument, which must outlive the result; a string of blanks gives an
// empty view.
std::string_view trim_blanks(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace internet_parts

// Keeps two strings: the trimmed password in the view and the text as typed in the typed values. A
// missing password and an empty one are the same here.
void create_password_field(HubView& view, ui::Ui& ui, ui::Pos2 o, float top) {
    frontend::sized_label(ui, at(o, 22, top, 216, 14), "Password (optional)");
    // The password is kept without outer blanks: a joiner's password is
    // trimmed before its proof, so outer blanks could never be matched. The
    // field keeps showing what was typed (a blank between two words must
    // survive the keystroke that types it) while that still trims to the
    // kept password.
    const ui::Id typed_key = ui::Id::from_pair("multiplayer-create-password", "typed");
    std::optional<std::string> typed;
    ui.ctx().with_typed_values([&](ui::TypedValues& v) { typed = v.get_value<std::string>(typed_key); });
    const std::string kept_now = view.create_password.value_or(std::string());
    // After typing "ab " the kept password is "ab", and the typed text still trims to it, so the
    // blank stays visible and "ab c" can follow. If the kept password was changed elsewhere, the
    // two no longer match and the field shows the kept one.
    std::string text = typed && internet_parts::trim_blanks(*typed) == kept_now ? *typed : kept_now;
    const ui::Response r = labelled_text_field(ui, at(o, 22, top + 16, 216, 22), "multiplayer-create-password",
                                               "Password for the game you create (optional)", text, true,
                                               internet_parts::kCreatePasswordLimit, true);
    // Stored on every frame, changed or not, so that the typed text also follows a fallback to the
    // kept password.
    ui.ctx().with_typed_values([&](ui::TypedValues& v) { v.insert_value<std::string>(typed_key, text); });
    if (!r.changed) return;
    const std::string_view kept = internet_parts::trim_blanks(text);
    // Blanks alone mean no password, so the option is cleared rather than set to an empty string.
    if (kept.empty()) {
        view.create_password.reset();
    } else {
        view.create_password = std::string(kept);
    }
}

void internet_panel(HubView& view, ui::Ui& ui, ui::Pos2 o) {
    player_panel(view, ui, o);
    const bool pending = view.operation_pending();
    // Going online needs a player name and no operation in progress; Refresh below needs only the
    // latter.
    const bool online = !pending && !view.settings.name.empty();
    const ui::FontId font = frontend::frontend_ui::frontend_font(ui);

    frontend::paint_classic_group_box(ui, at(o, 10, 118, 240, 160), "Play online", font);
    const bool quick = hub_action_button(ui, at(o, 22, 134, 216, 24), "Quick Join", online,
                                         "Join the fullest open game that has a free seat.");
    const bool create = hub_action_button(ui, at(o, 22, 162, 216, 24), "Create a Game", online,
                                          "Create a game that everyone sees under Games Available.");
    const bool host_private = hub_action_button(ui, at(o, 22, 190, 216, 24), "Host Private Game", online,
                                                "Create an unlisted game. Friends join it with its code.");
    create_password_field(view, ui, o, 220);

    frontend::paint_classic_group_box(ui, at(o, 10, 288, 240, 68), "Join with a code", font);
    const ui::Response code = labelled_text_field(ui, at(o, 22, 310, 130, 22), "multiplayer-join-code", "Join code",
                                                  view.join_code, true, internet_parts::kJoinCodeLimit, false);
    // Enter submits the code only while the code field has the focus, so Enter pressed in another
    // field does not join.
    const bool submitted = code.has_focus() && internet_parts::enter_pressed(ui);
    const bool join =
        hub_action_button(ui, at(o, 158, 309, 80, 24), "Join", online, "Join the game whose code a friend gave you.");

    frontend::paint_classic_group_box(ui, at(o, 260, 36, 366, 320), "Games Available", font);
    std::vector<frontend::GameRow> rows;
    // With listings room, A, B the rows are A, B and sources holds 1, 2, so a click on row 1
    // selects listing 2.
    std::vector<std::size_t> sources;
    for (std::size_t i = 0; i < view.listings.size(); ++i) {
        if (view.listings[i].room) continue;
        rows.push_back(frontend::GameRow::from_listing(view.listings[i], view.selected_listing == i));
        sources.push_back(i);
    }
    // The message row gets no entry in sources, so clicking it fails the bounds test below and
    // clears the selection.
    if (rows.empty()) rows.push_back(frontend::GameRow::message(view.searching() ? kLookingForGames : kNoGamesListed));
    if (const std::optional<std::size_t> clicked = frontend::classic_game_list(
            ui, view.panel, at(o, 268, 50, 350, 266), "multiplayer-games", rows, view.sort_column)) {
        if (*clicked < sources.size()) {
            view.selected_listing = sources[*clicked];
        } else {
            view.selected_listing.reset();
        }
    }

    // The selection is an index that may outlast a change of the listings, so range, room flag and
    // compatibility are checked again each frame. The id is copied, and the join no longer depends
    // on the list.
    std::optional<std::string> target;
    if (view.selected_listing && *view.selected_listing < view.listings.size()) {
        const network_discovery::LobbyListing& l = view.listings[*view.selected_listing];
        if (!l.room && frontend::listing_compatible(l)) target = l.id;
    }
    const bool join_game = hub_action_button(ui, at(o, 268, 324, 170, 24), "Join A Game", target && online,
                                             "Join the game selected in Games Available.");
    const bool refresh = hub_action_button(ui, at(o, 448, 324, 170, 24), "Refresh", !pending,
                                           "Ask the lobby service for its games again.");

    // Actions run after drawing, so the controls of a frame all see the same state. Only the first
    // match runs, in this order.
    if (quick) {
        view.quick_join();
    } else if (create || host_private) {
        // A returned message becomes the status line; without one the status stays as it was.
        if (std::optional<std::string> message = view.host_game(host_private, std::nullopt))
            view.status = std::move(*message);
    } else if ((submitted && online) || join) {
        view.join_with_code();
    } else if (join_game && target) {
        view.join_listing(*target, false);
    } else if (refresh) {
        view.find_games();
    }
}

}  // namespace kx::client::multiplayer_pages
