// The hub's Rooms tab: outside a room, creating one and the rooms the lobby
// service lists; inside one, its members and chat, the password prompt and
// the games listed in the room.
#include <algorithm>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_game_list.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/row_press_feedback.hpp"
#include "kx/client/multiplayer_pages/chat_transcript.hpp"
#include "kx/client/multiplayer_pages/hover_hint.hpp"
#include "kx/client/multiplayer_pages/hub_panels.hpp"
#include "kx/client/multiplayer_pages/hub_view.hpp"
#include "kx/client/multiplayer_pages/hub_widgets.hpp"
#include "kx/client/multiplayer_pages/multiplayer_list.hpp"
#include "kx/client/multiplayer_pages/player_panel.hpp"
#include "kx/client/network_transport/join_address.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::multiplayer_pages {

namespace rooms_parts {

// Draws the Rooms tab in one of two layouts, chosen by whether view.room is set. Outside a room it
// offers creating one and entering a listed one; inside, room_chat_and_members draws the chat and
// member list and returns a sound cue, and inside_room adds the password prompt, the games and the
// buttons. Button actions run after the drawing, because they can change the state being drawn.
// view.selected_listing serves both layouts: it indexes view.listings outside a room and
// room.games inside.
constexpr std::size_t kRoomNameLimit = 48;
constexpr std::size_t kRoomChatLimit = 200;
constexpr std::size_t kRoomPasswordLimit = 64;
// Compared with a chat line's kind after a cast to a number; lines of any other kind count as
// public.
constexpr std::uint8_t kPrivateChatKind = 3;

// Looks through this frame's events without consuming them. It knows nothing of focus, so the
// caller has to check that its own field has it.
bool enter_pressed_now(const ui::Ui& ui) {
    bool pressed = false;
    ui.ctx().with_input([&](ui::InputState& in) {
        for (const ui::Event& e : in.events) {
            const auto* k = e.get_if<ui::Event::KeyEvent>();
            if (k && k->pressed && k->key == ui::Key::Enter) pressed = true;
        }
    });
    return pressed;
}

// A cue set in this frame, the stronger one kept.
void raise_cue(std::uint8_t& cue, std::uint8_t wanted) {
    // A changed recipient outranks a view switch, which outranks any other cue; 0 means none. On
    // equal rank the cue already set stays, so a line cue gives way to a view switch in the same
    // frame.
    const auto rank = [](std::uint8_t c) { return c == kRecipientCue ? 3 : c == kViewSwitchCue ? 2 : c == 0 ? 0 : 1; };
    if (rank(wanted) > rank(cue)) cue = wanted;
}

// Lists only the listings that are rooms and carries out at most one button action per frame.
void outside_room(HubView& view, ui::Ui& ui, ui::Pos2 o) {
    const bool pending = view.operation_pending();
    // Means that no operation is running and the player has a name. Refresh needs only the first
    // of these.
    const bool online = !pending && !view.settings.name.empty();
    const ui::FontId font = frontend::frontend_ui::frontend_font(ui);

    frontend::paint_classic_group_box(ui, at(o, 10, 118, 240, 238), "Create a room", font);
    frontend::sized_label(ui, at(o, 22, 134, 216, 14), "Room name");
    (void)labelled_text_field(ui, at(o, 22, 150, 216, 22), "multiplayer-room-name", "Room name", view.room_name, true,
                              kRoomNameLimit, false);
    create_password_field(view, ui, o, 178);
    const bool create = hub_action_button(ui, at(o, 22, 236, 216, 24), "Create Room", online,
                                          "Open a room that others can enter to chat and find games.");
    frontend::sized_label(ui, at(o, 22, 270, 216, 14), "A room keeps a chat and the games");
    frontend::sized_label(ui, at(o, 22, 286, 216, 14), "of its members together. Games");
    frontend::sized_label(ui, at(o, 22, 302, 216, 14), "created inside a room are listed there.");

    frontend::paint_classic_group_box(ui, at(o, 260, 36, 366, 320), "Rooms available", font);
    std::vector<frontend::GameRow> rows;
    // Maps a shown row back to its listing. With a game followed by two rooms, sources is {1, 2},
    // and a click on row 1 selects listing 2.
    std::vector<std::size_t> sources;
    for (std::size_t i = 0; i < view.listings.size(); ++i) {
        if (!view.listings[i].room) continue;
        rows.push_back(frontend::GameRow::from_listing(view.listings[i], view.selected_listing == i));
        sources.push_back(i);
    }
    // The message row has no entry in sources, so a click on it fails the bounds check below and
    // clears the selection.
    if (rows.empty()) rows.push_back(frontend::GameRow::message(view.searching() ? kLookingForGames : kNoRoomsOpen));
    if (const std::optional<std::size_t> clicked = frontend::classic_game_list(
            ui, view.panel, at(o, 268, 50, 350, 266), "multiplayer-rooms", rows, view.sort_column)) {
        if (*clicked < sources.size()) {
            view.selected_listing = sources[*clicked];
        } else {
            view.selected_listing.reset();
        }
    }

    std::optional<std::string> target;
    // The selection may outlast the listings it was made in, so the index is checked again before
    // use.
    if (view.selected_listing && *view.selected_listing < view.listings.size()) {
        const network_discovery::LobbyListing& l = view.listings[*view.selected_listing];
        // A locked or incompatible room leaves target empty, which disables Enter Room. The id is
        // copied, so it does not depend on the listings staying as they are.
        if (l.room && !l.locked && frontend::listing_compatible(l)) target = l.id;
    }
    const bool enter = hub_action_button(ui, at(o, 268, 324, 170, 24), "Enter Room", target && online,
                                         "Enter the room selected in Rooms available.");
    const bool refresh = hub_action_button(ui, at(o, 448, 324, 170, 24), "Refresh", !pending,
                                           "Ask the lobby service for its rooms again.");

    if (create) {
        // A returned message is an explanation for the status line; without one the status is left
        // alone.
        if (std::optional<std::string> message = view.create_room()) view.status = std::move(*message);
    } else if (enter && target) {
        view.join_listing(*target, true);
    } else if (refresh) {
        view.find_games();
    }
}

// Rows follow room.games one to one, so a clicked row is also the game's index. Only the message
// row for an empty room breaks this.
std::vector<frontend::GameRow> room_game_rows(const HubView& view, const HubRoom& room) {
    std::vector<frontend::GameRow> rows;
    for (std::size_t i = 0; i < room.games.size(); ++i) {
        const HubRoomGame& g = room.games[i];
        const std::string_view suffix = !g.open ? " \u2014 closed" : g.password ? " \u2014 XXX password" : "";
        frontend::GameRow row;
        row.description = fmt::format("{} ({}/{}){}", g.name, g.players, g.capacity, suffix);
        row.name = g.name;
        row.standing = g.players;
        row.compatible = g.open;
        row.state = !g.open ? 0 : g.password ? 2 : 1;
        row.selected = view.selected_listing == i;
        rows.push_back(std::move(row));
    }
    if (rows.empty()) rows.push_back(frontend::GameRow::message(kNoRoomGames));
    return rows;
}

// Needs view.room to be set. room refers into the view, so it must not be used after an action
// that may end the room.
void inside_room(HubView& view, ui::Ui& ui, ui::Pos2 o) {
    HubRoom& room = *view.room;
    const bool online = !view.operation_pending() && !view.settings.name.empty();
    // The prompt is for a member who does not host, is not admitted yet and whose room asks for a
    // password.
    const bool prompt = !room.hosts && !room.admitted && room.asks_password;
    const std::uint8_t cue = room_chat_and_members(view, ui, o, prompt);

    bool enter_room = false;
    if (prompt) {
        frontend::sized_label(ui, at(o, 18, 266, 224, 14), "Room password");
        (void)labelled_text_field(ui, at(o, 18, 282, 224, 22), "multiplayer-room-password", "Room password",
                                  view.room_password, true, kRoomPasswordLimit, true);
        frontend::frontend_ui::CaptionButtonSpec spec;
        spec.font = frontend::frontend_ui::frontend_font(ui);
        spec.rect = at(o, 18, 306, 224, 18);
        spec.caption = "Enter room";
        enter_room =
            frontend::frontend_ui::caption_button(ui, ui::Id::from_text("multiplayer-enter-room"), spec).clicked;
    }
    // Always enabled, even while an operation is pending or the name is empty, so there is a way
    // out of the room.
    const bool leave = hub_action_button(ui, at(o, 18, 326, 224, 24), "Leave Room", true,
                                         "Leave this room. A game you are in is not affected.");

    const ui::FontId font = frontend::frontend_ui::frontend_font(ui);
    frontend::paint_classic_group_box(ui, at(o, 260, 224, 366, 132), "Games in this room", font);
    const std::vector<frontend::GameRow> rows = room_game_rows(view, room);
    // A click on the message row stores 0 although there are no games; the size check below turns
    // that into no target.
    if (const std::optional<std::size_t> clicked = frontend::classic_game_list(
            ui, view.panel, at(o, 268, 238, 350, 80), "multiplayer-room-games", rows, view.sort_column))
        view.selected_listing = *clicked;
    std::optional<std::string> target;
    // Only an open game yields an address, so selecting a closed one keeps Join A Game disabled.
    if (view.selected_listing && *view.selected_listing < room.games.size() && room.games[*view.selected_listing].open)
        target = room.games[*view.selected_listing].join_address;
    const bool join = hub_action_button(ui, at(o, 268, 324, 170, 24), "Join A Game", target && online,
                                        "Join the game selected in this room.");
    const bool create = hub_action_button(ui, at(o, 448, 324, 170, 24), "Create a Game", online,
                                          "Create a game listed in this room only.");

    // The cue from the chat and member list is requested once, after everything is drawn; 0 stands
    // for silence.
    if (cue != 0) (void)view.request_cue(cue);

    if (enter_room) {
        // One action runs per frame, in this order: password, leave, join, create.
        view.retry_password();
    } else if (leave) {
        view.leave_room();
    } else if (join && target) {
        // The address came from another member: it is read before anything connects.
        if (auto parsed = network_transport::enet::JoinAddress::parse(*target); !parsed) {
            // An address that does not parse ends here with its error in the status line, and no
            // connection is tried.
            view.status = parsed.error().to_string();
        } else if (std::optional<std::string> message = view.connect_to_game(*target)) {
            view.status = std::move(*message);
        }
    } else if (create) {
        if (std::optional<std::string> message = view.host_game(false, std::nullopt)) view.status = std::move(*message);
    }
}

}  // namespace rooms_parts

