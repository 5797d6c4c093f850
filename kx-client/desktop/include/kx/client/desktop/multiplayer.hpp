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
#include <variant>
#include <vector>

#include "kx/base/bounded_channel.hpp"
#include "kx/base/one_shot.hpp"
#include "kx/client/game_lobby/between_rounds.hpp"
#include "kx/client/game_lobby/host_setup_view.hpp"
#include "kx/client/game_lobby/lobby_operations.hpp"
#include "kx/client/game_lobby/lobby_snapshot.hpp"
#include "kx/client/game_lobby/offered_team.hpp"
#include "kx/client/game_lobby/terrain_offer.hpp"
#include "kx/client/hotseat_match/runtime/shared_replay.hpp"
#include "kx/client/multiplayer/advert.hpp"
#include "kx/client/multiplayer/lobby_actions.hpp"
#include "kx/client/multiplayer_pages/joiner_view/received_landscape_preview.hpp"
#include "kx/client/multiplayer_pages/lobby/game_view.hpp"
#include "kx/client/network_chat/chat_box.hpp"
#include "kx/client/network_discovery/listing.hpp"
#include "kx/client/network_lan/lan.hpp"
#include "kx/client/network_lan/presence.hpp"
#include "kx/client/network_lobby/lobby_guest.hpp"
#include "kx/client/network_lobby/lobby_host.hpp"
#include "kx/client/network_lobby/series.hpp"
#include "kx/client/network_lobby/setup.hpp"
#include "kx/client/network_match/session_state.hpp"
#include "kx/client/network_transport/noray.hpp"
#include "kx/client/network_transport/session_transport.hpp"
#include "kx/client/network_transport/shared_transport.hpp"
#include "kx/client/preferences/multiplayer_records.hpp"
#include "kx/client/preferences/storage.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/ui/paint/texture.hpp"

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
    // Offline: the search failed for want of any connection.
    enum class Kind : std::uint8_t { NotSearched, Listed, Failed, Offline };
    Kind kind = Kind::NotSearched;
    std::string error;  // Failed and Offline only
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
    // The same picture as the online lobby uploads it, made by the worker
    // so that the frame that takes it does no per-pixel work.
    std::shared_ptr<const ui::ColorImage> image;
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
// A joiner's offer of a team named like one already in the game (the
// start refuses two teams of one name).
inline constexpr std::string_view kTeamNameTakenText =
    "The game already has a team named {}. Offer another team, or rename yours in Teams.";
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

// The network session: the game lobby this machine hosts or joined, over
// the transport lease of `MultiplayerState`; that lobby with the session
// state waiting at the start barrier; or the running match with the lobby,
// the shell state saved when the match was installed and the three cells
// shared with the network runtime (which lives in the shell state as the
// match's runtime).
struct GameLobby {
    std::variant<std::unique_ptr<network_lobby::LobbyHost>, std::unique_ptr<network_lobby::LobbyGuest>> side;

    network_lobby::LobbyHost* host() {
        auto* h = std::get_if<0>(&side);
        return h ? h->get() : nullptr;
    }
    const network_lobby::LobbyHost* host() const {
        auto* h = std::get_if<0>(&side);
        return h ? h->get() : nullptr;
    }
    network_lobby::LobbyGuest* guest() {
        auto* g = std::get_if<1>(&side);
        return g ? g->get() : nullptr;
    }
    const network_lobby::LobbyGuest* guest() const {
        auto* g = std::get_if<1>(&side);
        return g ? g->get() : nullptr;
    }
    // The Setup every machine of the game plays with: the one the host's
    // lobby stores (the host's own with the joiners' entered teams), or the
    // one this joiner received; none before there is one.
    const network_lobby::NetworkSetup* shared_setup() const;
};
struct StartingSession {
    GameLobby lobby;
    std::unique_ptr<network_match::NetworkHotseatRuntime> session;
};
struct RunningMatch {
    GameLobby lobby;
    std::unique_ptr<shell::Shell> saved_shell;
    network_match::SharedCell<std::optional<net::EndReason>> end_reason;
    network_match::SharedCell<std::vector<net::PeerId>> late_peers;
    network_match::SharedCell<std::optional<network_match::KeptReplay>> kept_replay;
};
using NetworkSession = std::variant<GameLobby, StartingSession, RunningMatch>;

