// What the Online screen, its browser and its dialogs use of the shell: the
// multiplayer fields they read and write, as references to the shell's own,
// and the shell's multiplayer actions, as callbacks the shell fills
// (desktop/online_calls.cpp builds it each frame). The screen never talks to
// the network itself.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/client/game_lobby/lobby_snapshot.hpp"
#include "kx/client/game_lobby/lobby_view.hpp"
#include "kx/client/menu_kit/online_screen_state.hpp"
#include "kx/client/multiplayer/lobby_actions.hpp"
#include "kx/client/network_discovery/listing.hpp"
#include "kx/client/network_lan/lan.hpp"
#include "kx/client/network_lobby/setup.hpp"
#include "kx/client/online/lobby/lobby_act.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {
struct MenuUi;
struct MenuFrame;
}  // namespace kx::client::menu

namespace kx::client::online {

// The outcome of the last lobby-service operation, as far as it stops the
// lobby service from being used.
struct LobbyProblem {
    enum class Kind : std::uint8_t { None, NotAsked, Offline, Unreachable, Text };
    Kind kind = Kind::NotAsked;
    std::string text;  // Text only
};

// One member of a room: its name and member id.
struct RoomMember {
    std::string name;
    std::uint32_t id = 0;
    std::uint8_t nation = 0;  // 1 to 49; 0 none
    friend bool operator==(const RoomMember&, const RoomMember&) = default;
};

// What the browser and the room dialogs read about the room the player is in.
struct RoomView {
    std::string name;
    std::vector<RoomMember> members;
    std::vector<std::string> chat_lines;  // oldest first
    std::optional<std::uint32_t> local_member;
    bool password_wait = false;  // a guest the room has not admitted, waiting for its password
};

// One game listed in the room.
struct RoomGame {
    std::string name;
    std::string join_address;
    std::uint32_t host_member = 0;
    bool password = false;
    bool open = false;
    std::uint8_t players = 0;
    std::uint8_t capacity = 0;
};

// The room the player is in, with its games.
struct OnlineRoom {
    RoomView view;
    std::vector<RoomGame> games;
};

// What the lobby face needs of the session beside the lobby view.
struct LobbyFace {
    game_lobby::LobbyView view;
    bool host = false;
    bool starting = false;    // the lobby while the match is being prepared
    bool connecting = false;  // a joiner not in the lobby yet
};

struct OnlineShell {
    menu::MenuUi& menu;

    // The player.
    std::string& player_name;  // stored form; empty: none
    std::uint8_t& connection;  // 1 Internet, 2 Local network
    std::optional<std::string>& local_address;

    // Navigation and status.
    std::uint8_t& online_tab;  // 0 Internet, 2 Local network
    bool& searched;
    std::optional<std::size_t>& listing_selection;  // the game-list marker
    std::string& status;
    std::optional<multiplayer::PendingOperation>& pending;
    LobbyProblem lobby_problem;

    // Inputs kept between frames.
    std::string& join_code;
    std::string& direct_address;
    std::string& room_name;
    std::string& room_password_entry;
    std::optional<std::string>& game_password;  // the create-game password
    std::string& lobby_chat_line;
    std::optional<std::pair<std::string, std::string>>& server_drafts;  // lobby, relay
    // The servers dialog's live values: the game port, the local network's
    // interface and search address, and the shared replay's path.
    std::string& game_port;
    std::string& lan_interface;
    std::string& lan_search;
    std::string& replay_path;
    // The servers in use: lobby service and relay (empty: host directly).
    std::string lobby_server;
    std::string relay_server;

    // Listings.
    const std::vector<network_discovery::LobbyListing>& listings;
    // The local network: the search's answers (none without a search), its
    // error, and the nearby players or the presence error.
    const std::vector<network_lan::LanListing>* lan_games = nullptr;
    const std::optional<std::string>* lan_error = nullptr;
    std::function<void()> restart_lan_search;
    std::vector<std::string> nearby;
    std::optional<std::string> presence_error;

    // The refused name and the game address to retry it with.
    std::optional<std::pair<std::string, std::optional<std::string>>>& new_name_request;

    // The room the player is in, or none.
    std::function<std::optional<OnlineRoom>()> room;
    // The session's phase, and the lobby face's view (none while the shell
    // is between states).
    std::function<game_lobby::SessionPhase()> session_phase;
    std::function<std::optional<LobbyFace>()> lobby_face;

    // The shell's actions. Those that can be refused give the text.
    std::function<void()> find_games;
    std::function<void()> quick_join;
    std::function<void(std::string, bool room)> join_listing;
    std::function<void()> join_with_code;
    std::function<void()> save_multiplayer_settings;
    std::function<std::optional<std::string>(std::string_view address)> connect_to_game;
    std::function<std::optional<std::string>(bool unlisted, std::optional<std::string> name)> host_game;
    std::function<std::optional<std::string>()> create_room;
    std::function<std::optional<std::string>()> retry_password;
    std::function<std::optional<std::string>(std::string_view password)> submit_game_password;
    std::function<void(const game_lobby::LobbyRequest&)> handle_lobby_request;
    // Sends the room its "leave" and disconnects its transport; nothing
    // without a room.
    std::function<bool()> leave_room_transport;
    // The room's chat: who the next line goes to (privately to the listed
    // members, else to everyone), then the line itself; the error text.
    std::function<void(bool is_private, std::vector<std::uint32_t> recipients)> set_room_recipients;
    std::function<std::optional<std::string>(std::string_view text)> send_chat_line;
    // The servers dialog's actions; each outcome goes to the status text.
    std::function<void()> save_servers;
    std::function<void()> check_shared_replay;
    // The lobby's landscape picture: whether a game-data folder is chosen,
    // the host's preview worker over a copy of the Setup, and a joiner's
    // received preview when it was made from the Setup of this digest.
    bool data_folder = false;
    std::function<void(network_lobby::NetworkSetup, base::OneShotSender<menu::LandscapeResult>)> preview_job;
    std::function<std::shared_ptr<const ui::ColorImage>(const menu::SetupDigest&)> received_preview;
    // The local Play setup's option and weapon scheme names.
    std::string option_scheme_name;
    std::string weapon_scheme_name;
    // The local network address probe (`local_network_address` in the program).
    std::function<std::string()> probe_address;
    // The lobby page's operations. Each that can be refused gives the text.
    std::optional<game_lobby::RoomSettings>& settings_draft;  // the host's unapplied settings
    // The hosted room's settings in force; none unless hosting.
    std::function<std::optional<lobby::HostedSettings>()> hosted_settings;
    std::function<std::optional<std::string>(bool open)> set_door;
    std::function<std::optional<std::string>()> apply_room_settings;
    std::function<std::optional<std::string>(std::vector<std::size_t> pool_indices)> offer_teams;
    std::function<std::optional<std::string>()> watch_game;
    std::function<void()> save_shared_replay;
    // Back to the local Play setup, the network session kept.
    std::function<void()> open_play_setup;
};

}  // namespace kx::client::online
