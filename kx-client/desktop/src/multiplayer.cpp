// The session transports of hosted and joined games, the presence log,
// saving the multiplayer servers and the lobby service's actions.
#include "kx/client/desktop/multiplayer.hpp"

#include <algorithm>
#include <type_traits>

#include <fmt/format.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/network_transport/join_address.hpp"

namespace kx::client::desktop {

using network_transport::TransportError;

// Both ways of hosting in host_transport take their limits from here, so a direct game and a
// relayed one treat their peers alike. Joining through connect_transport does not use them.
network_transport::enet::TransportLimits session_limits() {
    using namespace std::chrono_literals;
    network_transport::enet::TransportLimits limits;
    limits.hello_timeout = 5s;
    limits.peer_timeout_minimum = 5s;
    limits.peer_timeout_maximum = 10s;
    limits.answer_timeout = 10s;
    limits.remote_peers = 7;
    // Each burst is twice its rate, 400 to 200 messages and 524288 to 262144 bytes; keep that
    // ratio in mind when changing one of the four.
    limits.message_rate = 200;
    limits.message_burst = 400;
    limits.byte_rate = 262144;
    limits.byte_burst = 524288;
    return limits;
}

// The registration decides the kind of transport. Without one, a socket is opened on the given
// port at all IPv4 addresses and the join address stays empty, which tells start_hosting to make
// up an address itself. With one, the port is not used and the address comes from the relay host.
std::expected<HostedTransport, TransportError> host_transport(
    std::uint16_t port, std::optional<network_transport::noray::NorayRegistration> registration) {
    if (!registration) {
        auto host = network_transport::enet::EnetTransport::host(network_transport::SocketAddress::v4(0, 0, 0, 0, port),
                                                                 session_limits());
        if (!host) return std::unexpected(std::move(host.error()));
        return HostedTransport{std::make_unique<network_transport::enet::EnetTransport>(std::move(*host)),
                               std::nullopt};
    }
    auto host = network_transport::noray::NorayRegistration::host(std::move(*registration), session_limits());
    if (!host) return std::unexpected(std::move(host.error()));
    // Read before the next line moves the host into its heap object.
    std::string address = host->join_address();
    return HostedTransport{std::make_unique<network_transport::noray::NorayHost>(std::move(*host)), std::move(address)};
}

// The caller gets either a transport it owns or the error unchanged; no shell state is touched, so
// a failed attempt leaves a running session alone.
std::expected<std::unique_ptr<network_transport::SessionTransport>, TransportError> connect_transport(
    std::string_view join_address) {
    auto joiner = network_transport::enet::connect(join_address, network_transport::enet::kJoinTimeout);
    if (!joiner) return std::unexpected(std::move(joiner.error()));
    return std::make_unique<network_transport::enet::EnetTransport>(std::move(*joiner));
}

// Adds one line per change and then cuts the log to its newest kMaxPresenceLog lines. A change
// that is not Joined must be Left, as std::get throws on a third kind.
void LanState::log_presence(const network_lan::PresenceChange& change) {
    if (const auto* joined = std::get_if<network_lan::PresenceChange::Joined>(&change.value)) {
        presence_log.push_back(fmt::format("[{}] has joined", joined->name));
    } else {
        presence_log.push_back(
            fmt::format("[{}] has left", std::get<network_lan::PresenceChange::Left>(change.value).name));
    }
    // The oldest lines stand at the front. A full log that has just grown by one loses exactly its
    // first line.
    if (presence_log.size() > kMaxPresenceLog) {
        presence_log.erase(presence_log.begin(),
                           presence_log.begin() + static_cast<std::ptrdiff_t>(presence_log.size() - kMaxPresenceLog));
    }
}

// Checks the typed addresses, takes them into use, then writes them. A refused address changes
// only the status, so the typed text stays for correction. The new servers are in use before the
// write, so a failed write still leaves them set for this run.
void DesktopShell::save_servers() {
    MultiplayerState& state = multiplayer;
    // Saving without having typed anything checks and saves the current pair.
    if (!state.edited_servers) state.edited_servers = std::pair{state.servers.lobby, state.servers.relay};
    auto checked = check_server_addresses(state.edited_servers->first, state.edited_servers->second);
    if (!checked) {
        state.status = checked.error();
        return;
    }
    // Compared before the next line overwrites the old servers; afterwards the two would be equal.
    const bool changed = *checked != state.servers;
    state.servers = *checked;
    state.edited_servers = std::pair{checked->lobby, checked->relay};
    if (!state.servers_location) {
        state.status = "Multiplayer servers set for this session.";
    } else if (auto written = write_user_file(*state.servers_location, encode_servers_record(state.servers));
               !written) {
        state.status = fmt::format("Multiplayer servers not saved: {}", written.error().text);
    } else {
        state.status = "Multiplayer servers saved.";
    }
    if (changed) {
        // No listing of the old lobby service stays selectable.
        state.found_games.clear();
        // The selection refers to an entry of the list just emptied.
        state.selected_found_game.reset();
    }
}

namespace multiplayer_detail {

// The four lobby actions below all work through this view, so they need the service's address, the
// typed code, the status and the pending operation but not the shell.
multiplayer::LobbyActionsView lobby_actions(MultiplayerState& state) {
    return {state.servers.lobby, state.join_code_entry, state.status, state.pending};
}

}  // namespace multiplayer_detail

void DesktopShell::find_games() { multiplayer::find_games(multiplayer_detail::lobby_actions(multiplayer)); }

void DesktopShell::quick_join() { multiplayer::quick_join(multiplayer_detail::lobby_actions(multiplayer)); }

void DesktopShell::join_listing(std::string lobby_id, bool room) {
    // The pages join what the last search found; a room's lobby never says
    // its name, so the listing's goes with the join.
    std::string room_name;
    // An id that is no longer among the found games leaves the name empty, and the join goes ahead
    // without it.
    if (room) {
        const auto listed = std::ranges::find(multiplayer.found_games, lobby_id, &network_discovery::LobbyListing::id);
        if (listed != multiplayer.found_games.end()) room_name = listed->name;
    }
    multiplayer::join_listing(multiplayer_detail::lobby_actions(multiplayer), std::move(lobby_id), room,
                              std::move(room_name));
}

void DesktopShell::join_with_code() { multiplayer::join_with_code(multiplayer_detail::lobby_actions(multiplayer)); }

// A host answers with the Setup it stored, a guest with the one it received, and either with null
// until there is one. The pointer leads into the lobby's own data, so it must not be kept beyond a
// new Setup or the end of the session.
const network_lobby::NetworkSetup* GameLobby::shared_setup() const {
    if (const network_lobby::LobbyHost* h = host()) return h->stored_setup ? &h->stored_setup->setup : nullptr;
    const network_lobby::LobbyGuest* g = guest();
    return g && g->received_setup ? &*g->received_setup : nullptr;
}

GameLobby& session_lobby(NetworkSession& session) {
    // A GameLobby is the lobby itself, while the starting and running sessions carry theirs in a
    // lobby member. A new session type without such a member fails to compile here.
    return std::visit(
        [](auto& s) -> GameLobby& {
            if constexpr (std::is_same_v<std::decay_t<decltype(s)>, GameLobby>)
                return s;
            else
                return s.lobby;
        },
        session);
}

const GameLobby& session_lobby(const NetworkSession& session) {
    // The cast only lets both overloads share one visit; nothing is written and the caller gets a
    // const lobby back.
    return session_lobby(const_cast<NetworkSession&>(session));
}

// The last return takes whatever is neither a lobby nor a starting session, so a further session
// type would count as a match unless it is tested above it.
game_lobby::SessionPhase session_phase(const std::optional<NetworkSession>& session) {
    if (!session) return game_lobby::SessionPhase::None;
    if (std::holds_alternative<GameLobby>(*session)) return game_lobby::SessionPhase::Lobby;
    if (std::holds_alternative<StartingSession>(*session)) return game_lobby::SessionPhase::Starting;
    return game_lobby::SessionPhase::Match;
}

// Gives the lobby pages their session, and nothing once the match runs. The pointers in it lead
// into the live lobby, so it is for use at once. The setup is left for the caller, since
// game_snapshot lends it and snapshot_of shares it.
std::optional<game_lobby::LobbySession> lobby_session_of(const std::optional<NetworkSession>& session) {
    const game_lobby::SessionPhase phase = session_phase(session);
    if (phase != game_lobby::SessionPhase::Lobby && phase != game_lobby::SessionPhase::Starting) return std::nullopt;
    const GameLobby& lobby = session_lobby(*session);
    const network_lobby::LobbyHost* host = lobby.host();
    const network_lobby::LobbyGuest* guest = lobby.guest();
    game_lobby::LobbySession s;
    s.phase = phase;
    s.host = host;
    s.announced = guest && guest->last_state ? &*guest->last_state : nullptr;
    s.chat = host ? &host->chat : guest ? &guest->chat : nullptr;
    // Set for a guest only; a host's session leaves the field at its default.
    if (guest) s.local_peer = guest->local_peer();
    return s;
}

// Presence that is not running gives an empty list, the same as nobody nearby; the hub gets
// presence_error beside it to tell the two apart.
std::vector<std::string> nearby_player_names(const LanState& lan) {
    std::vector<std::string> names;
    if (!lan.presence) return names;
    for (const auto& player : lan.presence->players()) names.push_back(player.name);
    return names;
}

}  // namespace kx::client::desktop
