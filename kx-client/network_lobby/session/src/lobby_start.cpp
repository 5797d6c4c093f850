// The lobby start.
#include "kx/client/network_lobby/session/lobby_start.hpp"

#include <string>

#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/network_session/identity.hpp"

namespace kx::client::network_lobby {

using network_session::NetworkMatchError;

// Joins two tables kept in different orders: lobby slots in Setup order and the prepared match's
// seats in runtime order. The offer walks the seats by runtime position, finds each one's slot
// through the start's order and stops at the first pair that does not fit. The flag query walks
// the same mapping the other way, writing by slot. Both must keep the same mapping and fallback,
// or the flags would describe other slots than the ones seated.
std::expected<net::SessionConfig, NetworkMatchError> LobbyStart::offer(
    const network_session::PreparedNetworkMatch& prepared, std::uint8_t input_delay) const {
    const auto& seats = prepared.identity().seats;
    if (slots.size() != seats.size()) return std::unexpected(NetworkMatchError::text(std::string(kSlotCountText)));
    // The slots follow the Setup's team order, the match's teams (and so its
    // seats) the start's shuffled order: the team at runtime position l is
    // the Setup's team order.selected[l].
    const auto& order = prepared.runtime().match().start().order;
    network_session::OfferChoices choices;
    choices.seats.reserve(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // An order that does not cover exactly these slots is not used, and position i then means
        // slot i. With selected = {1, 0}, seat 0 takes slot 1 and seat 1 takes slot 0.
        const std::size_t selected = order.count == slots.size() ? order.selected[i] : i;
        if (selected >= slots.size()) return std::unexpected(NetworkMatchError::text(std::string(kSlotCountText)));
        const net::Slot& slot = slots[selected];
        if (slot.form == net::Slot::Form::Fixed && seats[i].computer) {
            choices.seats.push_back(net::Controller::computer(seats[i].skill));
        } else if (slot.form == net::Slot::Form::Held && !seats[i].computer) {
            choices.seats.push_back(net::Controller::of_peer(slot.peer));
        } else {
            return std::unexpected(NetworkMatchError::text(std::string(kUnseatedText)));
        }
    }
    // The members are not compared with the holders here: prepared.offer refuses a holder outside
    // them, and its error is returned unchanged.
    choices.peers = members;
    choices.session = session;
    choices.revision = revision;
    choices.host = net::kHostPeer;
    choices.input_delay = input_delay;
    choices.victories_required = victories_required;
    return prepared.offer(choices);
}

std::vector<bool> slot_computer_flags(const network_session::PreparedNetworkMatch& prepared) {
    const auto& seats = prepared.identity().seats;
    const auto& order = prepared.runtime().match().start().order;
    std::vector<bool> flags(seats.size(), false);
    for (std::size_t l = 0; l < seats.size(); ++l) {
        const std::size_t slot = order.count == seats.size() ? order.selected[l] : l;
        // With selected = {1, 0}, a human at runtime position 0 and a computer at 1 give {true,
        // false}.
        if (slot < flags.size()) flags[slot] = seats[l].computer;
    }
    return flags;
}

}  // namespace kx::client::network_lobby
