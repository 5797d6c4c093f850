// What the original-look multiplayer page reads and writes of the shell:
// the player's settings, the hub's tab and its inputs, the lobby service's
// listings and the shell's multiplayer actions. The desktop shell builds one
// view a frame over its multiplayer state; tests build one over their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/client/game_lobby/lobby_snapshot.hpp"
#include "kx/client/network_chat/chat_box.hpp"
#include "kx/client/network_discovery/listing.hpp"
#include "kx/client/network_lan/lan.hpp"
#include "kx/client/preferences/multiplayer_records.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::frontend {
class Layout;
struct MenuPanel;
}  // namespace kx::client::frontend
namespace kx::ui {
class Ui;
}

namespace kx::client::multiplayer_pages {

struct GameView;

// The hub's tabs.
inline constexpr std::uint8_t kInternetTab = 0;
inline constexpr std::uint8_t kRoomsTab = 1;
inline constexpr std::uint8_t kLocalNetworkTab = 2;
inline constexpr std::uint8_t kOptionsTab = 3;
// The connection setting.
inline constexpr std::uint8_t kInternetConnection = 1;
inline constexpr std::uint8_t kLocalConnection = 2;

// The network game the player takes part in, as the hub's header names it.
struct HubSession {
    bool hosts = false;
    bool between_rounds = false;
};

// A game listed in the room the player is in.
struct HubRoomGame {
    std::string name;
    std::string join_address;
    bool password = false;
    bool open = false;
    std::uint8_t players = 0;
    std::uint8_t capacity = 0;
};

// The room the player created or entered, and the room view's own fields,
// which end with the room.
struct HubRoom {
    std::string name;
    bool hosts = false;          // created here; otherwise a guest
    bool admitted = true;        // a guest the room let in
    bool asks_password = false;  // the room wants a password from this guest
    std::vector<game_lobby::LobbyPlayer> members;
    std::optional<std::uint32_t> local_member;  // this machine's member id
    std::vector<network_chat::ChatLine> lines;  // oldest first
    std::uint64_t line_counter = 0;             // grows with every received line
    std::vector<HubRoomGame> games;
    bool& private_view;
    std::uint64_t& last_seen_lines;
    std::vector<std::uint32_t>& private_recipients;  // at most 14 member ids
};

// The local-network part: the search's answers (none without a search),
// why the search cannot run, the selection, and the players nearby.
struct HubLan {
    const std::vector<network_lan::LanListing>* games = nullptr;
    const std::optional<std::string>& status;
    std::optional<std::size_t>& selection;
    std::vector<std::string> nearby;
    std::optional<std::string> nearby_error;
    const std::vector<std::string>& presence_log;  // oldest first
};

struct HubView {
    const frontend::MenuPanel& panel;
    // The player.
    desktop::MultiplayerSettings& settings;
    bool& name_focus_request;
    std::optional<std::string>& local_address;
    // Navigation and the status line.
    std::uint8_t& tab;
    bool& searched;
    std::optional<std::size_t>& selected_listing;
    std::uint8_t& sort_column;
    std::string& status;
    // The lobby service.
    const std::vector<network_discovery::LobbyListing>& listings;
    std::function<bool()> operation_pending;  // a search or join waits for its worker
    std::function<bool()> searching;          // that operation is a game search
    bool in_room = false;
    std::optional<HubSession> session;
    // Inputs kept between frames.
    std::string& join_code;
    std::optional<std::string>& create_password;
    std::string& replay_path;
    const desktop::Servers& servers;
    std::optional<std::pair<std::string, std::string>>& pending_servers;  // lobby, relay
    std::string& lan_interface;
    std::string& lan_search;
    std::string& room_name;
    std::string& room_chat;
    std::string& room_password;
    std::string& port;
    std::string& address;
    // The room the player is in, or none; the local network.
    std::optional<HubRoom> room;
    HubLan lan;
    // The shell's actions.
    std::function<void()> save_settings;
    std::function<void()> find_games;
    std::function<void()> quick_join;
    std::function<void()> join_with_code;
    std::function<void(std::string, bool)> join_listing;  // listing id, as a room
    // (unlisted, game name): a message for the status line, or none.
    std::function<std::optional<std::string>(bool, std::optional<std::string>)> host_game;
    std::function<void()> check_shared_replay;
    // The rooms: each refusal or failure a text for the status line.
    std::function<std::optional<std::string>()> create_room;
    std::function<void()> retry_password;
    std::function<std::optional<std::string>(std::string_view)> send_chat_line;
    std::function<void()> leave_room;
    std::function<std::optional<std::string>(std::string_view)> connect_to_game;
    // Closes the local-network search; the pump starts a new one later.
    std::function<void()> drop_lan_search;
    std::function<void()> save_servers;
    std::function<void()> back;
    std::function<void(const game_lobby::LobbyRequest&)> handle_lobby_request;
    // Asks for frontend cue `cue`; true when the request was queued.
    std::function<bool(std::uint8_t)> request_cue;
    // Marks the queued cue request as a press.
    std::function<void()> mark_cue_press;
    std::function<std::string()> local_network_address;
    // The game's pages: the between-round page while the session is between
    // rounds (none outside the lobby phases), and the joiner's Host Setup
    // view of tabs 2 to 5 of the Players and Teams page (false for the
    // tabs it does not draw).
    std::function<std::optional<game_lobby::PlayersPageOutcome>(ui::Ui&, ui::Pos2)> between_round_page{};
    std::function<bool(ui::Ui&, const frontend::Layout&)> host_setup_view{};
    // The game face and the join dialogs; none draws neither.
    std::shared_ptr<GameView> game{};
};

}  // namespace kx::client::multiplayer_pages
