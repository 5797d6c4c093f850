// Room settings, titles, the door and the advert of a hosted game.
#include "kx/client/game_lobby/lobby_operations.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/client/game_lobby/lobby_names.hpp"
#include "kx/client/network_lobby/lobby_host.hpp"

namespace kx::client::game_lobby {

// Reads the values in force on the host, in the same form as a draft, so that the two can be
// compared. The host does not supply teams_allowed, so the caller passes it.
RoomSettings current_room_settings(const network_lobby::LobbyHost& host, std::uint8_t teams_allowed) {
    return {.password = host.password(),
            .game_name = host.game_name,
            .teams_allowed = teams_allowed,
            .teams_per_player = host.settings.teams_per_player,
            .victories_required = host.settings.victories_required};
}

std::string hosted_lobby_title(const std::optional<std::string>& game_name, std::string_view player_name) {
    // A game name that is present wins even if it is an empty string; only an absent one falls
    // back to the default.
    if (game_name) return *game_name;
    return default_game_title(player_name);
}

std::string joined_lobby_title(const LobbySnapshot& snapshot) {
    // The host is found by peer number and not by position. While no announcement has filled the
    // players, the title reads "Host's game".
    const auto host = std::find_if(snapshot.players.begin(), snapshot.players.end(),
                                   [](const LobbyPlayer& p) { return p.id == net::kHostPeer; });
    return default_game_title(host != snapshot.players.end() ? std::string_view(host->name) : "Host");
}

GameAdvert game_advert(const network_lobby::LobbyHost& host, std::string_view player_name, std::uint8_t teams_allowed,
                       bool started) {
    GameAdvert a;
    a.title = hosted_lobby_title(host.game_name, player_name);
    a.host_name = trimmed_lobby_name(player_name);
    std::size_t without_team = 0;
    for (const auto& m : host.members) {
        // A member has a team only through a Held slot with its own peer number; Open and Fixed
        // slots count for nobody. With three members of whom two hold slots, without_team ends at
        // 1.
        const bool owns = std::any_of(host.slots.begin(), host.slots.end(), [&](const net::Slot& s) {
            return s.form == net::Slot::Form::Held && s.peer == m.peer;
        });
        if (!owns) ++without_team;
    }
    // The counts are capped before narrowing to a byte, since 256 would otherwise wrap to 0.
    a.members_without_team = static_cast<std::uint8_t>(std::min<std::size_t>(without_team, 255));
    a.teams_allowed = teams_allowed;
    a.members = static_cast<std::uint8_t>(std::min<std::size_t>(host.members.size(), 255));
    // A closed door or either sign of a started match is enough to make the game not joinable.
    a.joinable = host.settings.door_open && !started && !host.match_started;
    a.password_needed = host.settings.password_needed;
    return a;
}

// Returns the advert only when it differs from the last one returned. An empty last equals no
// advert, so the first call always returns one.
std::optional<GameAdvert> changed_advert(std::optional<GameAdvert>& last, GameAdvert next) {
    if (last == next) return std::nullopt;
    last = next;
    return next;
}

std::optional<std::string> set_lobby_door(network_lobby::LobbyHost* host, SessionPhase phase, bool open) {
    const bool lobby_phase = phase == SessionPhase::Lobby || phase == SessionPhase::Starting;
    // The null check comes before host is first dereferenced, so a caller that is not hosting may
    // pass null and gets the refusal text.
    if (!lobby_phase || !host) return std::string(kDoorNotHostText);
    if (phase == SessionPhase::Starting || host->match_started) return std::string(kDoorStartedText);
    // The door is set before the broadcast so that the state sent carries the new value. If the
    // send fails, its error text is returned and the host keeps the new value.
    host->settings.door_open = open;
    if (auto sent = host->broadcast_state(); !sent) return sent.error().to_string();
    return std::nullopt;
}

}  // namespace kx::client::game_lobby
