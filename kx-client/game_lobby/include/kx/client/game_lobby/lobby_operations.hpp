// The small operations around a hosted game's lobby: its room settings,
// its title, the door and the listing advert built from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/game_lobby/lobby_snapshot.hpp"

namespace kx::client::network_lobby {
class LobbyHost;
}

namespace kx::client::game_lobby {

inline constexpr std::string_view kDoorNotHostText = "Only the host can open or close the door.";
inline constexpr std::string_view kDoorStartedText = "The match has already started.";
inline constexpr std::string_view kDoorOpenText = "The door is open: players can join.";
inline constexpr std::string_view kDoorClosedText = "The door is closed: nobody else can join.";

// The host's room settings: the shape of its settings draft and of the
// settings in force.
struct RoomSettings {
    std::optional<std::string> password{};
    std::optional<std::string> game_name{};
    std::uint8_t teams_allowed = 0;
    std::uint8_t teams_per_player = 1;
    std::uint8_t victories_required = 1;
    friend bool operator==(const RoomSettings&, const RoomSettings&) = default;
};

// The hosted lobby's settings, with the teams-allowed byte the shell keeps.
RoomSettings current_room_settings(const network_lobby::LobbyHost& host, std::uint8_t teams_allowed);

// The host's game name when set, else "NAME's game" with the trimmed player
// name. A joiner's title names the listed host (member 1), or "Host".
std::string hosted_lobby_title(const std::optional<std::string>& game_name, std::string_view player_name);
std::string joined_lobby_title(const LobbySnapshot& snapshot);

// The listing of a hosted game as the shell last sent it to the advert
// worker. The constant fields are what the lobby service's listing records
// carry: the rules number, that the listing counts its watchers, the
// protocol number, a game rather than a room, and the players a game takes.
// The password flag is the listing's too: without it, Apply setting or
// clearing the password would leave the listing as it was.
struct GameAdvert {
    std::string title{};
    std::string host_name{};
    std::uint32_t rules = 27;
    std::uint8_t counts_watchers = 1;
    std::uint8_t members_without_team = 0;
    std::uint16_t protocol = 11;
    std::uint8_t teams_allowed = 0;
    std::uint8_t room = 0;
    std::uint8_t members = 0;
    std::uint8_t capacity = 8;
    bool joinable = false;
    bool password_needed = false;
    friend bool operator==(const GameAdvert&, const GameAdvert&) = default;
};

// `started`: the match start is under way or the match runs.
GameAdvert game_advert(const network_lobby::LobbyHost& host, std::string_view player_name, std::uint8_t teams_allowed,
                       bool started);

// The advert to hand to the advert worker: none when it equals the last
// one. The new advert becomes the last one either way.
std::optional<GameAdvert> changed_advert(std::optional<GameAdvert>& last, GameAdvert next);

// Opens or closes the hosted game's door and announces it to the members
// when at least two are present. The refusal text, else none; a refused
// host (none) or started match leaves the door as it was.
std::optional<std::string> set_lobby_door(network_lobby::LobbyHost* host, SessionPhase phase, bool open);

}  // namespace kx::client::game_lobby