// The lobby of any session.
GameLobby& session_lobby(NetworkSession& session);
const GameLobby& session_lobby(const NetworkSession& session);
// The phase the pages show: none, the lobby, the start under way or the match.
game_lobby::SessionPhase session_phase(const std::optional<NetworkSession>& session);
// The lobby session the lobby pages' snapshot reads, without its Setup;
// none outside the lobby and the start.
std::optional<game_lobby::LobbySession> lobby_session_of(const std::optional<NetworkSession>& session);
// The names of the players the local network presence sees.
std::vector<std::string> nearby_player_names(const LanState& lan);

// The teams entered into the Setup as the lobby and between-round pages
// show them, and the between-round page's record.
using game_lobby::BetweenRoundsRecord;
using game_lobby::EnteredTeamRow;

// Hosting a game: the Setup with one fixed-slot flag per team slot (set
// for a computer team), and what travels from Host to the lobby, boxed
// while the relay registers the game.
struct HostSetup {
    network_lobby::NetworkSetup setup;
    std::vector<bool> fixed_slots;
};
struct HostParameters {
    HostSetup host;
    std::optional<std::string> password;
    std::optional<std::string> game_name;
    std::uint16_t port = kDefaultGamePort;
    bool is_private = false;
    bool internet = false;
};
// The relay registration a hosted game waits for: its worker's one result
// (the registration, or the text to show) and the game it continues.
using RelayOutcome = std::expected<network_transport::noray::NorayRegistration, std::string>;
struct RelayRegistration {
    base::OneShotReceiver<RelayOutcome> result;
    std::unique_ptr<HostParameters> game;
};

inline constexpr std::string_view kPortText = "Enter a port number between 1 and 65535.";
inline constexpr std::string_view kEmptyPasswordText = "Type a password for your game, or clear Password.";
inline constexpr std::string_view kContactingRelayText = "Contacting the relay server…";
inline constexpr std::string_view kChooseNameText = "Choose a player name first.";
inline constexpr std::string_view kHostNeedsDataText = "Choose the game data folder before hosting.";
inline constexpr std::string_view kPrivateCreatedText = "Private game created. Its join code appears here in a moment.";
inline constexpr std::string_view kStartNeedsDataText = "Choose the game data folder first.";
inline constexpr std::string_view kNotConnectedText = "Not connected to a game.";
inline constexpr std::string_view kUnappliedText = "Apply or cancel the changed settings before Go!.";
inline constexpr std::string_view kOpenLobbyText = "Open the lobby first.";
inline constexpr std::string_view kHostNotStartedText = "The host has not started the match.";
inline constexpr std::string_view kStartingText = "Starting the match…";
inline constexpr std::string_view kEnteredTeamsMismatchText = "The entered teams do not match the Setup.";
// The ticks by which every machine schedules its own input ahead.
inline constexpr std::uint8_t kNetworkInputDelay = 2;

// The typed port: trimmed, one optional "+", decimal 1 to 65535.
std::optional<std::uint16_t> parse_host_port(std::string_view text);
// A started match's identity: the first 16 bytes of SHA-256 over the
// clock's nanoseconds since 1970 (u128), the process id (u32) and a
// process-wide counter (u64), all little-endian.
net::SessionId new_session_identity();
net::SessionId session_identity_of(std::chrono::system_clock::time_point now, std::uint32_t process,
                                   std::uint64_t counter);
// What the player sees when the relay does not register the game.
std::string relay_failure_text(std::string_view server, const network_transport::TransportError& error);
// The worker's body: registers with the relay and reports over `out`.
void run_relay_registration(std::string server, base::OneShotSender<RelayOutcome> out);
// This machine's local address as others on its network reach it, from a
// UDP socket aimed (without sending) at the documentation range; "0.0.0.0"
// when there is none.
std::string local_address_text();