// Returns indexes in name order and leaves the members where they are. Equal names keep their room
// order: Bo, Al, Bo gives {1, 0, 2}. The comparison goes by bytes, so capital letters sort before
// small ones.
std::vector<std::size_t> members_by_name(std::span<const game_lobby::LobbyPlayer> members) {
    std::vector<std::size_t> order(members.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return members[a].name < members[b].name; });
    return order;
}

// Needs view.room to be set. Returns the strongest cue raised by new lines, view buttons and
// recipient changes, or 0, and leaves requesting it to the caller. prompt only shortens the member
// list.
std::uint8_t room_chat_and_members(HubView& view, ui::Ui& ui, ui::Pos2 o, bool prompt) {
    using namespace rooms_parts;
    HubRoom& room = *view.room;
    std::uint8_t cue = 0;
    const ui::FontId font = frontend::frontend_ui::frontend_font(ui);
    frontend::paint_classic_group_box(ui, at(o, 10, 118, 240, 238),
                                      room.name.empty() ? std::string("Room") : fmt::format("Room: {}", room.name),
                                      font);
    frontend::paint_classic_group_box(ui, at(o, 260, 36, 366, 180), "Room chat", font);

    // A new line shows its own view: private lines the private one.
    if (room.line_counter > room.last_seen_lines && !room.lines.empty()) {
        // The newest line alone decides the view, even when several arrived since the last frame.
        const network_chat::ChatLine& newest = room.lines.back();
        const bool private_line = static_cast<std::uint8_t>(newest.kind) == kPrivateChatKind;
        const bool changed = room.private_view != private_line;
        room.private_view = private_line;
        // No cue for the player's own line, nor for a line whose view was already open.
        if (!newest.local && changed) raise_cue(cue, private_line ? kPrivateLineCue : kPublicLineCue);
    }
    // Storing the counter each frame makes a new line switch the view once only; without it the
    // player could not switch back.
    room.last_seen_lines = room.line_counter;

    // The buttons come after the automatic switch, so a click has the last word, and before the
    // lines are filtered, so the transcript follows in the same frame.
    for (const bool private_button : {false, true}) {
        const std::string_view label = private_button ? "Private" : "Public";
        const ui::Response r =
            frontend::selectable_button(ui, at(o, private_button ? 332 : 268, 48, 62, 16), {"multiplayer-board", label},
                                        label, true, room.private_view == private_button);
        if (r.clicked && room.private_view != private_button) {
            room.private_view = private_button;
            raise_cue(cue, kViewSwitchCue);
        }
    }

    std::vector<network_chat::ChatLine> shown;
    for (const network_chat::ChatLine& line : room.lines)
        if ((static_cast<std::uint8_t>(line.kind) == kPrivateChatKind) == room.private_view) shown.push_back(line);
    chat_transcript(ui, at(o, 268, 66, 350, 120), shown);

    // The members, by name in byte order.
    const std::vector<std::size_t> order = members_by_name(room.members);
    std::vector<ListRow> rows;
    std::vector<std::optional<PlayerIcon>> icons;
    const auto recipient = [&](std::uint32_t id) {
        return std::ranges::find(room.private_recipients, id) != room.private_recipients.end();
    };
    for (const std::size_t i : order) {
        const game_lobby::LobbyPlayer& m = room.members[i];
        // Rows are highlighted only in the private view, and there only for chosen recipients.
        rows.push_back({m.name, room.private_view && recipient(m.id), true});
        // The tick is set explicitly: in the public view everyone is ticked though no row is
        // checked, in the private view only the recipients are.
        icons.push_back(PlayerIcon{0, 0, !room.private_view || recipient(m.id), m.nation});
    }
    // With the prompt the list ends at 134 + 126 = 260, above the password label at 266. Without
    // it the list runs to 318, above Leave Room at 326.
    const ui::Rect members_rect = at(o, 18, 134, 224, prompt ? 126 : 184);
    constexpr std::string_view key = "multiplayer-in-lobby";
    std::string hint;
    // Must be read before multiplayer_list, which removes the stored hover. The index dates from
    // the previous drawing, and members may have left since, hence the bounds check.
    if (const std::optional<std::size_t> hovered = hovered_row(ui, key); hovered && *hovered < order.size()) {
        const game_lobby::LobbyPlayer& m = room.members[order[*hovered]];
        hint = m.name;
        if (m.nation != 0) hint += fmt::format("\n - Nation {}", m.nation);
        // The built-in text stands in when the panel has no such string.
        if (room.private_view) hint += view.panel.frontend_string(271).value_or(std::string(kPrivateHighlightHint));
    } else {
        hint = view.panel.frontend_string(272).value_or(std::string(kMembersHint));
    }
    hover_hint(ui, members_rect, key, hint);
    const ListOutcome outcome =
        multiplayer_list(ui, members_rect, key, rows, ListIcons{view.panel, icons}, frontend::kNoPressFeedback);
    // Choosing a row does something only in the private view, where it adds or removes that member
    // as a recipient.
    if (outcome.chosen && *outcome.chosen < order.size() && room.private_view) {
        const std::uint32_t id = room.members[order[*outcome.chosen]].id;
        // The local member cannot be made a recipient.
        if (id != room.local_member) {
            const auto it = std::ranges::find(room.private_recipients, id);
            if (it != room.private_recipients.end()) {
                room.private_recipients.erase(it);
                // The cue is raised only when the recipients really change. With the list full, a
                // further member is ignored silently, while removing one still works.
                raise_cue(cue, kRecipientCue);
            } else if (room.private_recipients.size() < kMaxPrivateRecipients) {
                room.private_recipients.push_back(id);
                raise_cue(cue, kRecipientCue);
            }
        }
    }

    const ui::Response chat = labelled_text_field(ui, at(o, 268, 190, 350, 20), "multiplayer-room-chat", "Room chat",
                                                  view.room_chat, true, kRoomChatLimit, false);
    if (chat.has_focus() && enter_pressed_now(ui)) {
        // The copy keeps the text steady for the call even if view.room_chat changes during it.
        const std::string line = view.room_chat;
        if (std::optional<std::string> message = view.send_chat_line(line)) {
            view.status = std::move(*message);
        } else {
            // The field is emptied only when no message came back, so a line that was refused
            // stays there to be edited or sent again.
            view.room_chat.clear();
        }
    }
    return cue;
}

// The room is tested once per frame, after the player group. A room entered or left by a button
// therefore changes the layout from the next frame.
void rooms_panel(HubView& view, ui::Ui& ui, ui::Pos2 o) {
    player_panel(view, ui, o);
    if (view.room) {
        rooms_parts::inside_room(view, ui, o);
    } else {
        rooms_parts::outside_room(view, ui, o);
    }
}

}  // namespace kx::client::multiplayer_pages
