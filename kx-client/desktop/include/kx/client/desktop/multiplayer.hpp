// The desktop's multiplayer state: the player's identity, the two server
// endpoints, the local-network part, the pages' texts and the session's
// cells; and the transports every hosted game, joined game and room uses,
// built with one set of limits.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/base/bounded_channel.hpp"
#include "kx/base/one_shot.hpp"
#include "kx/client/multiplayer/advert.hpp"
#include "kx/client/multiplayer/lobby_actions.hpp"
#include "kx/client/network_chat/chat_box.hpp"
#include "kx/client/network_discovery/listing.hpp"
#include "kx/client/network_lan/lan.hpp"
#include "kx/client/network_lan/presence.hpp"
#include "kx/client/network_lobby/series.hpp"
#include "kx/client/network_transport/noray.hpp"
#include "kx/client/network_transport/session_transport.hpp"
#include "kx/client/preferences/multiplayer_records.hpp"
#include "kx/client/preferences/storage.hpp"

namespace kx::client::desktop {

inline constexpr std::uint16_t kDefaultGamePort = 27215;
inline constexpr std::size_t kMaxPresenceLog = 64;

// The limits of every hosted game, joined game and room.
network_transport::enet::TransportLimits session_limits();

// A hosted game's transport on `port` of every interface, or on the relay
// registration's socket, with the relay join address then.
struct HostedTransport {
    std::unique_ptr<network_transport::SessionTransport> transport;
    std::optional<std::string> join_address;
};
[[nodiscard]] std::expected<HostedTransport, network_transport::TransportError> host_transport(
    std::uint16_t port, std::optional<network_transport::noray::NorayRegistration> registration);
// A joiner's transport for the join address text, answered within 10 seconds.
[[nodiscard]] std::expected<std::unique_ptr<network_transport::SessionTransport>, network_transport::TransportError>
connect_transport(std::string_view join_address);

struct LanState {
    std::optional<std::size_t> selected_game;
    std::string interface_text = "0.0.0.0";
    std::string search_text = "255.255.255.255";
    std::vector<network_lan::SocketAddress> presence_targets = {
        network_lan::SocketAddress::v4(255, 255, 255, 255, network_lan::kPresencePort)};
    std::vector<std::string> presence_log;  // the last 64 lines
    std::optional<network_lan::LanBrowser> browser;
    std::optional<std::string> browser_error;
    std::optional<network_lan::LanPresence> presence;
    std::optional<std::string> presence_error;
    network_lan::SocketAddress beacon_bind = network_lan::SocketAddress::v4(0, 0, 0, 0, network_lan::kSearchAnswerPort);
    network_lan::SocketAddress presence_bind = network_lan::SocketAddress::v4(0, 0, 0, 0, network_lan::kPresencePort);
    std::optional<network_lan::LanBeacon> beacon;
    std::uint16_t advertised_port = 0;

    // "[NAME] has joined" or "[NAME] has left", the oldest line dropped past 64.
    void log_presence(const network_lan::PresenceChange& change);
};

// What the last lobby-service search gave.
struct SearchOutcome {
    enum class Kind : std::uint8_t { NotSearched, Listed, Failed };
    Kind kind = Kind::NotSearched;
    std::string error;  // Failed only
    friend bool operator==(const SearchOutcome&, const SearchOutcome&) = default;
};

struct MultiplayerState {
    MultiplayerSettings settings;  // name, connection choice, nation
    std::uint8_t online_view = 0;  // 2: the local network
    std::string direct_address = "enet://127.0.0.1:" + std::to_string(kDefaultGamePort);
    std::string port_text = std::to_string(kDefaultGamePort);
    Servers servers = Servers::defaults();
    std::optional<std::pair<std::string, std::string>> edited_servers;  // lobby, relay
    std::optional<UserFileLocation> servers_location;
    std::optional<UserFileLocation> settings_location;
    std::string status;
    std::optional<std::string> game_password;
    bool private_game = false;
    std::optional<std::string> join_code;
    std::optional<std::string> address_to_share;
    // What the Join with a code field holds.
    std::string join_code_entry;
    // The search or join waiting for its worker.
    std::optional<multiplayer::PendingOperation> pending;
    // The hosted game's advert worker: its updates, its join code, and the
    // advert and door last sent to it.
    std::optional<base::BoundedSender<multiplayer::AdvertUpdate>> advert_updates;
    std::optional<base::OneShotReceiver<std::string>> join_code_channel;
    std::optional<multiplayer::AdvertUpdate> listing_advert;
    std::vector<network_discovery::LobbyListing> found_games;
    std::optional<std::size_t> selected_found_game;
    SearchOutcome search_outcome;
    std::uint8_t team_count = 6;
    // The current network game's round series and its lobby chat.
    network_lobby::NetworkSeries network_series;
    network_chat::ChatBox chat;
    std::string lobby_chat_draft;
    std::string room_name_text;
    std::string room_password_entry;
    std::vector<std::string> waiting_players;
    std::optional<std::vector<network_transport::PeerId>> last_sent_peers;
    std::optional<std::chrono::steady_clock::time_point> connecting_since;
    // The player name the host refused, and the direct address it was tried with.
    std::optional<std::pair<std::string, std::optional<std::string>>> retry;
    std::optional<std::string> replay_folder;
    std::string replay_path_text;
    std::uint8_t list_sort_column = 0;  // 0 by game, 1 by players
    LanState lan;
};

}  // namespace kx::client::desktop
