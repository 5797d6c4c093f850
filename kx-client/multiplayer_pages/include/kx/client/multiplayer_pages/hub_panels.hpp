// The hub's four panels, each drawn at the page origin with the player
// group, and the create-game password field the game panels share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::network_lan {
struct LanListing;
}

namespace kx::client::game_lobby {
struct LobbyPlayer;
}

namespace kx::client::multiplayer_pages {

struct HubView;

void internet_panel(HubView& view, ui::Ui& ui, ui::Pos2 origin);
void rooms_panel(HubView& view, ui::Ui& ui, ui::Pos2 origin);
void local_network_panel(HubView& view, ui::Ui& ui, ui::Pos2 origin);
void options_panel(HubView& view, ui::Ui& ui, ui::Pos2 origin);

// The optional password of a game the player creates, its label at `top`.
void create_password_field(HubView& view, ui::Ui& ui, ui::Pos2 origin, float top);

// What the Internet list shows with no listed game.
inline constexpr const char* kLookingForGames = "Looking for games\u2026";
inline constexpr const char* kNoGamesListed = "No games are listed. Create one, or try again soon.";
// What the Rooms lists show with nothing in them.
inline constexpr const char* kNoRoomsOpen = "No rooms are open. Create one.";
inline constexpr const char* kNoRoomGames = "No games in this room yet. Create one, and it is listed here.";
// The members list's hints without their frontend strings (272, 271).
inline constexpr const char* kMembersHint = "This shows you a list of the players in the lobby.";
inline constexpr const char* kPrivateHighlightHint = "\nDouble click to change private message highlight status.";
// What the Local network lists show with nothing in them.
inline constexpr const char* kLookingOnNetwork =
    "Looking for games on the local network. You can also join by the host's address below.";
inline constexpr const char* kNoPlayersNearby = "Other players on the local network appear here.";

// The room's cues, strongest first: a private recipient changed, the view
// switched by its button, a new line switched it (private or another).
inline constexpr std::uint8_t kRecipientCue = 10;
inline constexpr std::uint8_t kViewSwitchCue = 9;
inline constexpr std::uint8_t kPrivateLineCue = 12;
inline constexpr std::uint8_t kPublicLineCue = 13;
inline constexpr std::size_t kMaxPrivateRecipients = 14;

// The room's members list and chat: the group boxes, the view that a new
// line or the Public and Private buttons choose, the transcript, the members
// (their marks toggled in the private view) with their hint, and the chat
// entry. `prompt` shortens the members list for the password prompt. The
// frame's cue, or 0.
std::uint8_t room_chat_and_members(HubView& view, ui::Ui& ui, ui::Pos2 origin, bool prompt);
// The members' indices sorted by name in byte order, equal names kept in order.
std::vector<std::size_t> members_by_name(std::span<const game_lobby::LobbyPlayer> members);

// The local-network game's join address: "enet://" and the host's socket
// address in standard notation.
std::string lan_target_address(const network_lan::LanListing& game);
// The game is open and of this build's game and protocol versions.
bool lan_game_compatible(const network_lan::LanListing& game);

}  // namespace kx::client::multiplayer_pages
