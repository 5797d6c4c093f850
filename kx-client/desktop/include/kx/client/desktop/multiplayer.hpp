// The desktop's multiplayer state: the player's identity, the two server
// endpoints, the local-network part, the pages' texts and the session's
// cells; and the transports every hosted game, joined game and room uses,
// built with one set of limits.
#pragma once

#include <array>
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
#include "kx/client/network_lobby/setup.hpp"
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

inline constexpr std::string_view kCheckNeedsFolderText = "Choose the game data folder to check the host's Setup.";
inline constexpr std::string_view kCheckStoppedText = "The Setup check stopped unexpectedly.";
inline constexpr std::string_view kCheckingSetupText = "Checking the host's Setup against your game data…";
inline constexpr std::string_view kRebuildingTerrainText = "Rebuilding the host's terrain from your game data…";

using SetupDigest = std::array<std::uint8_t, 32>;

// The landscape of a Setup that passed its check, as the pages show it.
struct SetupPreview {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // width × height × 4
};

// What the check worker reports: passed with its preview (none when the
// prepared match has no picture), or failed with its text.
struct SetupCheckMessage {
    bool passed = false;
    std::shared_ptr<const SetupPreview> preview;
    std::string error;
};

// The check of the received Setup: its result for one digest, the worker
// being polled, and the preview of the last passed check.
struct SetupCheckState {
    struct Result {
        enum class State : std::uint8_t { Pending, Passed, Failed };
        SetupDigest digest{};
        State state = State::Pending;
        std::string error;  // Failed only
    };
    struct Running {
        SetupDigest digest{};
        base::OneShotReceiver<SetupCheckMessage> channel;
    };
    std::optional<Result> result;
    std::optional<Running> running;
    std::shared_ptr<const SetupPreview> preview;
};

// The worker's body: checks `setup` against `data` and prepares its match,
// then reports over `out` (dropped silently when nobody listens).
void run_setup_check(network_lobby::NetworkSetup setup, std::shared_ptr<const assets::AssetSource> data,
                     base::OneShotSender<SetupCheckMessage> out);
// The Setup's digest, 32 zero bytes when it cannot be encoded.
SetupDigest setup_digest(const network_lobby::NetworkSetup& setup);

inline constexpr std::string_view kJoinFirstText = "Join a game first.";
inline constexpr std::string_view kStillJoiningText = "Still joining the game.";
inline constexpr std::string_view kWatchingStatusText = "You will watch this game from Having a Look.";
inline constexpr std::string_view kOpenTeamNotice = "You are watching. Choose an open team to play it.";
inline constexpr std::string_view kEveryTeamTakenNotice =
    "Every team is taken, so you will watch as a spectator unless you enter a team of your own.";

// A joiner's offer of its own teams: the pool indices last offered in the
// player's order, those the host's Setup is known to give to this player,
// and the records of the Setup's teams it held at the last offer that are
// not accepted offered teams.
struct TeamOfferState {
    std::vector<std::size_t> offered;
    std::vector<std::size_t> accepted;
    std::vector<std::vector<std::uint8_t>> own_teams;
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
    // The received Setup's check; its result is cleared when a game is
    // joined or left.
    SetupCheckState setup_check;
    // The joiner's team offer; emptied when a game is joined or left.
    TeamOfferState team_offer;
    LanState lan;
};

}  // namespace kx::client::desktop
