// A joiner's side of a gathering: it answers the host's challenge with its
// hello (and a password proof when asked), follows the host's lobby state,
// reassembles and verifies the host's Setup from its parts and hears chat.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/network_lobby/lobby_host.hpp"

namespace kx::client::network_lobby {

class LobbyGuest {
public:
    // A guest over `transport`, which outlives it.
    LobbyGuest(network_transport::SessionTransport& transport, std::string player_name, std::uint8_t nation);
    ~LobbyGuest();
    LobbyGuest(const LobbyGuest&) = delete;
    LobbyGuest& operator=(const LobbyGuest&) = delete;

    [[nodiscard]] LobbyResult submit_password(std::string_view typed);
    [[nodiscard]] LobbyResult send_hello();
    void refresh_chat_machines();
    [[nodiscard]] LobbyResult handle_transport_event(const network_transport::PeerEvent& event);
    std::vector<LobbyEvent> take_events();

    struct Challenged {
        bool password_needed = false;
        net::Nonce nonce{};
    };

    std::string player_name;
    std::uint8_t nation = 0;
    std::uint32_t rules = kLobbyRules;
    std::optional<Challenged> challenge;  // none: still waiting
    bool hello_sent = false;
    std::optional<net::Refusal> refusal;
    std::optional<net::PeerId> own_peer;
    std::optional<net::LobbyMessage::State> last_state;
    std::optional<bool> match_running_at_join;
    std::vector<std::optional<std::vector<std::uint8_t>>> setup_parts;
    std::optional<NetworkSetup> received_setup;
    std::optional<StandingStartOffer> start_offer;
    std::vector<net::RoomGame> room_games;
    std::vector<net::PeerId> peers;
    network_chat::ChatBox chat;
    std::deque<LobbyEvent> events;

    bool has_password() const { return password_.has_value(); }
    network_transport::SessionTransport& transport() { return *transport_; }
    // The peer id the transport gave this machine, once known.
    std::optional<net::PeerId> local_peer() const { return transport_->local_peer(); }

private:
    [[nodiscard]] LobbyResult handle_lobby_message(net::LobbyMessage message);
    void handle_setup_part(net::LobbyMessage::SetupPart& part);
    template <class E>
    void push(E e) {
        events.push_back(LobbyEvent{std::move(e)});
    }

    network_transport::SessionTransport* transport_;
    std::optional<std::string> password_;
};

}  // namespace kx::client::network_lobby
