// The small pieces of the game lobby its handlers and the network runtime
// share: the per-player team limit, the one send path of lobby messages, the cleaning
// of chat lines and names, the split of members into players and
// spectators, and the check of a game a chat room lists.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/client/network_lobby/setup.hpp"
#include "kx/client/network_transport/lobby_error.hpp"
#include "kx/client/network_transport/session_transport.hpp"
#include "kx/net/config.hpp"
#include "kx/net/lobby.hpp"

namespace kx::client::network_lobby {

inline constexpr std::size_t kMaxCleanChat = 240;
inline constexpr std::size_t kMaxCleanName = 64;

// Holds every member to `limit` teams (1 to 5): the teams a member entered
// into the Setup count first, then each held slot in order; a held slot past
// the limit opens. Reserved slots never open. `reservations` runs beside
// `slots` (missing entries are none).
void member_team_counts(std::vector<net::Slot>& slots, std::span<const Reservation> reservations, std::uint8_t limit);

// Encodes the lobby message and sends it reliably to `target`.
[[nodiscard]] std::expected<void, network_transport::LobbyError> send(network_transport::SessionTransport& transport,
                                                                      network_transport::Recipient target,
                                                                      const net::LobbyMessage& message);

// A chat line without control characters, at most 240 bytes of whole
// characters, its white space kept; none when nothing but white space is left.
std::optional<std::string> clean_chat(std::string_view text);
// A name without control characters, trimmed, at most 64 bytes of whole
// characters; none when empty.
std::optional<std::string> clean_name(std::string_view text);

struct MemberSplit {
    std::vector<net::PeerId> players;
    std::vector<net::PeerId> spectators;
    friend bool operator==(const MemberSplit&, const MemberSplit&) = default;
};
// The host and every member holding a slot play; the others watch.
MemberSplit split_members(std::span<const net::PeerId> members, std::span<const net::Slot> slots);

namespace rooms {
// A listed game with a name, a join address of 7 to 200 bytes beginning
// "enet://" or "noray://" and a capacity of at most 8, not below its players.
std::optional<net::RoomGame> checked(const net::RoomGame& game);
}  // namespace rooms

}  // namespace kx::client::network_lobby
