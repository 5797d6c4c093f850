// The hub's Local network tab: hosting on a chosen port, joining by an
// address, the games that answered the local-network search and the
// players nearby.
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_game_list.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/row_press_feedback.hpp"
#include "kx/client/multiplayer_pages/hub_panels.hpp"
#include "kx/client/multiplayer_pages/hub_view.hpp"
#include "kx/client/multiplayer_pages/hub_widgets.hpp"
#include "kx/client/multiplayer_pages/multiplayer_list.hpp"
#include "kx/client/multiplayer_pages/player_panel.hpp"
#include "kx/client/network_discovery/listing.hpp"
#include "kx/client/network_lan/lan.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::multiplayer_pages {

namespace local_network_parts {

// Draws the Local network tab: hosting, joining by address, the games found and the players
// nearby. Helpers turn the view's search results into rows, and the panel draws the controls and
// then carries out at most one action. Game rows keep the order and number of the found games, so
// a clicked row number is also the index of the game. The compatibility test is shared by the row
// text and the join button, so both agree on which games can be joined.
constexpr std::size_t kPortLimit = 5;
constexpr std::size_t kAddressLimit = 200;

// Answers for the whole frame and leaves the events in place; the panel combines it with the focus
// of the address field.
bool enter_key_now(const ui::Ui& ui) {
    bool pressed = false;
    ui.ctx().with_input([&](ui::InputState& in) {
        for (const ui::Event& e : in.events) {
            const auto* k = e.get_if<ui::Event::KeyEvent>();
            if (k && k->pressed && k->key == ui::Key::Enter) pressed = true;
        }
    });
    return pressed;
}

// The view returned points into the argument, so that string must stay unchanged while the result
// is in use.
std::string_view trim_spaces(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::vector<frontend::GameRow> lan_rows(const HubView& view) {
    std::vector<frontend::GameRow> rows;
    const std::vector<network_lan::LanListing>* games = view.lan.games;
    // No list yet and an empty list look the same to the player: one message row with the search
    // status, or the standard text if there is none.
    if (games == nullptr || games->empty()) {
        rows.push_back(frontend::GameRow::message(view.lan.status.value_or(kLookingOnNetwork)));
        return rows;
    }
    // No game may be skipped in this loop, because the panel uses the row number directly as an
    // index into the games.
    for (std::size_t i = 0; i < games->size(); ++i) {
        const network_lan::LanListing& g = (*games)[i];
        const bool compatible = lan_game_compatible(g);
        std::string_view suffix;
        // The reasons are ranked: closed wins over a different protocol, which wins over different
        // rules. A closed game with another protocol therefore reads, say, "Den (2/4) — closed".
        if (g.open && g.protocol == network_discovery::kListingProtocol) {
            suffix = !compatible ? " \u2014 other version" : g.password_needed ? " \u2014 XXX password" : "";
        } else {
            suffix = !g.open ? " \u2014 closed" : " \u2014 other version";
        }
        frontend::GameRow row;
        row.description = fmt::format("{} ({}/{}){}", g.name, g.players, g.capacity, suffix);
        row.name = g.name;
        row.standing = g.players;
        row.compatible = compatible;
        row.selected = view.lan.selection == i;
        // An incompatible game gets 0 whether or not it needs a password; among compatible ones 2
        // marks a password and 1 none.
        row.state = !compatible ? 0 : g.password_needed ? 2 : 1;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Builds the list in two parts, names or the error first and then the presence log, so an error
// replaces the names but not the log.
std::vector<ListRow> nearby_rows(const HubView& view) {
    std::vector<ListRow> rows;
    if (view.lan.nearby_error) {
        rows.push_back({*view.lan.nearby_error, false, false});
    } else {
        for (const std::string& name : view.lan.nearby) rows.push_back({name, false, true});
    }
    // Walked backwards, so the last entry of the log comes first.
    for (auto it = view.lan.presence_log.rbegin(); it != view.lan.presence_log.rend(); ++it)
        rows.push_back({*it, false, false});
    // The placeholder appears only if there is no error, no name and no log entry.
    if (rows.empty()) rows.push_back({kNoPlayersNearby, false, false});
    return rows;
}

}  // namespace local_network_parts

// Requires all three: a game that is open and has the right protocol is still refused if its rules
// differ.
bool lan_game_compatible(const network_lan::LanListing& game) {
    return game.open && game.protocol == network_discovery::kListingProtocol &&
           game.rules == network_discovery::kListingRules;
}

// Puts the scheme in front of the game's address, which gives the same form that the address field
// asks the player to type.
std::string lan_target_address(const network_lan::LanListing& game) {
    return fmt::format("enet://{}", game.address.to_string());
}

void local_network_panel(HubView& view, ui::Ui& ui, ui::Pos2 o) {
    using namespace local_network_parts;
    player_panel(view, ui, o);
    // Hosting and joining both need a player name; Refresh works without one.
    const bool named = !view.settings.name.empty();
    const ui::FontId font = frontend::frontend_ui::frontend_font(ui);

    frontend::paint_classic_group_box(ui, at(o, 10, 118, 240, 140), "Host a game", font);
    frontend::sized_label(ui, at(o, 22, 136, 36, 14), "Port");
    (void)labelled_text_field(ui, at(o, 60, 132, 70, 22), "multiplayer-port", "Port", view.port, true, kPortLimit,
                              false);
    const bool create = hub_action_button(ui, at(o, 22, 162, 216, 24), "Create a Game", named,
                                          "Host on this computer. Players on your network find it below.");
    create_password_field(view, ui, o, 192);

    frontend::paint_classic_group_box(ui, at(o, 10, 268, 240, 88), "Join by address", font);
    const ui::Response address = labelled_text_field(ui, at(o, 22, 288, 216, 22), "multiplayer-address",
                                                     "Host address (enet://IP:PORT or noray://SERVER/ID)", view.address,
                                                     true, kAddressLimit, false);
    // Enter bypasses the Join button, so the name is tested here as well.
    const bool submitted = address.has_focus() && enter_key_now(ui) && named;
    const bool join =
        hub_action_button(ui, at(o, 22, 320, 216, 24), "Join", named && !trim_spaces(view.address).empty(),
                          "Join enet://IP:PORT, or noray://SERVER/ID.");

    frontend::paint_classic_group_box(ui, at(o, 260, 36, 366, 200), "Games on your network", font);
    const std::vector<frontend::GameRow> rows = lan_rows(view);
    // A pointer to the view's own list, null while there is none; it is used only before the
    // search is dropped at the end.
    const std::vector<network_lan::LanListing>* games = view.lan.games;
    if (const std::optional<std::size_t> clicked = frontend::classic_game_list(
            ui, view.panel, at(o, 268, 50, 350, 150), "multiplayer-lan-games", rows, view.sort_column))
        view.lan.selection = *clicked;
    // Worked out anew each frame. With no games, a click on the message row selects index 0, but 0
    // is not below a size of 0, so no target results and Join A Game stays disabled.
    std::optional<std::string> target;
    if (games && view.lan.selection && *view.lan.selection < games->size() &&
        lan_game_compatible((*games)[*view.lan.selection]))
        target = lan_target_address((*games)[*view.lan.selection]);
    const bool join_game = hub_action_button(ui, at(o, 268, 206, 170, 24), "Join A Game", named && target,
                                             "Join the game selected above.");
    const bool refresh =
        hub_action_button(ui, at(o, 448, 206, 170, 24), "Refresh", true, "Ask the local network for games again.");

    frontend::paint_classic_group_box(ui, at(o, 260, 246, 366, 110), "Players nearby", font);
    (void)multiplayer_list(ui, at(o, 268, 260, 350, 88), "multiplayer-nearby", nearby_rows(view), std::nullopt,
                           frontend::kNoPressFeedback);

    // One action per frame, after all controls are drawn. The calls that host or connect may
    // return a message, which then replaces the status.
    if (create) {
        if (std::optional<std::string> message = view.host_game(false, std::nullopt)) view.status = std::move(*message);
    } else if (join_game && target) {
        if (std::optional<std::string> message = view.connect_to_game(*target)) view.status = std::move(*message);
    } else if (submitted || join) {
        // The address is trimmed for the call only; the field keeps the text as the player typed
        // it.
        if (std::optional<std::string> message = view.connect_to_game(trim_spaces(view.address)))
            view.status = std::move(*message);
    } else if (refresh && games) {
        view.drop_lan_search();
        view.lan.selection.reset();
    }
}

}  // namespace kx::client::multiplayer_pages
