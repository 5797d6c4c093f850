// The lobby start.
#include "kx/client/network_lobby/session/lobby_start.hpp"

#include <string>

#include "kx/client/network_session/identity.hpp"

namespace kx::client::network_lobby {

using network_session::NetworkMatchError;

std::expected<net::SessionConfig, NetworkMatchError> LobbyStart::offer(
    const network_session::PreparedNetworkMatch& prepared, std::uint8_t input_delay) const {
    const auto& seats = prepared.identity().seats;
    if (slots.size() != seats.size()) return std::unexpected(NetworkMatchError::text(std::string(kSlotCountText)));
    network_session::OfferChoices choices;
    choices.seats.reserve(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const net::Slot& slot = slots[i];
        if (slot.form == net::Slot::Form::Fixed && seats[i].computer) {
            choices.seats.push_back(net::Controller::computer(seats[i].skill));
        } else if (slot.form == net::Slot::Form::Held && !seats[i].computer) {
            choices.seats.push_back(net::Controller::of_peer(slot.peer));
        } else {
            return std::unexpected(NetworkMatchError::text(std::string(kUnseatedText)));
        }
    }
    choices.peers = members;
    choices.session = session;
    choices.revision = revision;
    choices.host = net::kHostPeer;
    choices.input_delay = input_delay;
    choices.victories_required = victories_required;
    return prepared.offer(choices);
}

}  // namespace kx::client::network_lobby