// Between rounds: the rows the lobby and between-round pages show, where
// the series stands, and a finished round's scores.
// The Setup's teams in slot order: as its GAME record selects them, or by
// its team slots when it has none; none when they cannot be read.
std::optional<std::vector<game_lobby::OfferedTeam>> setup_teams(const network_lobby::NetworkSetup& setup);
void entered_team_rows(BetweenRoundsRecord& page, const network_lobby::NetworkSetup& setup,
                       const network_lobby::NetworkSeries& series);
// The members of a game lobby or a room: the host's member records, or the
// guest's last lobby state (no rows before the first state arrives).
std::vector<game_lobby::LobbyPlayer> lobby_player_rows(const network_lobby::LobbyHost* host,
                                                       const network_lobby::LobbyGuest* guest);
struct SeriesStanding {
    struct NoSeries {
        friend bool operator==(const NoSeries&, const NoSeries&) = default;
    };
    struct UnderWay {
        std::uint8_t victories_required = 0;
        bool missed = false;
        friend bool operator==(const UnderWay&, const UnderWay&) = default;
    };
    struct Won {
        std::string team;
        friend bool operator==(const Won&, const Won&) = default;
    };
    std::variant<NoSeries, UnderWay, Won> value;
    friend bool operator==(const SeriesStanding&, const SeriesStanding&) = default;
};
SeriesStanding find_offered_team(const network_lobby::NetworkSeries& series, const network_lobby::NetworkSetup* setup);
// The status line between rounds for where the series stands.
std::string series_status_text(const SeriesStanding& standing, bool host);
// A round's scores: the Setup's teams paired with the round's teams, the
// winner's name (none for a draw) and how the series is scored.
struct RoundCredit {
    std::vector<std::pair<std::string, app::TeamId>> teams;
    std::optional<std::string> winner;
    app::SeriesScoring scoring;
};
// Nothing when the shell state's last round cannot be scored with `setup`.
std::optional<RoundCredit> network_series_scores(const shell::Shell& state, const network_lobby::NetworkSetup& setup);

// A shared replay's file name: the game name's ASCII letters and digits, at
// most 48 of them, else "match"; then ".kxsr".
std::string shared_replay_file_name(std::string_view game_name);

// A room of the lobby service is a chat place on a transport of its own:
// its port is the game port plus this.
inline constexpr std::uint16_t kRoomPortOffset = 2;
inline constexpr std::uint8_t kRoomCapacity = 8;

// What hosting a room needs, kept while its relay registration runs.
struct RoomParameters {
    std::uint16_t port = 0;  // the room's own port
    std::string name;
    std::optional<std::string> password;
};

// A room waiting for its relay registration.
struct RoomRelayWait {
    base::OneShotReceiver<RelayOutcome> result;
    RoomParameters params;
};

// The room this machine hosts or has entered. The transport outlives the
// lobby side that sends through it, so it is declared first.
struct Room {
    std::unique_ptr<network_transport::SessionTransport> transport;
    // The hosting machine's advert worker; none for a guest.
    std::optional<base::BoundedSender<multiplayer::AdvertUpdate>> advert_updates;
    std::string name;
    // The players marked in the room's list as receivers of private lines.
    std::vector<net::PeerId> highlighted;
    std::unique_ptr<network_lobby::LobbyHost> host;    // set when hosting
    std::unique_ptr<network_lobby::LobbyGuest> guest;  // set when entered
    std::optional<multiplayer::AdvertUpdate> last_published;
    std::optional<net::RoomGame> last_carried;
    bool private_messages = false;
    // The chat lines the original-look room panel has seen.
    std::uint64_t last_seen_lines = 0;

    // This machine's peer in the room: 1 when hosting, the transport's once
    // a guest is admitted.
    std::optional<net::PeerId> own_peer() const;
};

// The lobby view's shared copy of the game's Setup, kept until the digest
// it was taken at changes.
struct LobbyViewSetup {
    net::Digest digest{};
    std::shared_ptr<const network_lobby::NetworkSetup> setup;
};

