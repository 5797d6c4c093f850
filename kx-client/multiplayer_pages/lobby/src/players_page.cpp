// The Players and Teams page: the players with their teams, the chat, the
// host's join code and the watchers above the template's tabs.
#include <algorithm>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/multiplayer_pages/chat_transcript.hpp"
#include "kx/client/multiplayer_pages/hub_view.hpp"
#include "kx/client/multiplayer_pages/hub_widgets.hpp"
#include "kx/client/multiplayer_pages/lobby/game_pages.hpp"
#include "kx/client/multiplayer_pages/lobby/game_view.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"

#include "lobby_parts.hpp"
#include "players_page_parts.hpp"

namespace kx::client::multiplayer_pages {

namespace players_page_detail {

// Draws the Players and Teams page from a single snapshot of the lobby, taken at the start of
// players_teams_page. The players, chat and watchers groups and then the tabs all write their
// wishes into one request, which goes to the hub once after drawing, if anything was set. The
// players and watchers lists share one selected player kept in the game's choices, so choosing in
// one list moves the selection out of the other. The row and button helpers at the end also serve
// the tabs.
constexpr std::uint16_t kHostTemplate = 203;
constexpr std::uint16_t kJoinerTemplate = 205;
constexpr std::size_t kChatLimit = 200;
constexpr std::uint16_t kChatHelp = 248;
// The kinds of seat. teams_tab tests 0 and 2 as plain numbers, so these values must change
// together with it.
constexpr std::uint32_t kSeatOpen = 0;
constexpr std::uint32_t kSeatComputer = 1;
constexpr std::uint32_t kSeatPlayer = 2;

// Left, top, right, bottom from the page's corner.
ui::Rect ltrb(ui::Pos2 o, float l, float t, float r, float b) {
    return ui::Rect{{o.x + l, o.y + t}, {o.x + r, o.y + b}};
}

std::size_t seats_of(const game_lobby::LobbySnapshot& s, net::PeerId player) {
    // The count decides where somebody is listed: with no seat among the watchers, otherwise among
    // the players.
    return static_cast<std::size_t>(std::ranges::count_if(
        s.seats, [&](const game_lobby::LobbySeat& seat) { return seat.kind == kSeatPlayer && seat.owner == player; }));
}

bool listed(const game_lobby::LobbySnapshot& s, net::PeerId player) {
    // A remembered selection can outlive the player it names, so Dismiss asks this first.
    return std::ranges::any_of(s.players, [&](const game_lobby::LobbyPlayer& p) { return p.id == player; });
}

void players_group(PlayersFrame& f, ui::Ui& ui, ui::Pos2 o) {
    const game_lobby::LobbySnapshot& s = f.snapshot;
    // Kept in the game, not on the page, so the selection lasts between frames.
    std::optional<net::PeerId>& selected = f.game.choices.selected_player;
    frontend::paint_classic_group_box(ui, ltrb(o, 10, 32, 170, 184), "Players & Teams",
                                      frontend::frontend_ui::frontend_font(ui));
    // The three lists run in step, one entry per row. A row added without its icon and player
    // entry would shift the meaning of all the rows after it.
    std::vector<ListRow> rows;
    std::vector<std::optional<PlayerIcon>> icons;
    std::vector<std::optional<net::PeerId>> row_players;
    for (const game_lobby::LobbyPlayer& p : s.players) {
        const std::size_t teams = seats_of(s, p.id);
        if (teams == 0) continue;
        std::string text = p.name;
        if (p.id == net::kHostPeer) text += " (host)";
        // Just the lowest bit means ready: a value of 3 shows the mark, a value of 2 does not.
        if ((p.ready & 1) != 0) text += " \u2014 ready";
        rows.push_back({std::move(text), selected == p.id, true});
        icons.emplace_back(PlayerIcon{
            .kind = 1, .teams = static_cast<std::uint32_t>(teams), .ticked = std::nullopt, .nation = p.nation});
        row_players.emplace_back(p.id);
        // The player's teams follow right below the name, indented. Their empty player entry keeps
        // them from being selected as a player.
        for (std::size_t i = 0; i < s.seats.size(); ++i) {
            if (s.seats[i].kind != kSeatPlayer || s.seats[i].owner != p.id) continue;
            rows.push_back({"    " + seat_team_name(s, i), false, true});
            icons.emplace_back();
            row_players.emplace_back();
        }
    }
    // Computer teams belong to no player, so they come after all the players' blocks.
    for (std::size_t i = 0; i < s.seats.size(); ++i) {
        if (s.seats[i].kind != kSeatComputer) continue;
        rows.push_back({"Computer: " + seat_team_name(s, i), false, true});
        icons.emplace_back();
        row_players.emplace_back();
    }
    const ListOutcome out =
        multiplayer_list(ui, ltrb(o, 16, 46, 164, 180), "multiplayer-players", rows, ListIcons{f.hub.panel, icons}, 2);
    // Choosing a team or computer row leaves the earlier selection in place.
    if (out.chosen && row_players[*out.chosen]) selected = row_players[*out.chosen];
    if (out.pressed && f.hub.request_cue(static_cast<std::uint8_t>(out.cue))) f.hub.mark_cue_press();

    if (s.is_host) {
        // The order matters: selected is tested before it is read. The host cannot be dismissed,
        // and the seat count keeps this button for seated players, so a selected watcher enables
        // just the other Dismiss.
        const bool enabled =
            !s.started && selected && *selected != net::kHostPeer && listed(s, *selected) && seats_of(s, *selected) > 0;
        if (lobby_push_button(ui, ltrb(o, 16, 188, 164, 208), "multiplayer-dismiss-player", "Dismiss", enabled)
                .clicked &&
            enabled)
            f.request.dismiss = *selected;
    } else {
        // One click gives up one seat, the lowest first. A joiner who owns seats 1 and 3 loses 1
        // with the first click and 3 with the next.
        const std::optional<std::size_t> own = first_own_seat(s);
        const bool enabled = !s.started && own.has_value();
        if (lobby_push_button(ui, ltrb(o, 16, 188, 164, 208), "multiplayer-remove-team", "Remove My Team", enabled)
                .clicked &&
            enabled)
            f.request.give_up_slot = *own;
    }
}

void chat_group(PlayersFrame& f, ui::Ui& ui, ui::Pos2 o) {
    frontend::paint_classic_group_box(ui, ltrb(o, 178, 32, 458, 184), "Chat", frontend::frontend_ui::frontend_font(ui));
    chat_transcript(ui, ltrb(o, 184, 46, 452, 154), *f.snapshot.chat_lines);
    const ui::Response entry = labelled_text_field(ui, ltrb(o, 184, 158, 452, 178), "multiplayer-chat-entry", "Message",
                                                   f.game.chat_text, true, kChatLimit, false);
    lobby_control_help(f.hub, ui, entry, kChatHelp);
    // The focus test matters because lobby_enter_pressed reports Enter wherever it was typed, for
    // instance in another field.
    if (entry.has_focus() && lobby_enter_pressed(ui)) f.request.send_chat = true;
    // Blanks alone do not enable Send: two spaces keep it grey, " hi" enables it.
    const bool text = f.game.chat_text.find_first_not_of(" \t\r\n\v\f") != std::string::npos;
    if (lobby_push_button(ui, ltrb(o, 184, 188, 244, 208), "multiplayer-send", "Send", text).clicked && text)
        f.request.send_chat = true;
    // The rest of the row is for the host, and just once there is a join code to show.
    if (!f.snapshot.is_host || !f.game.join_code) return;
    (void)frontend::frontend_ui::default_font_label_owned(ui, ltrb(o, 252, 191, 388, 205),
                                                          fmt::format("Join code: {}", *f.game.join_code));
    const ui::Response copy = lobby_push_button(ui, ltrb(o, 392, 188, 452, 208), "multiplayer-copy-code", "Copy", true);
    show_hint_if_allowed(ui, copy, "Copy the join code to send to your friends.");
    if (copy.clicked) {
        ui.ctx().copy_text(*f.game.join_code);
        f.hub.status = "Join code copied. Send it to your friends.";
    }
}

void watchers_group(PlayersFrame& f, ui::Ui& ui, ui::Pos2 o) {
    const game_lobby::LobbySnapshot& s = f.snapshot;
    std::optional<net::PeerId>& selected = f.game.choices.selected_player;
    frontend::paint_classic_group_box(ui, ltrb(o, 466, 32, 626, 184), "Having a Look",
                                      frontend::frontend_ui::frontend_font(ui));
    std::vector<ListRow> rows;
    std::vector<std::optional<PlayerIcon>> icons;
    // Here every row is a player, so plain ids are enough and a chosen row indexes them directly.
    std::vector<net::PeerId> ids;
    for (const game_lobby::LobbyPlayer& p : s.players) {
        if (seats_of(s, p.id) != 0) continue;
        rows.push_back({p.name, selected == p.id, true});
        icons.emplace_back(PlayerIcon{.kind = 1, .teams = 0, .ticked = std::nullopt, .nation = p.nation});
        ids.push_back(p.id);
    }
    // A joiner has no Dismiss button at 188 to 208, so the list takes over that space.
    const float bottom = s.is_host ? 180.0f : 208.0f;
    const ListOutcome out = multiplayer_list(ui, ltrb(o, 472, 46, 620, bottom), "multiplayer-watchers", rows,
                                             ListIcons{f.hub.panel, icons}, 0);
    if (out.chosen) selected = ids[*out.chosen];
    if (!s.is_host) return;
    // The mirror image of the players' button: the selected player must have no seat. At most one
    // of the two Dismiss buttons is therefore enabled.
    const bool enabled =
        !s.started && selected && *selected != net::kHostPeer && listed(s, *selected) && seats_of(s, *selected) == 0;
    if (lobby_push_button(ui, ltrb(o, 472, 188, 620, 208), "multiplayer-dismiss-watcher", "Dismiss", enabled).clicked &&
        enabled)
        f.request.dismiss = *selected;
}

}  // namespace players_page_detail

std::string seat_team_name(const game_lobby::LobbySnapshot& s, std::size_t index) {
    // There may be fewer names than seats. Indices start at 0, so seat 2 without a name becomes
    // "Team 3".
    if (index < s.team_names.size()) return s.team_names[index];
    return fmt::format("Team {}", index + 1);
}

std::optional<std::size_t> first_own_seat(const game_lobby::LobbySnapshot& s) {
    // Returns the lowest seat that the local player holds, or nothing for somebody who just
    // watches.
    for (std::size_t i = 0; i < s.seats.size(); ++i)
        if (s.seats[i].kind == players_page_detail::kSeatPlayer && s.seats[i].owner == s.local_player) return i;
    return std::nullopt;
}

std::vector<ListRow> team_slot_rows(const game_lobby::LobbySnapshot& s) {
    using namespace players_page_detail;
    std::vector<ListRow> rows;
    // No seat is skipped, because teams_tab uses the row number as the seat number.
    for (std::size_t i = 0; i < s.seats.size(); ++i) {
        const game_lobby::LobbySeat& seat = s.seats[i];
        std::string owner;
        bool enabled = false;
        // A row is enabled just when choosing it can do something: an open seat can be taken and
        // an own seat given up, both before the start. Computer seats and other players' seats
        // stay disabled.
        if (seat.kind == kSeatOpen) {
            owner = "Open \u2014 select to play";
            enabled = !s.started;
        } else if (seat.kind == kSeatComputer) {
            owner = "Computer";
        } else {
            const auto it = std::ranges::find(s.players, seat.owner, &game_lobby::LobbyPlayer::id);
            // A seat can name an owner who is not among the players; the row then shows the
            // number, such as "Player 4".
            owner = it != s.players.end() ? it->name : fmt::format("Player {}", seat.owner);
            enabled = seat.owner == s.local_player && !s.started;
        }
        rows.push_back({fmt::format("{}: {}", seat_team_name(s, i), owner), false, enabled});
    }
    return rows;
}

ui::Response lobby_push_button(ui::Ui& ui, ui::Rect rect, std::string_view key, std::string_view caption,
                               bool enabled) {
    frontend::frontend_ui::CaptionButtonSpec spec;
    spec.font = frontend::frontend_ui::frontend_font(ui);
    spec.enabled = enabled;
    spec.rect = rect;
    spec.caption = std::string(caption);
    // The widget's id comes from the key, not the caption, so the door button remains the same
    // widget when its caption changes. Two buttons on a page need different keys.
    return frontend::frontend_ui::caption_button(ui, ui::Id::from_text(key), spec);
}

void lobby_control_help(const HubView& hub, const ui::Ui& ui, const ui::Response& response, std::uint16_t id) {
    const std::optional<std::string> help = hub.panel.frontend_string(id);
    // Without a string for this id no help is registered, and the control works as before.
    if (help) frontend::register_original_control(ui, response, *help);
}

std::optional<game_lobby::PlayersPageOutcome> players_teams_page(HubView& hub, GameView& game, ui::Ui& ui, ui::Pos2 o) {
    using namespace players_page_detail;
    // The snapshot is a function that may be unset, and it may also return nothing; in both cases
    // no page is drawn.
    if (!game.snapshot) return std::nullopt;
    // Taken once per pass, so the groups, the tabs and the outcome agree on seats and players.
    const std::optional<game_lobby::LobbySnapshot> snapshot = game.snapshot();
    if (!snapshot) return std::nullopt;
    // Host and joiner have different templates, and the control numbers used by the tabs differ
    // accordingly.
    const std::optional<frontend_menu::DialogTemplate> dialog =
        lobby_template(hub.panel, snapshot->is_host ? kHostTemplate : kJoinerTemplate);
    lobby_template_style(ui, dialog);
    const frontend::Layout layout(dialog, o);
    game_lobby::LobbyRequest request;
    // Gathers what the groups need. What they write to frame.request has to arrive in the local
    // request, which is checked after drawing.
    PlayersFrame frame{hub, game, *snapshot, request, layout};
    players_group(frame, ui, o);
    chat_group(frame, ui, o);
    watchers_group(frame, ui, o);
    lobby_tabs(frame, ui);
    // Comes after the last control has been registered by the tabs.
    layout.finish(ui);
    if (!request.empty()) hub.handle_lobby_request(request);
    // Built from the same snapshot, so it describes the lobby before the request just sent; its
    // effect shows when a later pass takes a new snapshot.
    return game_lobby::players_page_outcome(*snapshot);
}

}  // namespace kx::client::multiplayer_pages
