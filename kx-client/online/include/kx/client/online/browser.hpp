// The games and rooms browser, the right-hand column of the Online screen:
// the public lobby's rooms and games, the games of the room the player is
// in, or the local network's games, and the offline panel in their place
// when the lobby service cannot be used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "kx/client/online/join_text.hpp"
#include "kx/client/online/online_shell.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {
struct MenuFrame;
}

namespace kx::client::online {

// A listed game (by its listing id) or a direct address.
struct JoinTarget {
    struct Listing {
        std::string id;
        friend bool operator==(const Listing&, const Listing&) = default;
    };
    struct Address {
        std::string text;
        friend bool operator==(const Address&, const Address&) = default;
    };
    std::variant<Listing, Address> value;
    friend bool operator==(const JoinTarget&, const JoinTarget&) = default;
};

inline constexpr std::string_view kClosedMark = "Closed";
inline constexpr std::string_view kOtherVersionMark = "Other version";

// One game row of the browser, built each frame.
struct BrowserRow {
    JoinTarget target;
    std::string title;
    std::optional<std::string> host;
    std::optional<std::string> mark;
    bool watchers_known = false;
    std::uint8_t watchers = 0;
    bool players_known = false;
    std::uint8_t players = 0;
    std::uint8_t capacity = 0;
    bool password = false;
    friend bool operator==(const BrowserRow&, const BrowserRow&) = default;
};

// One room of the public lobby.
struct RoomChip {
    std::string id;
    std::string name;
    bool password = false;
    bool same_version = false;
};

void draw_games_browser(OnlineShell& shell, menu::MenuFrame& frame, ui::Rect rect, bool local_network,
                        const LobbyReachability& reach);

// Joins a listed game or connects to an address; a refusal becomes the status.
void connect_or_join_listing(OnlineShell& shell, const JoinTarget& target);
std::optional<RoomView> room_view(const OnlineShell& shell);
// Leaves the current room: "You left the room.".
void leave_room(OnlineShell& shell);
// The nearby players' names, or the presence error.
std::variant<std::vector<std::string>, std::string> nearby_players(const OnlineShell& shell);
// The next row from the listed games at or after `at` (rooms and hidden
// entries skipped); `at` moves past it.
std::optional<BrowserRow> next_public_game_row(std::span<const network_discovery::LobbyListing> listings,
                                               std::size_t& at);

// The rows and chips of this frame, by source.
std::vector<BrowserRow> browser_rows(const OnlineShell& shell, bool local_network,
                                     const std::optional<OnlineRoom>& room);
std::vector<RoomChip> room_chips(std::span<const network_discovery::LobbyListing> listings);
// The accessible label of a row.
std::string browser_row_label(const BrowserRow& row);
// The first visible row after the clamp and the focus-follow.
std::size_t clamp_browser_scroll(std::size_t scroll, std::size_t rows, std::size_t visible,
                                 std::optional<std::size_t> focused);

}  // namespace kx::client::online