struct MultiplayerState {
    MultiplayerSettings settings;  // name, connection choice, nation
    std::uint8_t online_view = 0;  // 2: the local network
    // The original-look hub: its tab (0 Internet, 1 Rooms, 2 Local network,
    // 3 Options), whether this visit to Internet or Rooms has searched, the
    // one-shot focus request for the player name.
    std::uint8_t hub_tab = 0;
    bool hub_searched = false;
    bool name_focus_request = false;
    bool online_page_opened = false;  // the hub's Online card opened the page
    // The original-look hub drew its Local network tab since the last pump,
    // which keeps the local-network search and presence running.
    bool hub_lan_shown = false;
    bool searched = false;  // the Online screen asked for the game list
    // The local address as last found by either look's pages.
    std::optional<std::string> local_address;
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
    // advert last built for it (sent when the worker runs).
    std::optional<base::BoundedSender<multiplayer::AdvertUpdate>> advert_updates;
    std::optional<base::OneShotReceiver<std::string>> join_code_channel;
    std::optional<game_lobby::GameAdvert> listing_advert;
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
    std::string room_chat_text;
    // The room this machine hosts or has entered, beside any game.
    std::optional<Room> room;
    std::optional<RoomRelayWait> room_relay;
    // The game room's settings being edited; none when nothing is.
    std::optional<game_lobby::RoomSettings> room_settings_draft;
    std::vector<std::string> waiting_players;
    std::optional<std::vector<network_transport::PeerId>> last_sent_peers;
    std::optional<std::chrono::steady_clock::time_point> connecting_since;
    // The player name the host refused, and the direct address it was tried with.
    std::optional<std::pair<std::string, std::optional<std::string>>> retry;
    // The last network round's shared replay with the name of its game,
    // which the between-round page offers for saving; the folder chosen for
    // saving replays, and the path typed for checking a replay file.
    std::optional<std::pair<std::string, network_replay::SharedReplay>> last_shared_replay;
    std::optional<std::string> replay_folder;
    std::string replay_path_text;
    std::uint8_t list_sort_column = 0;  // 0 by game, 1 by players
    // The received Setup's check; its result is cleared when a game is
    // joined or left.
    SetupCheckState setup_check;
    // The picture the pages made of the check's rebuilt landscape.
    multiplayer_pages::joiner_view::ReceivedLandscapeCache received_landscape;
    // A joiner's cached copy of the host's Setup and room settings, the
    // joiner's tab of the Players and Teams page (0 Teams, 1 Your Teams,
    // 2 Options, 3 Weapons, 4 Landscape, 5 Network) and the weapon row
    // chosen on its Weapons tab.
    game_lobby::HostSetupViewCache host_setup_view;
    std::uint8_t joiner_tab = 0;
    std::size_t selected_weapon_row = 0;
    // The game's Setup as the pages share it, copied only when it changes.
    std::shared_ptr<const network_lobby::NetworkSetup> shared_game_setup;
    // The joiner's team offer; emptied when a game is joined or left.
    TeamOfferState team_offer;
    // The last refusal of offered teams (the host's of its members' teams,
    // a joiner's of its own), while the status line may still show it.
    std::optional<std::string> offer_refusal;
    LanState lan;
    // The network game this machine takes part in. The lease comes first, so
    // that the lobby over it goes first.
    std::unique_ptr<network_transport::SharedTransport> transport_lease;
    std::optional<NetworkSession> session;
    // The Setup this machine hosts, before the joiners' entered teams are
    // merged into the one its lobby stores and shares, and the terrain offer
    // it was built from.
    std::optional<network_lobby::NetworkSetup> host_setup;
    std::optional<game_lobby::TerrainOffer> terrain_offer;
    // Present from the end of a round of the network series; emptied when a
    // game is hosted, joined or left.
    std::optional<BetweenRoundsRecord> between_rounds;
    // What the modern lobby page's frames share: the Setup and the chat lines.
    std::optional<LobbyViewSetup> lobby_view_setup;
    game_lobby::ChatHistory lobby_chat_history;
    // The original-look Players and Teams page's choices, and the address
    // the last join went to; both forgotten when the session is left.
    multiplayer_pages::LobbyPageChoices original_lobby;
    std::string join_address;
    // The fixed-slot flags the host Setup was published with, and the relay
    // registration a hosted game waits for (the event pump reads it).
    std::vector<bool> host_fixed_slots;
    std::optional<RelayRegistration> relay_registration;
};

}  // namespace kx::client::desktop
