// The host's start of a match: the lobby's slot table turned into the seats
// of the configuration it offers.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "kx/client/network_session/normal.hpp"
#include "kx/net/config.hpp"
#include "kx/net/lobby.hpp"

namespace kx::client::network_session {
class PreparedNetworkMatch;
}

namespace kx::client::network_lobby {

inline constexpr std::string_view kSlotCountText = "The lobby's team slots differ from the prepared Setup.";
inline constexpr std::string_view kUnseatedText = "Every human team needs a player before the match can start.";

// The host's start request of a match.
struct LobbyStart {
    std::vector<net::PeerId> members;  // become the configuration's peers as they stand
    std::vector<net::Slot> slots;      // one per team slot
    net::SessionId session{};
    std::uint64_t revision = 0;
    std::uint8_t victories_required = 1;  // 1 to 9

    // The configuration to offer: each fixed slot over a computer seat plays
    // with the seat's skill, each held slot over a human seat is its
    // holder's, the host is peer 1.
    [[nodiscard]] std::expected<net::SessionConfig, network_session::NetworkMatchError> offer(
        const network_session::PreparedNetworkMatch& prepared, std::uint8_t input_delay) const;
};

// Whether each lobby slot, in the Setup's team order, holds a computer team.
// The match's seats follow the start's shuffled order: the seat at runtime
// position l is the Setup's team order.selected[l].
[[nodiscard]] std::vector<bool> slot_computer_flags(const network_session::PreparedNetworkMatch& prepared);

}  // namespace kx::client::network_lobby
